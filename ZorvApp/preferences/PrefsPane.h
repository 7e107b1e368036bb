#pragma once

#include "ZorvApp/kit/SettingsForm.h"
#include "ZorvApp/preferences/PrefsModel.h"

#include <QCheckBox>
#include <QWidget>

namespace zorv {

// What every preferences pane is made of: its model and its form. Made anew each time its
// section is chosen. Main thread only.
class PrefsPane : public QWidget {
    Q_OBJECT
public:
    explicit PrefsPane(QWidget* parent = nullptr);

    PrefsModel& model() { return model_; }
    SettingsForm& form() { return *form_; }
    // Runs when the pane leaves the screen (another section chosen, the window closed).
    virtual void leaving() { }

protected:
    // A switch-like check box for a toggle row, named after `key` when given.
    static QCheckBox* toggle(const char* key = nullptr);
    // A row with a plain Boolean key.
    QCheckBox* addToggle(const QString& title, const QString& detail, const char* key);

private:
    PrefsModel model_;
    SettingsForm* form_;
};

} // namespace zorv
