#include "platform/modules/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>
#include <mutex>

namespace zorv {

namespace {

Expected<void*, std::string> openFile(const char* file, int version, void* host)
{
    const std::string folder = ModuleLoader::moduleFolder();
    if (folder.empty())
        return Unexpected(std::string("can't find the folder of the running program"));
    const std::string path = folder + "/" + file;
    // Everything is bound now, so a broken module fails here rather than in the middle of a task.
    // Its own symbols stay its own: modules share nothing but the interfaces.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Unexpected(why ? std::string(why) : "can't open " + path);
    }
    auto entry = reinterpret_cast<ModuleLoader::Entry>(dlsym(handle, ModuleLoader::entryName));
    if (!entry)
        return Unexpected(path + " lacks " + ModuleLoader::entryName);
    void* engine = entry(version, host);
    if (!engine)
        return Unexpected(path + " was built for another version of Zorvik");
    return engine;
}

} // namespace

std::string ModuleLoader::moduleFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

Expected<void*, std::string> ModuleLoader::open(const char* file, int version, void* host)
{
    // Recursive: an engine's making may open another module.
    static std::recursive_mutex mutex;
    static std::map<std::string, Expected<void*, std::string>> modules;
    std::lock_guard lock(mutex);
    auto found = modules.find(file);
    if (found == modules.end()) {
        found = modules.emplace(file, openFile(file, version, host)).first;
        if (!found->second)
            std::fprintf(stderr, "Zorvik: couldn't load %s: %s\n", file, found->second.error().c_str());
    }
    return found->second;
}

} // namespace zorv
