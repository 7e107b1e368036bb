#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zorv::test {

// Points the sound server clients of this process at a server of the test's choosing for the
// test's length.
class PulseServer {
public:
    explicit PulseServer(const std::string& server)
    {
        if (const char* value = std::getenv("PULSE_SERVER"))
            previous_ = value;
        setenv("PULSE_SERVER", server.c_str(), 1);
    }
    ~PulseServer()
    {
        if (previous_)
            setenv("PULSE_SERVER", previous_->c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

private:
    std::optional<std::string> previous_;
};

// Whether a sound server answers this process.
inline bool soundServerRuns()
{
    return std::system("pactl info >/dev/null 2>&1") == 0;
}

} // namespace zorv::test
