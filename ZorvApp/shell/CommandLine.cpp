/*
 * Looks at the raw argv before any Qt object exists, to choose between running, help, version or
 * an unknown-option error. Qt's own options with their values and "--mcp" are let through. It also
 * detects agent mode and whether a Qt platform is already chosen, and turns the arguments Qt
 * leaves over into absolute local file paths. inspect and fileArguments share the rule that "--"
 * ends the options.
 */
#include "ZorvApp/shell/CommandLine.h"

#include "ZorvApp/agent/MCPHost.h"

#include <QDir>
#include <QUrl>
#include <cstring>
#include <string_view>

namespace zorv::CommandLine {
namespace {

// Options QGuiApplication, QApplication and the X11 platform take out of the arguments.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "display",
    "geometry",
    "style",
    "stylesheet",
    "session",
    "title",
    "name",
    "qmljsdebugger",
};
// These Qt options take no value, so writing one with "=value" makes it an unknown option in
// inspect.
constexpr std::string_view kQtFlags[] = { "reverse", "widgetcount", "nograb", "dograb", "sync", "testability" };

bool listed(std::string_view name, const auto& list)
{
    for (std::string_view entry : list)
        if (entry == name)
            return true;
    return false;
}

} // namespace

// The first help, version or unknown option wins, so "--bogus --help" reports "--bogus". "-display
// :0" has no "=", so ++i skips ":0". "--style=fusion" needs no skip, and "-sync=1" is unknown. A
// lone "-" and anything without a leading dash are passed over.
Inspection inspect(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument.size() < 2 || argument.front() != '-')
            continue;
        if (argument == "-h" || argument == "--help")
            return { Request::help, {} };
        if (argument == "--version")
            return { Request::version, {} };
        if (argument == "--mcp")
            continue;
        // One or two leading dashes are stripped, so "-platform" and "--platform" both give
        // "platform".
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        name = name.substr(0, equals);
        if (listed(name, kQtOptionsWithValue)) {
            // If a value-taking option comes last, ++i passes argc and the loop simply ends.
            if (!valueAttached)
                ++i;
            continue;
        }
        if (!valueAttached && listed(name, kQtFlags))
            continue;
        return { Request::unknownOption, QString::fromLocal8Bit(argv[i]) };
    }
    return {};
}

QString usage()
{
    return QStringLiteral("Usage: zorvik [FILE...]\n"
                          "       zorvik --mcp\n"
                          "\n"
                          "Zorvik takes screenshots from the system tray. Only one copy runs: files given to a later\n"
                          "start open in the running copy; a start without files opens the newest capture there.\n"
                          "\n"
                          "  --mcp        serve the Model Context Protocol on standard input and output\n"
                          "  -h, --help   show this text and exit\n"
                          "  --version    show the version and exit\n"
                          "\n"
                          "Qt's own options, such as -platform and -display, work as well.\n");
}

QString versionText()
{
    return QStringLiteral("Zorvik ") + QString::fromLatin1(MCPHost::version());
}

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
        // Only the exact words "-platform" and "--platform" count here, not a "-platform=name"
        // form.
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
