/*
 * Connects a test to a host function running on its own thread through two real pipes: the host
 * gets the read end of one and the write end of the other, and the test keeps the opposite ends.
 * send writes requests, while readLine and readRest read replies and share a buffer of bytes read
 * past a line feed. The destructor closes the input first so the host sees end of input, then
 * drains the output so the host never blocks on a full pipe, and only then joins the thread.
 */
#include "AgentPipe.h"

#include <cerrno>
#include <stdexcept>

namespace zorv::test {

AgentPipe::AgentPipe(std::function<void(int input, int output)> host)
{
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    toHost_ = in[1];
    fromHost_ = out[0];
    // The thread closes its own ends once the host returns; closing the output is what gives the
    // readers their end of file.
    thread_ = std::thread([host = std::move(host), input = in[0], output = out[1]] {
        host(input, output);
        ::close(input);
        ::close(output);
    });
}

AgentPipe::~AgentPipe()
{
    closeInput();
    readRest();
    thread_.join();
    ::close(fromHost_);
}

void AgentPipe::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A write may take only part of the bytes, so the loop carries on from where it stopped
        // and retries after an interrupting signal.
        const ssize_t n = ::write(toHost_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("write to host failed");
        sent += static_cast<std::size_t>(n);
    }
}

void AgentPipe::closeInput()
{
    if (toHost_ >= 0) {
        ::close(toHost_);
        toHost_ = -1;
    }
}

std::string AgentPipe::readLine()
{
    for (;;) {
        if (const auto feed = pending_.find('\n'); feed != std::string::npos) {
            std::string line = pending_.substr(0, feed);
            pending_.erase(0, feed + 1);
            return line;
        }
        char chunk[65536];
        const ssize_t n = ::read(fromHost_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // At end of output, a last piece without a line feed is still returned; after that, an
        // empty string.
        if (n <= 0) {
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string AgentPipe::readRest()
{
    std::string rest;
    rest.swap(pending_);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fromHost_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return rest;
        rest.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace zorv::test
