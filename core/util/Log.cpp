/*
 * Escapes log lines and writes them to standard error or an installed sink. One function-local
 * state, created on first use, holds the sink and the mutex that serialises both writing and
 * replacing the sink.
 */
#include "core/util/Log.h"

#include <cstdio>
#include <mutex>

namespace zorv {

namespace {

struct LogState {
    std::mutex mutex;
    TextLogSink sink;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

} // namespace

std::string escapedForLog(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; only C0 controls and
        // DEL are rewritten, so 0x1B becomes \x1B.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

void logText(std::string_view text)
{
    // Escaping happens before the lock is taken; the sink then runs with the lock held, so a sink
    // must not log itself.
    const std::string line = "Zorvik: " + escapedForLog(text);
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
        s.sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

TextLogSink setTextLogSink(TextLogSink sink)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    TextLogSink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}

} // namespace zorv
