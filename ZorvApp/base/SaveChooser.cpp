/*
 * Turns the save panel's answer into a path plus whether replacing it was agreed, then writes
 * through AtomicFile. Replacing is allowed only for a name the panel returned as is; a name
 * completed with a suffix goes through the create path, which refuses an existing file.
 */
#include "ZorvApp/base/SaveChooser.h"

#include <QFileInfo>

namespace zorv {

SaveChooser::Choice SaveChooser::complete(const QString& picked, const QString& suffix)
{
    // No suffix to add, or the name already has one: the panel asked about this exact name. For
    // example, "shot" with suffix "png" becomes "shot.png", and replacing is not agreed.
    if (suffix.isEmpty() || !QFileInfo(picked).suffix().isEmpty())
        return { picked, true };
    return { picked + QLatin1Char('.') + suffix, false };
}

std::optional<SaveChooser::Choice> SaveChooser::choose(const Dialogs::SaveFile& panel, QWidget* parent,
    const QString& title, const QString& name, const QString& filter, const QString& suffix)
{
    // A panel function that is not set counts as cancelled, the same as an empty answer.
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
    // The create path reports an existing file by status; this message says why in the user's
    // terms.
    if (result.status == AtomicFile::Status::exists)
        result.error = QStringLiteral("a file of that name is already there");
    return result;
}

} // namespace zorv
