/*
 * Manages an XDG autostart desktop entry for the program. `entryText` makes the file's text with
 * quoting from CommandQuoting. `set` writes that text atomically, or unlinks the entry.
 * `isEnabled` treats an entry as on unless a desktop has switched it off in place.
 */
#include "ZorvApp/preferences/LaunchAtStartup.h"

#include "ZorvApp/base/AtomicFile.h"
#include "core/util/CommandQuoting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zorv::LaunchAtStartup {

// GenericConfigLocation is the XDG config home; the entry is the `autostart/zorvik.desktop` file
// inside it.
QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/zorvik.desktop");
}

std::optional<QByteArray> entryText(const QString& executable)
{
    const std::string path = executable.toStdString();
    // Exec needs the desktop-entry argument quoting and TryExec a plain string value. If either
    // refuses the path, no entry is written.
    const std::optional<std::string> exec = CommandQuoting::desktopExecArgument(path);
    const std::optional<std::string> tryExec = CommandQuoting::desktopString(path);
    if (!exec || !tryExec)
        return std::nullopt;
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Zorvik\n"
                       "Comment=Take screenshots and screen recordings from the tray\n"
                       "Exec="
        + *exec
        + "\n"
          "TryExec="
        + *tryExec
        + "\n"
          "Icon=zorvik\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
    return QByteArray::fromStdString(text);
}

bool isEnabled()
{
    const QFileInfo info(entryPath());
    if (!info.isFile())
        return false;
    // Desktops switch an entry off in place rather than deleting it.
    const QSettings entry(info.filePath(), QSettings::IniFormat);
    const QString hidden = entry.value(QStringLiteral("Desktop Entry/Hidden")).toString();
    const QString enabled = entry.value(QStringLiteral("Desktop Entry/X-GNOME-Autostart-enabled")).toString();
    // Missing keys read as empty strings, so an entry without Hidden or X-GNOME-Autostart-enabled
    // counts as on.
    return hidden != QLatin1String("true") && enabled != QLatin1String("false");
}

std::optional<QString> set(bool enabled, const QString& executable)
{
    const QString path = entryPath();
    if (!enabled) {
        const QFileInfo info(path);
        // Nothing there already means off. `isSymLink` is checked because `exists` follows links,
        // so a dangling link would otherwise be left behind.
        if (!info.exists() && !info.isSymLink())
            return std::nullopt;
        // The link itself goes, never what it points at.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // An empty `executable` means the running program's own path.
    const QString program = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    const std::optional<QByteArray> text = entryText(program);
    if (!text)
        return QStringLiteral("The program's path can't be written into an autostart entry.");
    // Creates the autostart folder, which may not exist yet on a fresh account.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Couldn't create the folder ") + QFileInfo(path).absolutePath();
    const AtomicFile::Result result = AtomicFile::replace(path, *text);
    // AtomicFile's own error text is passed through unchanged.
    if (!result.ok())
        return result.error;
    return std::nullopt;
}

} // namespace zorv::LaunchAtStartup
