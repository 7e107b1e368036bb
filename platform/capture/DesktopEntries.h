#pragma once

#include "core/capture/ApplicationName.h"

#include <vector>

namespace zorv {

// The desktop files installed for the user and the system ($XDG_DATA_HOME and $XDG_DATA_DIRS,
// "applications" folders, a file of the user's hiding one of the system's of the same name),
// read once for the process. Any thread.
const std::vector<DesktopEntry>& installedDesktopEntries();

} // namespace zorv
