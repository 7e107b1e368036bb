// Seeded random mutations of real request lines through the agent server: the same checks as
// the libFuzzer target (scripts/fuzz.sh), over a fixed set of inputs so that every run of
// core_tests repeats them exactly.

#include "fuzz/AgentChecks.h"
#include "support/JsonFuzz.h"

#include <gtest/gtest.h>

#include <iterator>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Each seed is one complete request line that must pass every check unchanged; adjacent raw string
// literals join into a single line, so the create_gradient, update_gradient and import_image seeds
// are each still one request.
const char* const kSeeds[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
    R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_backgrounds","arguments":{}}})",
    R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"create_gradient","arguments":)"
    R"({"name":"Sunset","type":"linear","colors":["#FF6B6B","#4ECDC4"],"angle":30,"width":64,"height":64}}})",
    R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"create_gradient","arguments":)"
    R"({"name":"Glow","type":"radial","stops":[{"color":"#000","position":0},{"color":"#fff","position":1}],)"
    R"("center":{"x":0.3,"y":0.7}}}})",
    R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"update_gradient","arguments":{"id":"A",)"
    R"("type":"mesh","mesh":{"size":2,"colors":["#000","#111","#222","#333","#444","#555","#666","#777","#888"]}}}})",
    R"({"jsonrpc":"2.0","id":"s","method":"tools/call","params":{"name":"render_preview","arguments":{"id":"B"}}})",
    R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"import_image","arguments":)"
    R"({"path":"~/Downloads/frame.png","name":"Frame"}}})",
    R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"rename_background","arguments":{"id":"A","name":"New"}}})",
    R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"move_background","arguments":{"id":"B","position":0}}})",
    R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"delete_background","arguments":{"id":"Beta"}}})",
};

// checkAgentLine returns an empty optional when every check holds and a description of the failure
// otherwise, so each unmutated seed must come back empty.
TEST(AgentFuzz, SeedsAreAnsweredRequests)
{
    for (const char* seed : kSeeds) {
        // Tags any failure with the seed text so the report shows which line broke.
        SCOPED_TRACE(seed);
        EXPECT_EQ(fuzz::checkAgentLine(seed), std::nullopt);
    }
}

TEST(AgentFuzz, SeededMutationsNeitherCrashNorBreakTheProtocol)
{
    // The fixed seed makes the sequence of mutations identical on every run; the list of JSON
    // member names taken from the requests is handed to the mutator along with each seed text.
    test::JsonFuzz fuzz(20261214,
        { "jsonrpc", "id", "method", "params", "name", "arguments", "type", "colors", "stops", "angle", "center",
            "mesh", "size", "points", "position", "width", "height", "path", "color", "x", "y" });
    int failures = 0;
    // Stops after 3000 inputs or once five failures have been reported, so one fault cannot flood
    // the output with near-identical reports.
    for (int i = 0; i < 3000 && failures < 5; ++i) {
        // Input i mutates seed i modulo the seed count, cycling through all 11 seeds in order;
        // input 14 uses seed 14 % 11 = 3, the first create_gradient line.
        const std::string input = fuzz.mutateText(kSeeds[static_cast<std::size_t>(i) % std::size(kSeeds)]);
        if (const auto failure = fuzz::checkAgentLine(input)) {
            ++failures;
            // The report carries both the failure text and the exact mutated input, so the case
            // can be replayed.
            ADD_FAILURE() << *failure << "\ninput: " << input;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
