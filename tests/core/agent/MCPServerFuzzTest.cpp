#include "FakeBackgroundService.h"
#include "core/agent/MCPServer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {

using json::Json;

class CountingService : public test::FakeBackgroundService {
public:
    CountingService() { allowed = false; }
};

// Lines built from pieces of real requests, shuffled and cut, so that most are almost JSON.
std::string randomLine(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {
        "{", "}", "[", "]", ",", ":", "\"", "\"id\"", "\"method\"", "\"params\"", "\"jsonrpc\"", "\"2.0\"",
        "\"ping\"", "\"initialize\"", "\"tools/list\"", "\"tools/call\"", "\"name\"", "\"arguments\"",
        "\"list_backgrounds\"", "\"protocolVersion\"", "\"2024-11-05\"", "1", "-7", "3.25", "1e3", "null", "true",
        "false", " ", "\t", "\r", "\\", "\\u00e9", "\xC3\xA9", "\xFF", std::string("\0", 1), "/", "\"a/b\""};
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
        for (int e = edits(random); e > 0 && !line.empty(); --e) {
            std::uniform_int_distribution<std::size_t> at(0, line.size() - 1);
            std::uniform_int_distribution<int> byte(0, 255), kind(0, 2);
            const std::size_t i = at(random);
            switch (kind(random)) {
            case 0: line[i] = static_cast<char>(byte(random)); break;
            case 1: line.erase(i, 1); break;
            default: line.insert(i, 1, line[i]); break;
            }
        }
        break;
    }
    default: { // a real request cut short
        std::uniform_int_distribution<std::size_t> pick(0, templates.size() - 1);
        line = templates[pick(random)];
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

        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        const Json request = Json::parse(line, nullptr, false);
        bool due = false;
        if (blank)
            due = false;
        else if (request.is_discarded() || !request.is_object())
            due = true;
        else
            due = request.contains("id");
        ASSERT_EQ(reply.has_value(), due);
        if (!reply)
            continue;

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

} // namespace
} // namespace zorv
