/*
 * Runs a program found through PATH and returns its standard output only when it started and
 * finished within the timeout, exited normally with code zero, and wrote no more than kMaxOutput
 * bytes.
 */
#include "platform/process/ProcessRunner.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace zorv {

ProcessRunner::ProcessRunner(std::chrono::milliseconds timeout)
    : timeout_(timeout)
{
}

std::optional<std::string> ProcessRunner::run(const std::string& program, const std::vector<std::string>& arguments)
{
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty())
        return std::nullopt;
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Input comes from the null device, so a program that reads it gets end of file at once; its
    // errors are thrown away, so they can't fill a pipe that nothing reads.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(found, list, QIODevice::ReadOnly);
    // Starting and finishing each get the full timeout, so one call can wait up to twice it.
    if (!process.waitForStarted(static_cast<int>(timeout_.count())))
        return std::nullopt;
    const auto finished = process.waitForFinished(static_cast<int>(timeout_.count()));
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    if (output.size() > kMaxOutput)
        return std::nullopt;
    return output.toStdString();
}

} // namespace zorv
