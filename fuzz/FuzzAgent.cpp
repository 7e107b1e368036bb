// libFuzzer target for the agent server's request lines, over an in-memory background
// service. Built and run by scripts/fuzz.sh.

#include "fuzz/AgentChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto failure = zorv::fuzz::checkAgentLine(bytes)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
