/*
 * Turns termination signals into an event-loop quit through a pipe. The signal handler only writes
 * one byte to the pipe's write end. A socket notifier on the read end, owned by the application
 * object, drains the pipe and quits on the main thread.
 */
#include "ZorvApp/shell/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zorv {
namespace {

int pipeFds[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    // A second call does nothing once the pipe exists. If pipe2 fails, no handler is installed and
    // the signals keep whatever handling they had.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Non-blocking reads empty every queued byte, so a burst of signals leads to one drain and
        // one quit request.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

} // namespace zorv
