// Converts a video into an animated GIF the way the application does, for timing from outside
// against other converters (scripts/bench-gif.sh).
//   zorv-gif VIDEO GIF
#include "platform/recording/GIFExporter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorv-gif VIDEO GIF\n");
        return 2;
    }
    if (const auto failed = zorv::GIFExporter::exportVideo(argv[1], argv[2])) {
        std::fprintf(stderr, "zorv-gif: %s\n", failed->description().c_str());
        return 1;
    }
    return 0;
}
