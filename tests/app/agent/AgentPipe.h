#pragma once

#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace zorv::test {

// Runs a host loop on its own thread between two real pipes: the test writes requests into one
// and reads replies from the other.
class AgentPipe {
public:
    explicit AgentPipe(std::function<void(int input, int output)> host);
    ~AgentPipe();
    AgentPipe(const AgentPipe&) = delete;
    AgentPipe& operator=(const AgentPipe&) = delete;

    void send(const std::string& bytes);
    // Ends the input; the host then answers what is left and returns.
    void closeInput();
    // One reply line without its line feed; blocks until it arrives. Empty at end of output.
    std::string readLine();
    // Everything the host still writes, up to the end of its output.
    std::string readRest();

private:
    int toHost_ = -1;
    int fromHost_ = -1;
    std::string pending_;
    std::thread thread_;
};

} // namespace zorv::test
