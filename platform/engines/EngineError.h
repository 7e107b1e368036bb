#pragma once

#include <string>

namespace zorv {

// Why an engine's module can't be used: missing, cut short, another module's file, built for
// another processor or another build, or not loaded by the time the program quits. Each feature
// turns it into its own message.
struct EngineError {
    // The module's file name ("zorvik-text.so").
    std::string module;
    // What is wrong with it, in a few words ("is cut short …").
    std::string what;

    // "couldn't load zorvik-text.so: is cut short …", for logs and details.
    std::string text() const { return "couldn't load " + module + ": " + what; }
};

} // namespace zorv
