#include "ZorvApp/agent/AgentEntry.h"

#include "ZorvApp/agent/MCPHost.h"
#include "ZorvApp/base/WorkerPools.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace zorv {

int runAgentServer()
{
    // Image plug-ins and vector drawing want an application object; the offscreen platform
    // gives one without a display or a window.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zorvik";
        static char* argv[] = { name, nullptr };
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The agent server's own composition root: the pools its previews are encoded on.
    WorkerPools pools;
    MCPHost::run();
    return 0;
}

} // namespace zorv
