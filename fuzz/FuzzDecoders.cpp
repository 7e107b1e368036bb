// libFuzzer target for the decoders of history metadata, project files and Present-mode
// looks. Built and run by scripts/fuzz.sh.

#include "fuzz/DecoderChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto failure = zorv::fuzz::checkDecoders(bytes)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
