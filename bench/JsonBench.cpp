#include "core/json/JsonWriter.h"

#include <benchmark/benchmark.h>

namespace {
namespace ZORV_UNITY_ID {

// A history-sized document: a few hundred marks written pretty with sorted keys.
void BM_WritePrettySorted(benchmark::State& state)
{
    zorv::json::OrderedJson doc = zorv::json::OrderedJson::object();
    auto& marks = doc["annotations"] = zorv::json::OrderedJson::array();
    for (int i = 0; i < state.range(0); ++i)
        marks.push_back({ { "id", "5E3A1C1B-2D6F-4D7E-9C31-8F1E0B3F7A21" }, { "x", i * 1.5 }, { "y", i * 0.25 },
            { "text", "a/b" } });
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::json::write(doc, { .pretty = true, .sortedKeys = true }));
}
BENCHMARK(BM_WritePrettySorted)->Arg(10)->Arg(500);

} // namespace ZORV_UNITY_ID
} // namespace
