#include "ZorvApp/agent/MCPHost.h"

#include "ZorvApp/agent/LibraryService.h"
#include "core/agent/LineReader.h"
#include "core/agent/MCPServer.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

namespace zorv {

namespace {

// Writes everything or reports that the reader has gone.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool answer(MCPServer& server, const LineReader::Line& line, int outputFD)
{
    std::optional<std::string> reply;
    if (line.overlong) {
        reply = MCPServer::overlongReply(LineReader::kMaxLineBytes);
    } else {
        // Running out of memory on one request must not end the server for the next.
        try {
            reply = server.handle(line.text);
        } catch (const std::bad_alloc&) {
            reply = MCPServer::outOfMemoryReply();
        }
    }
    if (!reply)
        return true;
    reply->push_back('\n');
    return writeAll(outputFD, *reply);
}

} // namespace

const char* MCPHost::version()
{
#ifdef ZORV_VERSION
    return ZORV_VERSION;
#else
    return "dev";
#endif
}

void MCPHost::run(int inputFD, int outputFD)
{
    // A client that closes its end of our output must end the loop, not the process by signal.
    std::signal(SIGPIPE, SIG_IGN);

    LibraryService service;
    MCPServer server(service, version());
    LineReader reader;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(inputFD, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        reader.append(std::string_view(chunk, static_cast<std::size_t>(n)));
        while (auto line = reader.next()) {
            if (!answer(server, *line, outputFD))
                return;
        }
    }
    if (auto last = reader.finish())
        answer(server, *last, outputFD);
}

} // namespace zorv
