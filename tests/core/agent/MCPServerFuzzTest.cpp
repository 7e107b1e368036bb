/*
 * Fuzzes MCPServer::handle in two ways with fixed seeds. The first test sends 20000 random
 * near-JSON lines to a server whose service denies agents and checks the JSON-RPC contract. A
 * reply must come back exactly when the line is not blank and is bad JSON, not an object, or
 * carries an id, and each reply must be one line with jsonrpc "2.0", one of result or error, and
 * the matching id or the parse error code. The second test sends 5000 tools/call requests with
 * random arguments to a library holding one gradient and one image, and requires a tool result and
 * a library that still encodes every time.
 */
#include "FakeBackgroundService.h"
#include "core/agent/MCPServer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using json::Json;

class CountingService : public test::FakeBackgroundService {
public:
    // Starts with allowed false, so the server handles every line with agents denied.
    CountingService() { allowed = false; }
};

// Lines built from pieces of real requests, shuffled and cut, so that most are almost JSON.
std::string randomLine(std::mt19937& random)
{
    static const std::vector<std::string> pieces
        = { "{", "}", "[", "]", ",", ":", "\"", "\"id\"", "\"method\"", "\"params\"", "\"jsonrpc\"", "\"2.0\"",
              "\"ping\"", "\"initialize\"", "\"tools/list\"", "\"tools/call\"", "\"name\"", "\"arguments\"",
              "\"list_backgrounds\"", "\"protocolVersion\"", "\"2024-11-05\"", "1", "-7", "3.25", "1e3", "null", "true",
              "false", " ", "\t", "\r", "\\", "\\u00e9", "\xC3\xA9", "\xFF", std::string("\0", 1), "/", "\"a/b\"" };
    static const std::vector<std::string> templates = {
        R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":"x","method":"tools/call","params":{"name":"list_backgrounds","arguments":{}}})",
        R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
        R"({"id":null,"method":"tools/list"})",
    };
    std::string line;
    std::uniform_int_distribution<int> mode(0, 2);
    switch (mode(random)) {
    case 0: { // pieces glued at random
        std::uniform_int_distribution<std::size_t> count(0, 24), pick(0, pieces.size() - 1);
        for (std::size_t n = count(random); n > 0; --n)
            line += pieces[pick(random)];
        break;
    }
    case 1: { // a real request with a few bytes changed, dropped or duplicated
        std::uniform_int_distribution<std::size_t> pick(0, templates.size() - 1);
        line = templates[pick(random)];
        std::uniform_int_distribution<int> edits(0, 3);
        // Stopping when the line is empty keeps the position range valid, since at(0, size - 1)
        // needs at least one byte after erasures.
        for (int e = edits(random); e > 0 && !line.empty(); --e) {
            std::uniform_int_distribution<std::size_t> at(0, line.size() - 1);
            std::uniform_int_distribution<int> byte(0, 255), kind(0, 2);
            const std::size_t i = at(random);
            switch (kind(random)) {
            case 0:
                line[i] = static_cast<char>(byte(random));
                break;
            case 1:
                line.erase(i, 1);
                break;
            default:
                // Duplicates byte i by inserting a copy of it at the same position.
                line.insert(i, 1, line[i]);
                break;
            }
        }
        break;
    }
    default: { // a real request cut short
        std::uniform_int_distribution<std::size_t> pick(0, templates.size() - 1);
        line = templates[pick(random)];
        // The cut ranges from 0 to the full length, so both the empty line and the whole template
        // can occur.
        std::uniform_int_distribution<std::size_t> cut(0, line.size());
        line.resize(cut(random));
        break;
    }
    }
    return line;
}

