#pragma once

#include <QString>
#include <QStringList>

namespace zorv::CommandLine {

// "--mcp" anywhere on the command line selects the agent server. Looked at before any Qt object
// exists, so it takes the raw arguments.
bool isAgentMode(int argc, const char* const* argv);

// What the options on the command line ask for, looked at before any Qt object exists. Qt's
// own options (with one or two dashes, their values, "-name=value") and "--mcp" pass; after
// "--" everything is a file. The first of help, version or an unknown option decides.
enum class Request { run, help, version, unknownOption };
struct Inspection {
    Request request = Request::run;
    QString option; // the unknown option as given
};
Inspection inspect(int argc, const char* const* argv);

// The short text "--help" prints.
QString usage();
// "Zorvik <version>".
QString versionText();

// Whether the arguments (or QT_QPA_PLATFORM) already choose a Qt platform.
bool choosesPlatform(int argc, const char* const* argv);

// The files to open among the arguments left after Qt took its own: every argument that is not
// an option (and everything after "--"), as an absolute local path. File URLs are accepted;
// `rejected` collects the arguments that name no local file.
QStringList fileArguments(
    const QStringList& arguments, const QString& workingDirectory, QStringList* rejected = nullptr);

} // namespace zorv::CommandLine
