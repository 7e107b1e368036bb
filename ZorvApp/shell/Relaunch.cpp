/*
 * Keeps the relaunch request in a function-local static flag. request sets the flag and ends the
 * event loop, so requested reports true afterwards, and startNewCopy starts the detached process.
 */
#include "ZorvApp/shell/Relaunch.h"

#include "ZorvApp/base/Log.h"

#include <QCoreApplication>
#include <QProcess>

namespace zorv::Relaunch {
namespace {

bool& flag()
{
    static bool value = false;
    return value;
}

} // namespace

void request()
{
    flag() = true;
    QCoreApplication::quit();
}

bool requested()
{
    return flag();
}

bool startNewCopy(const QString& executable)
{
    if (QProcess::startDetached(executable, {}))
        return true;
    logLine(QStringLiteral("couldn't start a new copy of ") + executable);
    return false;
}

} // namespace zorv::Relaunch
