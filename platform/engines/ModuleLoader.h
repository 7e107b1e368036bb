#pragma once

#include "core/util/Expected.h"
#include "platform/engines/EngineError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zorv {

// The heavy engines (video, text recognition, HEIC, camera) are modules beside the executable,
// opened on first use. A module exports one object, its identity: the interface its engine
// implements, the build of the interfaces it was compiled against, and the function that makes
// the engine, an object behind an interface the program owns, from what the module may use of the
// program (its host). The program only ever calls the virtual functions of objects an engine made,
// so nothing of a module is reached before its identity has been checked, and a missing or broken
// module is one failure the feature reports rather than a fault.
//
// The interfaces are headers of the program with only inline and pure virtual functions: both sides
// then have their own copy of each class's type information, and a module needs no symbol of the
// executable (modules link with -z defs to keep it so).
//
// Each module loads on a worker of its own, so a slow module holds up nobody but those who wait for
// it: the main thread asks with load() and hears back (save where it reads a HEIC background, which
// waits for that module's load), and at quit waiting ends and a load still under way is given up
// with the process.
namespace ModuleLoader {

// The name every module exports its identity under.
inline constexpr const char* identityName = "zorvModule";

// What a module exports under identityName.
struct Identity {
    // The interface its engine implements ("zorv::TextEngine").
    const char* interface;
    // The build of the interfaces it was compiled against (interfaceBuild()).
    const char* build;
    // The engine, owned by the module and alive until the process ends.
    void* (*make)(void* host);
};

// A module to open: its file (in the program's folder), the interface the program expects of it,
// and the host handed to its engine, which must outlive the process's use of the engine.
struct Request {
    const char* file;
    const char* interface;
    void* host;
};

using Outcome = Expected<void*, EngineError>;

// The build of the interfaces this program was compiled with: a module from another build may lay
// out the same interfaces differently.
const char* interfaceBuild();

// The most a module's file may hold, and the most of it its load segments may map between them:
// ours are a few MiB, with debug information or sanitizers a few dozen. What the check reads is
// bounded by the second, so any file is accepted or refused within moments.
inline constexpr std::uint64_t kMaxModuleBytes = std::uint64_t { 1 } << 30;
inline constexpr std::uint64_t kMaxMappedBytes = std::uint64_t { 128 } << 20;

// What checkFile found, and how many bytes of the file it read to find it.
struct FileCheck {
    std::optional<std::string> fault;
    std::uint64_t bytesRead = 0;
};

// What is wrong with the file at `path` as a module for this processor, without opening it as one:
// not a regular file, not a shared object, built for another processor, larger than a module,
// listing far more program headers than a module has, mapping more than a module maps, or shorter
// than its headers promise (a cut-short file would fault on first use of a missing page). Reads
// what dlopen will map, each byte once, and never more than kMaxMappedBytes of it.
FileCheck inspectFile(const std::string& path);
// The fault inspectFile finds, if any.
std::optional<std::string> checkFile(const std::string& path);

// Checks and opens the module at `path` now, on the calling thread, and makes its engine.
Outcome openFile(const std::string& path, const char* interface, void* host);

// Starts loading `request`'s module on its own worker unless it has been asked for before. `done` (if
// any) hears the outcome once: on that worker, or at once on the calling thread when the load has
// already ended. Any thread; never waits.
void load(const Request& request, std::function<void(const Outcome&)> done = {});

// The outcome of `file`'s load once it has ended; nothing while it is under way or unasked. Never
// waits.
std::optional<Outcome> loaded(const char* file);

// The module's engine, loading it first if need be and waiting for that load only; later calls
// answer at once with the same engine or failure. Waits: never call it on the main thread before
// load() has answered. Once the program quits it answers at once.
Outcome open(const Request& request);

// At quit: whoever waits for a load hears at once that the program is quitting, and nothing more
// is loaded. Any thread.
void giveUp();

// At the very end of the program: returns `status` once every load has ended; while one is still
// under way (a module that takes its time, a file that never answers), ends the process with
// `status` at once instead (exitLeavingWork), abandoning the worker with it.
int finish(int status);

} // namespace ModuleLoader

// `Engine`'s module: `Engine` names its file (`moduleFile`), its interface (`interfaceName`) and
// what it takes from the program (`Host`).
template <class Engine> ModuleLoader::Request engineRequest(typename Engine::Host* host)
{
    return { Engine::moduleFile, Engine::interfaceName, host };
}

// The engine of `Engine`'s module, waiting for its load (see ModuleLoader::open).
template <class Engine> Expected<Engine*, EngineError> openModule(typename Engine::Host* host)
{
    auto engine = ModuleLoader::open(engineRequest<Engine>(host));
    if (!engine)
        return Unexpected(engine.error());
    return static_cast<Engine*>(*engine);
}

// `Engine`'s engine once its load has ended; nothing before. Never waits.
template <class Engine> std::optional<Expected<Engine*, EngineError>> loadedModule()
{
    const std::optional<ModuleLoader::Outcome> outcome = ModuleLoader::loaded(Engine::moduleFile);
    if (!outcome)
        return std::nullopt;
    if (!*outcome)
        return Expected<Engine*, EngineError>(Unexpected(outcome->error()));
    return Expected<Engine*, EngineError>(static_cast<Engine*>(**outcome));
}

// Loads `Engine`'s module without waiting; `done` hears the outcome on any thread.
template <class Engine>
void loadModule(typename Engine::Host* host, std::function<void(const Expected<Engine*, EngineError>&)> done)
{
    ModuleLoader::load(engineRequest<Engine>(host), [done = std::move(done)](const ModuleLoader::Outcome& outcome) {
        if (!outcome)
            done(Unexpected(outcome.error()));
        else
            done(static_cast<Engine*>(*outcome));
    });
}

} // namespace zorv
