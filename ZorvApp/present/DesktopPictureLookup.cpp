#include "ZorvApp/present/DesktopPictureLookup.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/background/DesktopPicture.h"
#include "platform/process/ProcessRunner.h"

#include <QCoreApplication>
#include <QThread>

namespace zorv {

namespace {

std::optional<QString> askDesktop()
{
    DesktopPicture::Environment environment;
    environment.home = qEnvironmentVariable("HOME").toStdString();
    environment.configHome = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    environment.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    ProcessRunner runner;
    const auto path = DesktopPicture::locate(environment, runner);
    if (!path)
        return std::nullopt;
    return QString::fromStdString(*path);
}

} // namespace

DesktopPictureLookup::DesktopPictureLookup()
    : ask(askDesktop)
{
}

std::optional<QString> DesktopPictureLookup::wallpaperURL()
{
    {
        std::lock_guard guard(mutex_);
        if (wallpaper_ || asked_)
            return wallpaper_;
    }
    if (!isMainThread())
        return std::nullopt;
    return refresh();
}

std::optional<QString> DesktopPictureLookup::refresh()
{
    std::optional<QString> found = ask ? ask() : std::nullopt;
    std::lock_guard guard(mutex_);
    wallpaper_ = found;
    asked_ = true;
    return found;
}

} // namespace zorv
