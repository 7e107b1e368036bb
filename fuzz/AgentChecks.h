#pragma once

// What the agent server must hold for any request line at all: no crash, no exception
// escaping, at most one reply that is one line of JSON-RPC 2.0, and a library it can still
// write. Runs against an in-memory background service. Shared by the libFuzzer target and the
// seeded test driver in core_tests.

#include "core/agent/LineReader.h"
#include "core/agent/MCPServer.h"
#include "core/json/Json.h"
#include "tests/core/agent/FakeBackgroundService.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::fuzz {

// The library agents start from: a gradient and an image, so every tool has something to find.
inline BackgroundLibrary agentLibrary()
{
    GradientFill fill;
    fill.stops = { { RGBA { 1, 0, 0, 1 }, 0 }, { RGBA { 0, 0, 1, 1 }, 1 } };
    return { { { "A", "Alpha", CustomBackground::Content::gradient(fill) },
        { "B", "Beta", CustomBackground::Content::image("0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9.png") } } };
}

// Nothing when the server behaved; otherwise what went wrong.
inline std::optional<std::string> checkAgentLine(std::string_view bytes)
{
    test::FakeBackgroundService service;
    service.library = agentLibrary();
    MCPServer server(service, "fuzz");
    LineReader reader;
    reader.append(bytes);
    std::optional<LineReader::Line> line = reader.next();
    if (!line)
        line = reader.finish();
    if (!line || line->overlong)
        return std::nullopt;

    std::optional<std::string> reply;
    try {
        reply = server.handle(line->text);
    } catch (const std::exception& error) {
        return "an exception escaped the server: " + std::string(error.what());
    }
    if (reply) {
        if (reply->find('\n') != std::string::npos)
            return "the reply is more than one line: " + *reply;
        const auto parsed = json::parse(*reply);
        if (!parsed || !parsed->is_object() || parsed->value("jsonrpc", "") != "2.0")
            return "the reply is no JSON-RPC 2.0 object: " + *reply;
        if (parsed->contains("result") == parsed->contains("error"))
            return "the reply holds neither or both of result and error: " + *reply;
    }
    if (!service.library.encoded())
        return std::string("the server stored a library that can't be written");
    return std::nullopt;
}

} // namespace zorv::fuzz
