#pragma once

#include "core/history/HistoryMeta.h"
#include "display/support/DisplayTools.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zorv::test {

// How to start the executable.
struct ZorvikOptions {
    // Its own XDG_CONFIG_HOME and XDG_DATA_HOME. This process's Settings then point at the new
    // settings file, so `configure` writes there; the caller puts them back afterwards.
    bool ownFolders = false;
    // Writes its settings before it starts.
    std::function<void()> configure {};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments {};
    // Another copy of the executable to start; the built one when empty.
    QString program {};
    // What shows it is up, waited for once it has started; without one, starting is enough.
    std::function<bool()> isReady {};
    // A pause once it is ready, for what it does just after.
    int settleMilliseconds = 0;
    int patience = kDisplayPatience;
};

// One running copy of the real executable, its standard error collected line by line; ended as
// the session would end it when the object goes.
class ZorvikProcess {
public:
    explicit ZorvikProcess(ZorvikOptions options = {});
    ~ZorvikProcess();
    ZorvikProcess(const ZorvikProcess&) = delete;
    ZorvikProcess& operator=(const ZorvikProcess&) = delete;

    bool started() const { return started_; }
    // Started and, when a readiness check was given, passed it.
    bool ready() const { return ready_; }
    bool running() const { return process_.state() == QProcess::Running; }

    // Everything it wrote to standard error so far.
    QString log() const;
    qsizetype count(const QString& line) const { return lines_.count(line); }
    bool waitForLine(const QString& line, qsizetype occurrences = 1);
    bool waitForLineContaining(const QString& part);

    // Asks it to end as the session would, and returns its exit status (-1: crashed, or still
    // running after `patience` milliseconds, by default the one it was started with).
    int terminate(int patience = -1);
    qint64 processId() const { return process_.processId(); }
    // Ends it at once with SIGKILL, as a crash would: nothing of its own runs at the end.
    void crash();

    // Its history folder and the entries in it by name; only with its own folders.
    QString historyRoot() const { return data_ + "/Zorv/History"; }
    QStringList historyFolders() const;
    // The metadata of history entry `id` as stored now; nothing while it can't be read.
    std::optional<HistoryMeta> historyMeta(const QString& id) const;
    // Its recording projects' folder; only with its own folders.
    QString recordingsRoot() const { return data_ + "/Zorv/Recordings"; }

private:
    std::unique_ptr<TempDir> folders_;
    QString data_;
    QProcess process_;
    QString buffer_;
    QStringList lines_;
    int patience_;
    bool started_ = false;
    bool ready_ = false;
};

// Starts the executable (or `program`) in `folder` with `files`, as the file manager does, and
// returns its exit status once it ends: 0 when it handed them to the running copy; -1 when it
// didn't end in time.
int handOver(const QStringList& files, const QString& folder, const QString& program = {});

} // namespace zorv::test
