#pragma once

#include <QString>
#include <QStringList>

namespace zorv::CommandLine {

// "--mcp" anywhere on the command line selects the agent server. Looked at before any Qt object
// exists, so it takes the raw arguments.
bool isAgentMode(int argc, const char* const* argv);

// Whether the arguments (or QT_QPA_PLATFORM) already choose a Qt platform.
bool choosesPlatform(int argc, const char* const* argv);

// The files to open among the arguments left after Qt took its own: every argument that is not
// an option (and everything after "--"), as an absolute local path. File URLs are accepted;
// `rejected` collects the arguments that name no local file.
QStringList fileArguments(const QStringList& arguments, const QString& workingDirectory,
                          QStringList* rejected = nullptr);

} // namespace zorv::CommandLine
