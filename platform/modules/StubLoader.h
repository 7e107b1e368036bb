#pragma once

#include <cstddef>
#include <string>

namespace zorv {

// What the executable knows of a module it opens on first use: written by
// scripts/module-stubs.sh beside the stand-ins for the module's functions.
struct ModuleStubs {
    const char* file; // "zorvik-media.so", beside the executable
    const char* entries; // the module's function that returns its entry table
    void** targets; // where each stand-in jumps
    const char* const* names;
    std::size_t count;
};

namespace StubLoader {

// Opens the module once (later calls answer at once, from any thread), points every stand-in at
// the module's own function and returns its entry table. Null, with why in `failure`, when the
// module is missing, can't be opened, or lacks a function the executable was built against.
const void* load(const ModuleStubs& stubs, std::string* failure);

// load() for the entry tables, which begin with their own size: null when the module was built
// with another table (a stale module beside a newer executable).
template <class Entries> const Entries* entries(const ModuleStubs& stubs, std::string* failure)
{
    const auto* table = static_cast<const Entries*>(load(stubs, failure));
    if (table && table->size != sizeof(Entries)) {
        if (failure)
            *failure = std::string(stubs.file) + " was built for another version of Zorvik";
        return nullptr;
    }
    return table;
}

} // namespace StubLoader

} // namespace zorv
