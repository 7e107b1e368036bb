#include "platform/modules/StubLoader.h"

#include "platform/modules/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace zorv {

namespace {

struct Loaded {
    const void* entries = nullptr;
    std::string failure;
};

// Recursive: opening one module may run code that calls into another.
std::recursive_mutex& loaderMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Loaded open(const ModuleStubs& stubs)
{
    const std::string folder = ModuleLoader::moduleFolder();
    if (folder.empty())
        return { nullptr, "can't find the folder of the running program" };
    const std::string path = folder + "/" + stubs.file;
    // Everything is bound now, so a broken module fails here rather than in the middle of a task.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return { nullptr, why ? why : "can't open " + path };
    }
    std::vector<void*> addresses(stubs.count);
    for (std::size_t i = 0; i < stubs.count; ++i) {
        addresses[i] = dlsym(handle, stubs.names[i]);
        if (!addresses[i])
            return { nullptr, path + " lacks " + stubs.names[i] };
    }
    auto* table = reinterpret_cast<const void* (*)()>(dlsym(handle, stubs.entries));
    if (!table)
        return { nullptr, path + " lacks " + stubs.entries };
    for (std::size_t i = 0; i < stubs.count; ++i)
        stubs.targets[i] = addresses[i];
    return { table(), {} };
}

} // namespace

const void* StubLoader::load(const ModuleStubs& stubs, std::string* failure)
{
    std::lock_guard lock(loaderMutex());
    static std::map<const ModuleStubs*, Loaded> modules;
    auto found = modules.find(&stubs);
    if (found == modules.end()) {
        found = modules.emplace(&stubs, open(stubs)).first;
        if (!found->second.entries)
            std::fprintf(stderr, "Zorvik: couldn't load %s: %s\n", stubs.file, found->second.failure.c_str());
    }
    if (!found->second.entries && failure)
        *failure = found->second.failure;
    return found->second.entries;
}

} // namespace zorv

// Where a stand-in goes before its module is open; returns the module's function to continue in.
// A feature's entry points report a missing module as an error before any of this is reached, so
// failing here is a fault of the program, not of the installation.
extern "C" void* zorvResolveStub(const zorv::ModuleStubs* stubs, unsigned index)
{
    std::string failure;
    if (!zorv::StubLoader::load(*stubs, &failure)) {
        std::fprintf(stderr, "Zorvik: %s is needed for %s and couldn't be loaded: %s\n", stubs->file,
            stubs->names[index], failure.c_str());
        std::abort();
    }
    return stubs->targets[index];
}
