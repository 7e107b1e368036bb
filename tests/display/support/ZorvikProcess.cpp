/*
 * Runs the real executable as a child process, optionally with private XDG config and data folders
 * inside a TempDir, and waits for an optional readiness check. Its standard error is split into
 * complete lines by a readyRead handler, which runs only while this process's events run, so the
 * wait methods poll the lines inside QTest::qWaitFor. The process is ended with SIGTERM and,
 * failing that, killed. handOver runs a second, short-lived copy and reports its exit code.
 */
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

namespace zorv::test {

ZorvikProcess::ZorvikProcess(ZorvikOptions options)
    : patience_(options.patience)
{
    if (options.ownFolders) {
        // The temporary folders live as long as this object.
        folders_ = std::make_unique<TempDir>();
        const QString config = QString::fromStdString((*folders_ / "config").string());
        data_ = QString::fromStdString((*folders_ / "data").string());
        // This test process's Settings are switched to the child's settings file, so `configure`
        // writes what the child will read.
        Settings::useFile(config + "/Zorv/Zorvik.conf");
        options.environment.insert("XDG_CONFIG_HOME", config);
        options.environment.insert("XDG_DATA_HOME", data_);
    }
    // Runs after the switch to the new settings file and before the child starts.
    if (options.configure)
        options.configure();
    process_.setProcessEnvironment(options.environment);
    // Text after the last line break waits in buffer_ for the rest of its line: a chunk "a\nb"
    // adds "a" to lines_ and leaves "b" in buffer_.
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] {
        buffer_ += QString::fromUtf8(process_.readAllStandardError());
        while (buffer_.contains('\n')) {
            const qsizetype end = buffer_.indexOf('\n');
            lines_.append(buffer_.left(end));
            buffer_.remove(0, end + 1);
        }
    });
    process_.start(options.program.isEmpty() ? QStringLiteral(ZORV_EXECUTABLE) : options.program, options.arguments);
    started_ = process_.waitForStarted(patience_);
    // Not ready when it didn't start; otherwise isReady is polled for up to patience_.
    ready_ = started_ && (!options.isReady || QTest::qWaitFor(options.isReady, patience_));
    if (options.settleMilliseconds > 0)
        QTest::qWait(options.settleMilliseconds);
}

ZorvikProcess::~ZorvikProcess()
{
    // A SIGTERM first, then SIGKILL when the process is still running after patience_.
    if (process_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(patience_))
            process_.kill();
        process_.waitForFinished(patience_);
    }
}

QString ZorvikProcess::log() const
{
    // A last line without its line break yet counts too.
    return buffer_.isEmpty() ? lines_.join('\n') : (lines_ + QStringList { buffer_ }).join('\n');
}

bool ZorvikProcess::waitForLine(const QString& line, qsizetype occurrences)
{
    // Only lines that equal `line` exactly are counted.
    return QTest::qWaitFor([&] { return lines_.count(line) >= occurrences; }, patience_);
}

bool ZorvikProcess::waitForLineContaining(const QString& part)
{
    // The lines are joined, so `part` may also span a line break.
    return QTest::qWaitFor([&] { return lines_.join('\n').contains(part); }, patience_);
}

int ZorvikProcess::terminate(int patience)
{
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    // -1 both when the process outlives the wait and when it ended by a signal rather than
    // exiting.
    if (!process_.waitForFinished(patience < 0 ? patience_ : patience) || process_.exitStatus() != QProcess::NormalExit)
        return -1;
    return process_.exitCode();
}

void ZorvikProcess::crash()
{
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(patience_);
}

QStringList ZorvikProcess::historyFolders() const
{
    // Sorted by name; a missing history folder gives an empty list.
    return QDir(historyRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::optional<HistoryMeta> ZorvikProcess::historyMeta(const QString& id) const
{
    QFile file(historyRoot() + "/" + id + "/meta.json");
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A file that doesn't decode gives nothing, as while it is still being written.
    auto decoded = HistoryMeta::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

int handOver(const QStringList& files, const QString& folder, const QString& program)
{
    QProcess later;
    // Relative paths in `files` resolve against `folder`.
    later.setWorkingDirectory(folder);
    later.start(program.isEmpty() ? QStringLiteral(ZORV_EXECUTABLE) : program, files);
    // Closing standard input gives the copy end of file on any read from it.
    later.closeWriteChannel();
    // On timeout the copy is killed and reaped before -1 is returned.
    if (!later.waitForFinished(kDisplayPatience)) {
        later.kill();
        later.waitForFinished(kDisplayPatience);
        return -1;
    }
    return later.exitCode();
}

} // namespace zorv::test
