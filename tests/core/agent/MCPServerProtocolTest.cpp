/*
 * Drives MCPServer::handle one line at a time against a fake service whose agent gate is closed,
 * and checks the JSON-RPC layer. It covers which lines get no reply and which error codes and
 * messages come back. It also covers how the id is echoed, how initialize picks a protocol
 * version, and how deep nesting or too many values are refused. Most cases build a fresh service
 * and server, so nothing carries between them; GateIsReadAtEveryCall and the size test reuse one
 * server on purpose. Replies are compared as parsed JSON values, except where a test checks exact
 * text such as the echoed id or slash escaping.
 */
#include "FakeBackgroundService.h"
#include "core/agent/MCPServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using json::Json;

// Sets allowed to false in its constructor, so any tools/call stops at the gate; the tests expect
// gateReads to rise by one for each tools/call and to stay at zero for every other line.
class GateOnlyService : public test::FakeBackgroundService {
public:
    GateOnlyService() { allowed = false; }
};

// One row of the table: a label for SCOPED_TRACE, the raw input line, and the expected reply, or
// nullopt where the server must stay silent.
struct ProtocolCase {
    std::string name;
    std::string line;
    std::optional<std::string> reply; // expected reply as JSON text, compared as values
};

// Lines with no id get no reply, and neither do blank lines. Anything that isn't a single JSON
// object gets -32700 with a null id, since no id can be read from it. An object with an id but no
// string method gets -32600, an unknown method gets -32601, and tools/call without a string name
// gets -32602.
TEST(MCPServerProtocol, RepliesOnlyWhereTheProtocolWantsOne)
{
    // Both NUL cases are built with an explicit length, because a literal would stop at the NUL;
    // bytes after a complete object must still turn the line into a parse error.
    const std::vector<ProtocolCase> cases = {
        { "empty_line", "", std::nullopt },
        { "spaces_and_tabs", " \t  \t", std::nullopt },
        { "array_top_level", "[1,2]",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "number_top_level", "42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "string_top_level", "\"ping\"",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "unterminated_object", "{",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "not_json", "hello there", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "two_objects_on_one_line", R"({"id":1,"method":"ping"}{"id":2,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "nul_and_garbage_after_the_object", std::string(R"({"id":1,"method":"ping"})") + std::string("\0garbage", 8),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "nul_right_after_the_object", std::string(R"({"id":1,"method":"ping"})") + std::string(1, '\0'),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "initialized_notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt },
        { "unknown_notification", R"({"jsonrpc":"2.0","method":"frobnicate","params":{}})", std::nullopt },
        { "notification_of_known_method", R"({"method":"tools/list"})", std::nullopt },
        { "no_method_no_id", R"({"jsonrpc":"2.0"})", std::nullopt },
        { "only_an_id", R"({"id":7})",
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid request"}})" },
        { "numeric_method", R"({"id":7,"method":3})",
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid request"}})" },
        { "null_id_without_method", R"({"id":null})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})" },
        { "unknown_method", R"({"jsonrpc":"2.0","id":"a","method":"foo"})",
            R"({"jsonrpc":"2.0","id":"a","error":{"code":-32601,"message":"Method not found: foo"}})" },
        { "ping_with_null_id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"result":{}})" },
        { "ping_ignores_jsonrpc_member", R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":3,"result":{}})" },
        { "method_is_case_sensitive", R"({"id":1,"method":"Ping"})",
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: Ping"}})" },
        { "tools_call_without_params", R"({"id":1,"method":"tools/call"})",
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"tools/call needs a tool name"}})" },
        { "tools_call_numeric_name", R"({"id":1,"method":"tools/call","params":{"name":5}})",
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"tools/call needs a tool name"}})" },
        { "tools_call_params_array", R"({"id":1,"method":"tools/call","params":["list_backgrounds"]})",
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"tools/call needs a tool name"}})" },
        { "leading_and_trailing_blanks", " \t{\"id\":9,\"method\":\"ping\"}\t ",
            R"({"jsonrpc":"2.0","id":9,"result":{}})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GateOnlyService service;
        MCPServer server(service, "dev");
        const auto reply = server.handle(c.line);
        // Presence is asserted first, so a missing reply never reaches the dereference below; the
        // message shows the unexpected reply if one came.
        ASSERT_EQ(reply.has_value(), c.reply.has_value()) << reply.value_or("(none)");
        if (reply) {
            // Parsed values are compared, so member order and spacing in the reply don't matter
            // here.
            EXPECT_EQ(Json::parse(*reply), Json::parse(*c.reply)) << *reply;
            // The reply must hold no newline, so it takes exactly one line of output.
            EXPECT_EQ(reply->find('\n'), std::string::npos);
        }
        // None of these lines is a tools/call, so the gate must not be read.
        EXPECT_EQ(service.gateReads, 0);
    }
}

