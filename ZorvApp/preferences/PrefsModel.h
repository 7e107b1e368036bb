#pragma once

#include "ZorvApp/base/QtBridge.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <string_view>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QSpinBox;

namespace zorv {

// Binds a pane's controls to the settings store without keeping a copy of any setting: each
// control shows what its getter reads, and each change runs its setter and then re-reads every
// bound control, so a clamped value, a row that appears or an enabled state follows at once.
// Main thread only.
class PrefsModel : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<void()>;

    explicit PrefsModel(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // Re-reads every bound control (without reporting those reads as changes), then runs the
    // refreshers.
    void reload();
    // What every setter ends with: reload, then `changed`.
    void announce();

    void bindToggle(QAbstractButton* box, std::function<bool()> get, std::function<void(bool)> set);
    // The plain Boolean key: its stored value (or registered default, else false).
    void bindToggle(QAbstractButton* box, const char* key);
    // Items are matched by their data.
    void bindCombo(QComboBox* combo, std::function<QVariant()> get, std::function<void(const QVariant&)> set);
    // Buttons are matched by their id in the group.
    void bindButtons(QButtonGroup* group, std::function<int()> get, std::function<void(int)> set);
    void bindSlider(QAbstractSlider* slider, std::function<int()> get, std::function<void(int)> set);
    // The number reaches the setter when editing ends (Return or leaving the field).
    void bindNumber(QSpinBox* field, std::function<int()> get, std::function<void(int)> set);
    // Anything else a change must redraw: enabled states, texts, shown rows.
    void onReload(Refresh refresh);

signals:
    void changed();

private:
    std::vector<Refresh> readers_;
    std::vector<Refresh> refreshers_;
};

} // namespace zorv
