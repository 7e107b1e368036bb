#include "ZorvApp/shell/CommandLine.h"

#include <QDir>
#include <QUrl>
#include <cstring>

namespace zorv::CommandLine {

bool isAgentMode(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--mcp") == 0)
            return true;
    }
    return false;
}

bool choosesPlatform(int argc, const char* const* argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return true;
    }
    return false;
}

QStringList fileArguments(const QStringList& arguments, const QString& workingDirectory, QStringList* rejected)
{
    QStringList files;
    bool optionsEnded = false;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(QLatin1Char('-'))))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            path = url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
        } else if (argument.contains(QLatin1String("://"))) {
            path.clear();
        }
        if (path.isEmpty()) {
            if (rejected)
                rejected->append(argument);
            continue;
        }
        files.append(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path)));
    }
    return files;
}

} // namespace zorv::CommandLine
