/*
 * Builds the name prompt from top to bottom: the bold question, an optional wrapped explanation,
 * the fixed-size field, and then the button box. Its accept and reject signals close the dialog
 * with the matching result.
 */
#include "ZorvApp/kit/NameDialog.h"

#include "ZorvApp/base/DialogFit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorv {

NameDialog::NameDialog(const Texts& texts, QWidget* parent)
    : QDialog(parent)
{
    // Window lists and assistive tools name the dialog by its question.
    setWindowTitle(texts.message);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts.message, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    if (!texts.informative.isEmpty()) {
        auto* detail = new QLabel(texts.informative, this);
        detail->setWordWrap(true);
        // Capped at 320 so a long explanation wraps instead of widening the dialog.
        detail->setMaximumWidth(320);
        layout->addWidget(detail);
    }
    field_ = new QLineEdit(texts.initial, this);
    field_->setPlaceholderText(texts.placeholder);
    field_->setFixedSize(kFieldWidth, kFieldHeight);
    // Selected so that typing replaces the suggested name at once.
    field_->selectAll();
    layout->addWidget(field_);
    auto* buttons = new QDialogButtonBox(this);
    // Made the default button, so Return in the field accepts the dialog.
    buttons->addButton(texts.acceptTitle, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    field_->setFocus();
    // Fitted last, after every widget has been added.
    DialogFit::fitTitle(*this);
}

} // namespace zorv
