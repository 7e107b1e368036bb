#pragma once

// Included by a module's entry file only: the one function a module exports.

namespace zorv {

// Makes the module's engine, once, as `Implementation` of `Engine` over the program's host.
template <class Engine, class Implementation> void* moduleEngine(int version, void* host)
{
    if (version != Engine::moduleVersion)
        return nullptr;
    static Implementation engine(static_cast<typename Engine::Host*>(host));
    return static_cast<Engine*>(&engine);
}

} // namespace zorv

// ZORV_MODULE_ENTRY(Engine, Implementation): the module's exported entry (see ModuleLoader.h).
#define ZORV_MODULE_ENTRY(Engine, Implementation)                                                                      \
    extern "C" __attribute__((visibility("default"))) void* zorvModuleEntry(int version, void* host)                   \
    {                                                                                                                  \
        return zorv::moduleEngine<Engine, Implementation>(version, host);                                              \
    }
