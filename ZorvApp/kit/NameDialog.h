#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace zorv {

// A small dialog that asks for a name: the question in bold, an optional explanation, a
// 240-point field holding `initial` (selected, with the keyboard focus) and the buttons
// `acceptTitle` (the default) and "Cancel". It is fitted so the title bar shows its whole
// title. The caller shows it (exec or open) and reads `field()`. Main thread.
class NameDialog : public QDialog {
public:
    struct Texts {
        QString message;
        QString informative;
        QString initial;
        QString placeholder;
        QString acceptTitle;
    };

    NameDialog(const Texts& texts, QWidget* parent);

    QLineEdit* field() const { return field_; }

    static constexpr int kFieldWidth = 240;
    static constexpr int kFieldHeight = 24;

private:
    QLineEdit* field_ = nullptr;
};

} // namespace zorv
