#include "ZorvApp/agent/AgentEntry.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/shell/AnimationTimer.h"
#include "ZorvApp/shell/AppDelegate.h"
#include "ZorvApp/shell/CommandLine.h"
#include "ZorvApp/shell/QuitOnSignal.h"
#include "ZorvApp/shell/Relaunch.h"
#include "ZorvApp/shell/SingleInstance.h"
#include "platform/engines/ModuleLoader.h"
#include "platform/process/ProcessExit.h"
#include "platform/process/ProcessHeap.h"
#include "platform/x11/X11Session.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// Qt picks Wayland on a Wayland desktop; capture and global hot keys need X11 (XWayland).
std::vector<char*> withX11Platform(int argc, char** argv)
{
    static char platformOption[] = "-platform";
    static char platformName[] = "xcb";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, { platformOption, platformName });
    arguments.push_back(nullptr);
    return arguments;
}

int runApplication(int argc, char** argv, QString& executable)
{
    zorv::setUpHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zorvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zorvik/zorvik.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    executable = QCoreApplication::applicationFilePath();
    // At once: a session may end us while we start, and the default action would kill us mid-write.
    zorv::quitOnTerminationSignals();
    // Before anything can load a module.
    zorv::readyAnimationTimer();

    QStringList rejected;
    const QStringList files
        = zorv::CommandLine::fileArguments(QCoreApplication::arguments(), QDir::currentPath(), &rejected);
    for (const QString& argument : rejected)
        std::fprintf(stderr, "Zorvik: can't open %s: only local files can be opened\n", qUtf8Printable(argument));

    zorv::SingleInstance instance;
    switch (instance.claimOrHandOver(files)) {
    case zorv::SingleInstance::Outcome::handedOver:
        return 0;
    case zorv::SingleInstance::Outcome::failed:
        return 1;
    case zorv::SingleInstance::Outcome::primary:
        break;
    }

    // File panels open in the screenshots folder until the user picks another.
    zorv::AppDelegate delegate(zorv::Dialogs::system([] { return zorv::CaptureSettings::saveFolder(); }));
    // First: whatever waits for an engine's module at quit stops waiting before it is joined.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { zorv::ModuleLoader::giveUp(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &zorv::AppDelegate::applicationWillTerminate);
    // Queued: the running copy answers the later launch at once and does the work afterwards.
    QObject::connect(&instance, &zorv::SingleInstance::openRequested, &delegate, &zorv::AppDelegate::openFiles,
        Qt::QueuedConnection);
    QObject::connect(&instance, &zorv::SingleInstance::reopenRequested, &delegate,
        &zorv::AppDelegate::applicationShouldHandleReopen, Qt::QueuedConnection);
    delegate.applicationDidFinishLaunching();
    if (!files.isEmpty())
        QTimer::singleShot(0, &delegate, [&delegate, files] { delegate.openFiles(files); });
    const int status = QApplication::exec();
    // A relaunched copy must be able to take the name before this one is gone.
    instance.release();
    if (delegate.leavesWorkRunning()) {
        // Only a reading of search text is left, inside engine work that can't be stopped: every
        // store is on disk and the entry is read again at the next start, so the process ends
        // here rather than join that thread for seconds.
        if (status == 0 && zorv::Relaunch::requested())
            zorv::Relaunch::startNewCopy(executable);
        zorv::exitLeavingWork(status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any Qt object: the agent server needs no display and shows nothing.
    if (zorv::CommandLine::isAgentMode(argc, argv))
        return zorv::ModuleLoader::finish(zorv::runAgentServer());

    // Answered here, so they need no display and never reach a running copy.
    const zorv::CommandLine::Inspection inspection = zorv::CommandLine::inspect(argc, argv);
    switch (inspection.request) {
    case zorv::CommandLine::Request::help:
        std::fputs(qUtf8Printable(zorv::CommandLine::usage()), stdout);
        return 0;
    case zorv::CommandLine::Request::version:
        std::printf("%s\n", qUtf8Printable(zorv::CommandLine::versionText()));
        return 0;
    case zorv::CommandLine::Request::unknownOption:
        std::fprintf(stderr, "zorvik: unknown option %s\n\n%s", qUtf8Printable(inspection.option),
            qUtf8Printable(zorv::CommandLine::usage()));
        return 2;
    case zorv::CommandLine::Request::run:
        break;
    }

    std::vector<char*> arguments;
    if (!zorv::CommandLine::choosesPlatform(argc, argv)) {
        if (!zorv::X11Session::displayReachable()) {
            std::fprintf(stderr,
                "Zorvik: no X11 display found (DISPLAY is %s). Zorvik needs a graphical X11 "
                "session; start it from one, or run \"zorvik --mcp\" for the agent server.\n",
                qEnvironmentVariableIsEmpty("DISPLAY") ? "not set" : "unreachable");
            return 1;
        }
        arguments = withX11Platform(argc, argv);
        argc += 2;
        argv = arguments.data();
    }

    Q_INIT_RESOURCE(zorvik);
    QString executable;
    const int status = runApplication(argc, argv, executable);
    // The application is gone with its hot keys and its name on the bus: the new copy can have them.
    if (status == 0 && zorv::Relaunch::requested())
        zorv::Relaunch::startNewCopy(executable);
    // Last: a module still loading is abandoned with the process rather than waited for.
    return zorv::ModuleLoader::finish(status);
}
