#include "ZorvApp/base/SaveChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace zorv {

namespace {

std::optional<QString> runPanel(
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

} // namespace

std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&, const QString&)>
    SaveChooser::panel = runPanel;

SaveChooser::Choice SaveChooser::complete(const QString& picked, const QString& suffix)
{
    if (suffix.isEmpty() || !QFileInfo(picked).suffix().isEmpty())
        return { picked, true };
    return { picked + QLatin1Char('.') + suffix, false };
}

std::optional<SaveChooser::Choice> SaveChooser::choose(
    QWidget* parent, const QString& title, const QString& name, const QString& filter, const QString& suffix)
{
    const std::optional<QString> picked = panel ? panel(parent, title, name, filter, suffix) : std::nullopt;
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return complete(*picked, suffix);
}

AtomicFile::Result SaveChooser::write(const Choice& choice, const QByteArray& bytes)
{
    if (choice.replaceAgreed)
        return AtomicFile::replace(choice.path, bytes);
    AtomicFile::Result result = AtomicFile::create(choice.path, bytes);
    if (result.status == AtomicFile::Status::exists)
        result.error = QStringLiteral("a file of that name is already there");
    return result;
}

} // namespace zorv
