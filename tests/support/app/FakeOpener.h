#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <optional>
#include <string>

namespace zorv::test {

// A stand-in for xdg-open first on PATH while it lives: notes its argument and ends with the
// status given, after `seconds` when given, noting that it ended just before. Without a status,
// nothing answers to the name at all.
class FakeOpener {
public:
    explicit FakeOpener(std::optional<int> status, int seconds = 0)
        : previousPath_(qgetenv("PATH"))
    {
        if (status) {
            const std::filesystem::path script = dir_ / "xdg-open";
            const std::string delay = seconds > 0 ? "sleep " + std::to_string(seconds) + "\n" : std::string();
            writeFile(script,
                "#!/bin/sh\necho \"$1\" >> '" + log().string() + "'\n" + delay + "echo ended >> '" + endLog().string()
                    + "'\nexit " + std::to_string(*status) + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        qputenv("PATH", QByteArray(dir_.path().c_str()) + (status ? ":" + previousPath_ : QByteArray()));
    }
    ~FakeOpener() { qputenv("PATH", previousPath_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // What it was asked to open, a line each.
    std::string opened() const { return std::filesystem::exists(log()) ? readFile(log()) : std::string(); }
    // Whether a run of it has ended.
    bool ended() const { return std::filesystem::exists(endLog()); }

private:
    std::filesystem::path log() const { return dir_ / "opened.txt"; }
    std::filesystem::path endLog() const { return dir_ / "ended.txt"; }

    TempDir dir_;
    QByteArray previousPath_;
};

} // namespace zorv::test
