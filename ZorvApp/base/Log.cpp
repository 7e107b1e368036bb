#include "ZorvApp/base/Log.h"

#include <cstdio>

namespace zorv {
namespace {

LogSink& sink()
{
    static LogSink current;
    return current;
}

} // namespace

void logLine(const QString& text)
{
    const QString line = QStringLiteral("Zorvik: ") + text;
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void logNotAvailable(const QString& action)
{
    logLine(action + QStringLiteral(" is not available yet"));
}

LogSink setLogSink(LogSink replacement)
{
    LogSink previous = std::move(sink());
    sink() = std::move(replacement);
    return previous;
}

} // namespace zorv
