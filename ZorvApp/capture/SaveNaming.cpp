/*
 * The user's folder and name texts are turned into paths and file names, and a folder is shortened
 * back for display with "~".
 */
#include "ZorvApp/capture/SaveNaming.h"

#include <QDir>

namespace zorv::SaveNaming {

QString resolveFolder(const QString& setting, const QString& home)
{
    if (setting.trimmed().isEmpty())
        return QDir::cleanPath(home + QStringLiteral("/Pictures/Screenshots"));
    if (setting == QLatin1String("~"))
        return QDir::cleanPath(home);
    // mid(1) keeps the slash: "~/shots" gives home + "/shots".
    if (setting.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(home + setting.mid(1));
    if (QDir::isRelativePath(setting))
        return QDir::cleanPath(home + QLatin1Char('/') + setting);
    return QDir::cleanPath(setting);
}

std::string safeBaseName(std::string_view rendered)
{
    std::string name(rendered);
    for (char& c : name)
        if (c == '\0' || c == '/')
            c = '-';
    // Checked after the replacements, so a name made only of spaces or tabs falls back to
    // kFallbackBase.
    if (name.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return std::string(kFallbackBase);
    if (name.size() > kMaxBaseBytes) {
        std::size_t cut = kMaxBaseBytes;
        // Back up over continuation bytes so no character is split.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

QString abbreviatedHome(const QString& path, const QString& home)
{
    // With home "/", every absolute path would start with it and turn into "~…", so it is left
    // alone.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps home "/home/u" from matching "/home/u2/pics".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace zorv::SaveNaming