// Pings with each kind of JSON id, including booleans, arrays and objects; the echoed id must be
// equal in value and also of the same JSON type, so an integer can't come back as a string or a
// float.
TEST(MCPServerProtocol, EchoesTheIdWithItsJsonTypeKept)
{
    const std::vector<std::pair<std::string, std::string>> ids = {
        { "integer", "7" },
        { "negative", "-12" },
        { "zero", "0" },
        { "large_integer", "9007199254740993" },
        { "unsigned_max", "18446744073709551615" },
        { "decimal", "1.5" },
        { "exponent", "2.5e-3" },
        { "text", "\"req-1\"" },
        { "empty_text", "\"\"" },
        { "unicode_text", "\"\u00E9\u2603\"" },
        { "slash_text", "\"a/b\"" },
        { "null", "null" },
        { "true", "true" },
        { "false", "false" },
        { "array", "[1,\"x\",null]" },
        { "object", "{\"k\":[1,2]}" },
    };
    for (const auto& [name, id] : ids) {
        SCOPED_TRACE(name);
        GateOnlyService service;
        MCPServer server(service, "dev");
        // The id text is spliced in verbatim, so each entry in the table must itself be valid
        // JSON.
        const auto reply = server.handle("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"ping\"}");
        ASSERT_TRUE(reply);
        const Json parsed = Json::parse(*reply);
        EXPECT_EQ(parsed.at("id"), Json::parse(id));
        EXPECT_EQ(parsed.at("id").type(), Json::parse(id).type());
    }
}

// Reading a number and writing it back may change its text; an agent that matches replies by
// the id's text must get back exactly what it sent.
TEST(MCPServerProtocol, EchoesANumericIdExactlyAsWritten)
{
    // Each entry is valid JSON whose text would not survive being read into a native number and
    // printed again, for example 1.50 against 1.5 or 1E2 against 100.
    const std::vector<std::pair<std::string, std::string>> ids = {
        { "beyond_64_bits", "18446744073709551616" },
        { "far_beyond_64_bits", "123456789012345678901234567890" },
        { "below_the_smallest_int64", "-9223372036854775809" },
        { "exponent_capital", "1E2" },
        { "fraction_with_zero", "1.50" },
        { "exponent_of_a_fraction", "0.1e1" },
        { "many_digits", "3.14159265358979323846264338327950288" },
    };
    for (const auto& [name, id] : ids) {
        SCOPED_TRACE(name);
        GateOnlyService service;
        MCPServer server(service, "dev");
        // Both a success and a -32601 error must carry the id verbatim, so the error path is held
        // to the same rule as the success path.
        for (const std::string method : { "ping", "nope" }) {
            const auto reply = server.handle("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"" + method + "\"}");
            ASSERT_TRUE(reply);
            // The raw reply is searched for the member text followed by a comma, which matches
            // only if the id is written exactly as sent.
            EXPECT_NE(reply->find("\"id\":" + id + ","), std::string::npos) << *reply;
            // Splicing the raw id must still leave the reply valid JSON.
            EXPECT_TRUE(json::parse(*reply)) << *reply;
        }
    }
    // Only the top-level id is echoed: a nested "id" or a later one changes nothing.
    GateOnlyService service;
    MCPServer server(service, "dev");
    // Decoy ids sit inside params and inside x, and the top-level one is 1E1, whose text differs
    // from how 10 would print.
    const auto reply = server.handle(R"({"params":{"id":2E0},"id":1E1,"method":"ping","x":[{"id":3.0}]})");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("\"id\":1E1,"), std::string::npos) << *reply;
}

