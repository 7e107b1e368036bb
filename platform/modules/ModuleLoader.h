#pragma once

#include "core/util/Expected.h"

#include <string>

namespace zorv {

// The heavy engines (video, text recognition, HEIC, camera) are modules beside the executable,
// opened on first use. A module exports one function, its entry: handed the interface version the
// program was built with and what the module may use of the program (its host), it makes the
// module's engine, an object behind an interface the program owns. The program only ever calls
// the virtual functions of objects an engine made, so nothing of a module is reached before its
// entry, and a missing module is one failure the feature reports rather than a fault.
//
// The interfaces are headers of the program with only inline and pure virtual functions: both sides
// then have their own copy of each class's type information, and a module needs no symbol of the
// executable (modules link with -z defs to keep it so).
namespace ModuleLoader {

// The name every module exports its entry under.
inline constexpr const char* entryName = "zorvModuleEntry";
// The entry: the engine, owned by the module and alive until the process ends, or null when the
// module was built for another `version` of the interface.
using Entry = void* (*)(int version, void* host);

// The folder modules are opened from: the executable's own, as the kernel names it, never
// anything from the environment or the working folder.
std::string moduleFolder();

// Opens `file` (in moduleFolder()) once and hands `host` to its entry; later calls answer at once,
// from any thread, with the same engine or the same failure. `host` must outlive the process's
// use of the engine. The failure says why: a missing or broken file, no entry, another version.
Expected<void*, std::string> open(const char* file, int version, void* host);

} // namespace ModuleLoader

// The engine of `Engine`'s module: `Engine` names its file (`moduleFile`), its interface version
// (`moduleVersion`) and what it takes from the program (`Host`).
template <class Engine> Expected<Engine*, std::string> openModule(typename Engine::Host* host)
{
    auto engine = ModuleLoader::open(Engine::moduleFile, Engine::moduleVersion, host);
    if (!engine)
        return Unexpected(engine.error());
    return static_cast<Engine*>(*engine);
}

} // namespace zorv
