/*
 * Turns QString log text into the core's std::string log call, so the app and core share one log
 * line format.
 */
#include "ZorvApp/base/Log.h"

namespace zorv {

void logLine(const QString& text)
{
    logText(text.toStdString());
}

void logNotAvailable(const QString& action)
{
    logLine(action + QStringLiteral(" is not available yet"));
}

} // namespace zorv