// initialize echoes a supported requested version. It answers with the newest supported one when
// the version is unknown or isn't a string, when params is an array, or when params is absent.
TEST(MCPServerProtocol, InitializeNegotiatesTheProtocolVersion)
{
    struct VersionCase {
        std::string name;
        std::string params;
        std::string expected;
    };
    const std::vector<VersionCase> cases = {
        { "newest", R"({"protocolVersion":"2025-06-18"})", "2025-06-18" },
        { "middle", R"({"protocolVersion":"2025-03-26"})", "2025-03-26" },
        { "oldest", R"({"protocolVersion":"2024-11-05"})", "2024-11-05" },
        { "unsupported_date", R"({"protocolVersion":"2030-01-01"})", "2025-06-18" },
        { "numeric_version", R"({"protocolVersion":20241105})", "2025-06-18" },
        { "params_array", R"(["2024-11-05"])", "2025-06-18" },
        { "no_params", "", "2025-06-18" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GateOnlyService service;
        // The version given here must come back as serverInfo.version.
        MCPServer server(service, "1.2.3");
        std::string line = R"({"jsonrpc":"2.0","id":1,"method":"initialize")";
        // An empty params string means the member is left out entirely.
        if (!c.params.empty())
            line += ",\"params\":" + c.params;
        line += "}";
        const auto reply = server.handle(line);
        ASSERT_TRUE(reply);
        const Json result = Json::parse(*reply).at("result");
        // Exactly four members are expected, so any extra member in the result fails the test.
        EXPECT_EQ(result.size(), 4u);
        EXPECT_EQ(result.at("protocolVersion"), c.expected);
        EXPECT_EQ(result.at("capabilities"), Json::parse(R"({"tools":{}})"));
        EXPECT_EQ(result.at("serverInfo"),
            Json::parse(R"({"name":"zorvik","title":"Zorvik backgrounds","version":"1.2.3"})"));
        EXPECT_EQ(result.at("instructions"), MCPServer::kInstructions);
    }
}

// Checks the kInstructions text: it names no other desktop platform, it opens with a fixed
// sentence, and it writes the point sizes with a multiplication sign.
TEST(MCPServerProtocol, InstructionsSpeakOfThisPlatform)
{
    const std::string instructions = MCPServer::kInstructions;
    EXPECT_EQ(instructions.find("macOS"), std::string::npos);
    // rfind starting at position 0 can only match at 0, so this is a starts-with check.
    EXPECT_EQ(instructions.rfind("Zorvik is a Linux screenshot and recording app. ", 0), 0u);
    EXPECT_NE(instructions.find("(size 2 = 3\u00D73 points, size 3 = 4\u00D74 points)"), std::string::npos);
}

// Compares the exact text: no spaces, members in jsonrpc, id, error order, and '/' left unescaped
// in both the id and the message.
TEST(MCPServerProtocol, RepliesAreCompactWithPlainSlashes)
{
    GateOnlyService service;
    MCPServer server(service, "dev");
    const auto reply = server.handle(R"({"id":"a/b","method":"no/such/method"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(
        *reply, R"({"jsonrpc":"2.0","id":"a/b","error":{"code":-32601,"message":"Method not found: no/such/method"}})");
}

// With the gate closed, a tools/call gets a successful JSON-RPC result flagged isError with the
// fixed refusal text. This holds whether or not the tool exists or its arguments make sense, and
// the gate is read once per call.
TEST(MCPServerProtocol, ToolCallsAreRefusedWhileAgentsAreNotAllowed)
{
    const std::vector<std::pair<std::string, std::string>> calls = {
        { "real_tool", R"({"name":"list_backgrounds"})" },
        { "no_such_tool", R"({"name":"make_coffee"})" },
        { "arguments_array", R"({"name":"delete_background","arguments":[1]})" },
    };
    for (const auto& [name, params] : calls) {
        SCOPED_TRACE(name);
        GateOnlyService service;
        MCPServer server(service, "dev");
        const auto reply = server.handle(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":)" + params + "}");
        ASSERT_TRUE(reply);
        const Json result = Json::parse(*reply).at("result");
        // The refusal is a result with isError true, not a JSON-RPC error object.
        EXPECT_EQ(result,
            Json({ { "content", Json::array({ { { "type", "text" }, { "text", MCPServer::kNotAllowedText } } }) },
                { "isError", true } }));
        EXPECT_EQ(service.gateReads, 1);
    }
}

// One server handles three calls while allowed flips between them, so the gate can't be cached.
// When open, the call reaches tool lookup and make_coffee is reported as unknown.
TEST(MCPServerProtocol, GateIsReadAtEveryCall)
{
    GateOnlyService service;
    MCPServer server(service, "dev");
    const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"make_coffee"}})";
    EXPECT_EQ(
        Json::parse(*server.handle(call)).at("result").at("content").at(0).at("text"), MCPServer::kNotAllowedText);
    service.allowed = true;
    EXPECT_EQ(
        Json::parse(*server.handle(call)).at("result").at("content").at(0).at("text"), "Unknown tool: make_coffee");
    service.allowed = false;
    EXPECT_EQ(
        Json::parse(*server.handle(call)).at("result").at("content").at(0).at("text"), MCPServer::kNotAllowedText);
    // One read per call, three calls.
    EXPECT_EQ(service.gateReads, 3);
}

