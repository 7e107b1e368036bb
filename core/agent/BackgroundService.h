#pragma once

#include <stdexcept>
#include <string>

namespace zorv {

// A failure of the library service whose text is meant for the agent (a failed import or save).
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the agent server reaches the user's custom backgrounds. The host supplies the real one;
// tests supply their own.
class BackgroundService {
public:
    virtual ~BackgroundService() = default;

    // Whether the user lets agents change backgrounds; asked afresh at every tool call.
    virtual bool agentsAllowed() = 0;
};

} // namespace zorv