TEST(MCPServerFuzz, RandomLinesGetAReplyExactlyWhenOneIsDue)
{
    std::mt19937 random(20240611);
    CountingService service;
    MCPServer server(service, "dev");
    for (int i = 0; i < 20000; ++i) {
        const std::string line = randomLine(random);
        SCOPED_TRACE("line: " + line);
        const auto reply = server.handle(line);

        // Only spaces and tabs count as blank, and an empty line counts too because
        // find_first_not_of then returns npos; a line holding a CR is not blank.
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        // Parsing with exceptions off returns a discarded value for bad input instead of throwing.
        const Json request = Json::parse(line, nullptr, false);
        bool due = false;
        // Bad JSON and non-objects always need an error reply, while an object is answered only
        // when it has an id, even "id":null.
        if (blank)
            due = false;
        else if (request.is_discarded() || !request.is_object())
            due = true;
        else
            due = request.contains("id");
        ASSERT_EQ(reply.has_value(), due);
        if (!reply)
            continue;

        // A reply must not contain a line feed, so it fills exactly one line of the output stream.
        ASSERT_EQ(reply->find('\n'), std::string::npos);
        const Json parsed = Json::parse(*reply, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << *reply;
        EXPECT_EQ(parsed.at("jsonrpc"), "2.0");
        EXPECT_NE(parsed.contains("result"), parsed.contains("error"));
        if (request.is_discarded() || !request.is_object())
            EXPECT_EQ(parsed.at("error").at("code"), -32700);
        else
            EXPECT_EQ(parsed.at("id"), request.at("id"));
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Random values of every JSON type, a little nested, for tool arguments.
json::Json randomValue(std::mt19937& random, int depth = 0)
{
    static const std::vector<std::string> texts = { "", " ", "#FFF", "#12345", "linear", "RADIAL", "mesh", "A", "Beta",
        "~/x.png", "/tmp/n.txt", "\xC3\xA9", "conic" };
    std::uniform_int_distribution<int> kind(0, depth > 2 ? 4 : 6);
    switch (kind(random)) {
    case 0:
        return nullptr;
    case 1:
        return std::uniform_int_distribution<int>(0, 1)(random) == 1;
    case 2:
        return std::uniform_int_distribution<int>(-5, 3000)(random);
    case 3:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    case 4:
        return texts[std::uniform_int_distribution<std::size_t>(0, texts.size() - 1)(random)];
    case 5: {
        json::Json list = json::Json::array();
        for (int n = std::uniform_int_distribution<int>(0, 17)(random); n > 0; --n)
            list.push_back(randomValue(random, depth + 1));
        return list;
    }
    default: {
        static const std::vector<std::string> keys = { "x", "y", "color", "position", "size", "colors", "points" };
        json::Json object = json::Json::object();
        // Keys are drawn with replacement, so a repeated key overwrites its value and an object
        // can end up with fewer than n members.
        for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n)
            object[keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random)]]
                = randomValue(random, depth + 1);
        return object;
    }
    }
}

TEST(MCPServerFuzz, RandomToolArgumentsAlwaysGetAToolResult)
{
    static const std::vector<std::string> tools
        = { "list_backgrounds", "list_builtin_gradients", "create_gradient", "update_gradient", "render_preview",
              "import_image", "rename_background", "move_background", "delete_background" };
    static const std::vector<std::string> members
        = { "id", "name", "type", "colors", "stops", "angle", "center", "mesh", "width", "height", "position", "path" };
    std::mt19937 random(7);
    test::FakeBackgroundService service;
    GradientFill seed;
    seed.stops = { { RGBA { 1, 0, 0, 1 }, 0 }, { RGBA { 0, 0, 1, 1 }, 1 } };
    // Holds gradient "A" named "Alpha" and image "B" named "Beta", so tools meet both kinds, plus
    // random ids that match neither.
    service.library = { { { "A", "Alpha", CustomBackground::Content::gradient(seed) },
        { "B", "Beta", CustomBackground::Content::image("B.png") } } };
    MCPServer server(service, "dev");
    // The service keeps every change the tools save, so later calls run against whatever the
    // earlier ones left.
    for (int i = 0; i < 5000; ++i) {
        json::Json arguments = json::Json::object();
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n)
            arguments[members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)]]
                = randomValue(random);
        // Tools rotate in order; 5000 = 9 × 555 + 5, so the first five tools get 556 calls and the
        // rest get 555.
        const std::string tool = tools[static_cast<std::size_t>(i) % tools.size()];
        json::Json request = { { "jsonrpc", "2.0" }, { "id", i }, { "method", "tools/call" },
            { "params", { { "name", tool }, { "arguments", arguments } } } };
        SCOPED_TRACE(request.dump());
        const auto reply = server.handle(request.dump());
        // Even invalid arguments must come back as a tool result with a boolean isError and text
        // content, not as a JSON-RPC error; at throws if result is missing.
        ASSERT_TRUE(reply);
        const json::Json result = json::Json::parse(*reply).at("result");
        ASSERT_TRUE(result.at("isError").is_boolean());
        ASSERT_EQ(result.at("content").at(0).at("type"), "text");
        // Every library the tools saved must still be one the store can write.
        ASSERT_TRUE(service.library.encoded());
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
