#pragma once

#include "ZorvApp/preferences/PrefsPane.h"

#include <QComboBox>

namespace zorv {

// How the editor window opens, what closing it with Esc does, and how colours are copied.
class EditorPane : public PrefsPane {
    Q_OBJECT
public:
    explicit EditorPane(QWidget* parent = nullptr);
    QComboBox* colorFormatPicker() const { return colorFormat_; }

private:
    QComboBox* colorFormat_ = nullptr;
};

} // namespace zorv
