#pragma once

#include "platform/capture/WindowList.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace zorv::bench {

// Ten ordinary windows of another program, overlapping, over the desktop; started once for the
// run and closed at its end. Their client windows, front-most first; fewer when they didn't come up.
inline std::vector<std::uint32_t> tenWindows()
{
    static std::vector<std::unique_ptr<QProcess>> programs;
    static std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> found;
        auto list = zorv::makeWindowList();
        for (int i = 0; i < 10; ++i) {
            auto program = std::make_unique<QProcess>();
            const QString name = QString("benchwindow%1").arg(i);
            const QString geometry
                = QString("%1x%2+%3+%4").arg(500 + 40 * i).arg(300 + 30 * i).arg(60 + 130 * i).arg(40 + 60 * i);
            program->start("xmessage",
                { "-name", name, "-geometry", geometry, "-bg", i % 2 ? "white" : "khaki",
                    "a window of the benchmark's desktop" });
            if (!program->waitForStarted())
                return found;
            programs.push_back(std::move(program));
        }
        for (int tries = 0; tries < 200 && found.size() < 10; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            found.clear();
            if (auto all = list->windows())
                for (const zorv::ScreenWindow& window : *all)
                    if (window.visible && window.instanceName.rfind("benchwindow", 0) == 0)
                        found.push_back(window.id);
        }
        return found;
    }();
    return ids;
}

} // namespace zorv::bench
