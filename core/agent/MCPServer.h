#pragma once

#include "core/agent/BackgroundService.h"
#include "core/agent/ToolResult.h"
#include "core/json/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The agent side of newline-delimited JSON-RPC 2.0 (the Model Context Protocol's stdio form).
// Stateless between lines: every line is answered on its own, nothing needs initialize first.
// Not thread-safe: one caller hands it one line at a time.
class MCPServer {
public:
    MCPServer(BackgroundService& service, std::string version);

    // One input line without its terminator → the compact reply line without a terminator,
    // or nothing when no reply is due (blank lines, notifications).
    std::optional<std::string> handle(std::string_view line);

    // The reply to a request line too long to be read (its id is unknown).
    static std::string overlongReply(std::size_t limit);
    // The reply when memory ran out while answering a line: the server goes on with the next.
    static std::string outOfMemoryReply();

    // The nine tool descriptors, in the order of tools/list.
    static json::OrderedJson tools();

    static constexpr const char* kDefaultProtocolVersion = "2025-06-18";
    static const char* const kInstructions;
    static const char* const kNotAllowedText;

    // Deeper nesting than this is refused as a parse error: replies echo the request's id,
    // and copying or writing an absurdly deep value must not exhaust the stack.
    static constexpr int kMaxNestingDepth = 512;
    // More values (objects, arrays and their items) than this in one request are refused unbuilt;
    // real requests hold a few dozen.
    static constexpr std::size_t kMaxValues = 100'000;

private:
    json::OrderedJson callTool(const std::string& name, const json::Json& arguments);
    // The tool layer: carries out one named tool once the permission gate has passed.
    ToolResult run(const std::string& name, const json::Json& arguments);
    json::OrderedJson initializeResult(const json::Json& params) const;

    BackgroundService& service_;
    std::string version_;
};

} // namespace zorv
