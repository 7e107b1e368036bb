#pragma once

#include <string>

namespace zorv {

// The folder of the running executable, as the kernel names it, never anything from the
// environment or the working folder: the engine modules and the helper programs are looked for
// there alone. Empty when the kernel can't say. Any thread.
std::string programFolder();

} // namespace zorv
