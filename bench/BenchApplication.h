#pragma once

// A widget application on Qt's offscreen platform for benchmarks that draw widgets.

#include <QApplication>

namespace zorv::bench {

// False when a non-widget application was made first by another benchmark of the run.
inline bool ensureWidgetApplication()
{
    if (auto* existing = QCoreApplication::instance())
        return qobject_cast<QApplication*>(existing) != nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zorvbench";
    static char* argv[] = { name, nullptr };
    static auto* app = new QApplication(argc, argv);
    return app != nullptr;
}

} // namespace zorv::bench
