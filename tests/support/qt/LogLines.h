#pragma once

#include "core/util/Log.h"

#include <QString>
#include <QStringList>

#include <mutex>

namespace zorv::test {

// Every log line written while it lives, whole with its "Zorvik: " prefix, instead of standard
// error; the sink before it comes back afterwards. Read `lines` once the writers are done.
class LogLines {
public:
    LogLines()
    {
        previous_ = setTextLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines.append(QString::fromStdString(line));
        });
    }
    ~LogLines() { setTextLogSink(std::move(previous_)); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines;

private:
    std::mutex mutex_;
    TextLogSink previous_;
};

} // namespace zorv::test
