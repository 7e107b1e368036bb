#pragma once

namespace zorv {

// Ends the process with `status` now, for a quit that finds work still running that can't be
// stopped (a module's load inside the dynamic linker, a reading inside the text engine): joining
// it could take seconds, or forever. Output is flushed; no destructor runs and no thread is
// joined, so whatever the user keeps must be on disk before this is called.
[[noreturn]] void exitLeavingWork(int status);

} // namespace zorv
