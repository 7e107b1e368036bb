#include "ZorvApp/base/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zorv {
namespace {

QString askOpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

std::optional<QString> askSaveFile(
    QWidget* parent, const QString& title, const QString& name, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The panel adds the suffix itself, before it asks about replacing, so it asks about the
    // file that is really written.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> askColor(QWidget* parent, const QColor& current, const QString& title)
{
    const QColor picked = QColorDialog::getColor(current, parent, title);
    if (!picked.isValid())
        return std::nullopt;
    return picked;
}

int showAlert(const QString& message, const QString& informative, const QStringList& buttons)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    // Window lists and assistive tools name the alert by its message.
    box.setWindowTitle(message);
    box.setText(message);
    box.setInformativeText(informative);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added.append(box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!added.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(added.constFirst()));
    box.raise();
    box.activateWindow();
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

} // namespace

Dialogs Dialogs::system()
{
    return Dialogs { &askOpenFile, &askSaveFile, &askColor, &showAlert };
}

} // namespace zorv