// tools/list returns the nine tools in this order. Each has exactly five members, an object input
// schema with a required array, and three annotations with openWorldHint false.
TEST(MCPServerProtocol, ToolsListHasTheNineToolsInOrder)
{
    GateOnlyService service;
    MCPServer server(service, "dev");
    const auto reply = server.handle(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
    ASSERT_TRUE(reply);
    const Json tools = Json::parse(*reply).at("result").at("tools");
    const std::vector<std::string> names
        = { "list_backgrounds", "list_builtin_gradients", "create_gradient", "update_gradient", "render_preview",
              "import_image", "rename_background", "move_background", "delete_background" };
    // Asserted so that indexing tools[i] below stays in range.
    ASSERT_EQ(tools.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(tools[i].at("name"), names[i]);
        EXPECT_EQ(tools[i].size(), 5u);
        EXPECT_EQ(tools[i].at("inputSchema").at("type"), "object");
        EXPECT_TRUE(tools[i].at("inputSchema").at("required").is_array());
        EXPECT_EQ(tools[i].at("annotations").size(), 3u);
        EXPECT_EQ(tools[i].at("annotations").at("openWorldHint"), false);
    }
}

// The id is 200000 nested arrays; the server must answer with a parse error rather than overflow.
TEST(MCPServerProtocol, RefusesAbsurdNestingInsteadOfOverflowing)
{
    GateOnlyService service;
    MCPServer server(service, "dev");
    const std::string deepID = std::string(200000, '[') + std::string(200000, ']');
    const auto reply = server.handle("{\"id\":" + deepID + ",\"method\":\"ping\"}");
    ASSERT_TRUE(reply);
    EXPECT_EQ(Json::parse(*reply).at("error").at("code"), -32700);

    // Brackets inside strings don't count.
    const auto quoted = server.handle("{\"id\":\"" + std::string(2000, '[') + "\",\"method\":\"ping\"}");
    ASSERT_TRUE(quoted);
    // Two thousand brackets inside a string are an ordinary text id, so ping succeeds.
    EXPECT_TRUE(Json::parse(*quoted).contains("result"));
}

// Puts about 300000 values under params.x. Many empty objects or many numbers give -32600 with a
// message starting "Request too large", while one string full of commas still gets a result.
TEST(MCPServerProtocol, RefusesRequestsOfTooManyValuesUnbuilt)
{
    GateOnlyService service;
    MCPServer server(service, "dev");
    struct Row {
        const char* name;
        std::string items;
        std::optional<int> errorCode;
    };
    std::string objects = "{}";
    std::string numbers = "0";
    // Starts at 1 because the first item is already in place, which gives 300000 items in all.
    for (std::size_t i = 1; i < 300'000; ++i) {
        objects += ",{}";
        numbers += ",0";
    }
    const Row rows[] = {
        { "many_objects", objects, -32600 },
        { "many_numbers", numbers, -32600 },
        { "commas_in_strings_dont_count", "\"" + std::string(300'000, ',') + "\"", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto reply
            = server.handle(R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{"x":[)" + row.items + "]}}");
        ASSERT_TRUE(reply);
        const Json answer = Json::parse(*reply);
        if (row.errorCode) {
            EXPECT_EQ(answer.at("error").at("code"), *row.errorCode) << *reply;
            EXPECT_TRUE(answer.at("error").at("message").get<std::string>().starts_with("Request too large"));
        } else {
            EXPECT_TRUE(answer.contains("result")) << *reply;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
