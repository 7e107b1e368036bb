#pragma once

#include <QString>

namespace zorv {

// "Quit & Reopen": the running copy quits and a new one starts only after this one has let go
// of its hot keys and its single-instance name, so the new copy can take both.
namespace Relaunch {

// Marks the relaunch and asks the application to quit.
void request();
bool requested();
// Starts a new copy of `executable`; called by main once the application has been torn down.
bool startNewCopy(const QString& executable);

} // namespace Relaunch
} // namespace zorv
