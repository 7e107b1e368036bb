/*
 * Finds the desktop picture through ask, by default DesktopPicture::locate over the environment
 * and a ProcessRunner. The last answer is kept in known_, a shared block guarded by its own mutex.
 * refresh() asks on the caller's thread; refreshAhead() asks on a pool worker.
 */
#include "ZorvApp/present/DesktopPictureLookup.h"

#include "core/background/DesktopPicture.h"
#include "platform/process/ProcessRunner.h"

#include <QThreadPool>

namespace zorv {

DesktopPictureLookup::DesktopPictureLookup()
    : ask([] { return askDesktop(); })
{
}

std::optional<QString> DesktopPictureLookup::askDesktop(std::chrono::milliseconds patience)
{
    DesktopPicture::Environment environment;
    // An unset variable is passed on as an empty string.
    environment.home = qEnvironmentVariable("HOME").toStdString();
    environment.configHome = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    environment.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    ProcessRunner runner(patience);
    const auto path = DesktopPicture::locate(environment, runner);
    if (!path)
        return std::nullopt;
    return QString::fromStdString(*path);
}

std::optional<QString> DesktopPictureLookup::wallpaperURL()
{
    std::lock_guard guard(known_->mutex);
    return known_->wallpaper;
}

std::optional<QString> DesktopPictureLookup::refresh()
{
    // Asked outside the mutex, so wallpaperURL() never waits for the desktop's tools.
    std::optional<QString> found = ask ? ask() : std::nullopt;
    std::lock_guard guard(known_->mutex);
    known_->wallpaper = found;
    return found;
}

void DesktopPictureLookup::refreshAhead(QThreadPool& pool)
{
    {
        std::lock_guard guard(known_->mutex);
        if (known_->askingAhead || !ask)
            return;
        known_->askingAhead = true;
    }
    // The worker copies known_, ask and changed, so once started it needs nothing from this
    // lookup; changed runs after the mutex is released.
    pool.start([known = known_, ask = ask, changed = changed] {
        std::optional<QString> found = ask();
        bool differs = false;
        {
            std::lock_guard guard(known->mutex);
            differs = found != known->wallpaper;
            known->wallpaper = found;
            known->askingAhead = false;
        }
        if (differs && changed)
            changed();
    });
}

} // namespace zorv
