#pragma once

// Included by a module's entry file only: the one object a module exports.

#include "platform/engines/EngineBuild.h"
#include "platform/engines/ModuleLoader.h"

namespace zorv {

// Makes the module's engine, once, as `Implementation` of `Engine` over the program's host.
template <class Engine, class Implementation> void* moduleEngine(void* host)
{
    static Implementation engine(static_cast<typename Engine::Host*>(host));
    return static_cast<Engine*>(&engine);
}

} // namespace zorv

// ZORV_MODULE_ENTRY(Engine, Implementation): the module's exported identity (see ModuleLoader.h).
#define ZORV_MODULE_ENTRY(Engine, Implementation)                                                                      \
    extern "C" __attribute__((visibility("default")))                                                                  \
    const zorv::ModuleLoader::Identity zorvModule { Engine::interfaceName, ZORV_ENGINE_BUILD,                          \
        &zorv::moduleEngine<Engine, Implementation> };
