/*
 * Parses a GIF's blocks just far enough to give tests its screen size, its NETSCAPE loop count and
 * the delay of each image, and lists a folder's files in sorted order. read marks the file valid
 * only when the walk reaches the trailer byte. An unknown block byte, or running off the end,
 * leaves valid false.
 */
#pragma once

#include "support/TestEnvironment.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorv::test {

// What an animated GIF file says about itself, read block by block.
struct GifFile {
    bool valid = false;
    int width = 0;
    int height = 0;
    int loopCount = -1; // -1 when the file doesn't loop
    std::vector<int> delays; // hundredths of a second, one per image

    static GifFile read(const std::filesystem::path& path)
    {
        const std::string bytes = readFile(path);
        GifFile gif;
        // Reads past the end give 0, so a truncated header or block yields zeros instead of
        // indexing outside the string.
        auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0; };
        if (bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0)
            return gif;
        gif.width = at(6) | at(7) << 8;
        gif.height = at(8) | at(9) << 8;
        std::size_t i = 13;
        // A global colour table follows the 13-byte header when bit 7 of the packed byte is set,
        // and its size is 3 × 2^(n+1) bytes; n = 7 gives 768.
        if (at(10) & 0x80)
            i += 3u << ((at(10) & 7) + 1);
        auto skipSubBlocks = [&] {
            while (i < bytes.size() && at(i) != 0)
                i += at(i) + 1u;
            ++i;
        };
        int pendingDelay = 0;
        while (i < bytes.size()) {
            const std::uint8_t kind = at(i);
            if (kind == 0x3B) {
                gif.valid = true;
                return gif;
            }
            if (kind == 0x21) {
                const std::uint8_t label = at(i + 1);
                if (label == 0xF9)
                    pendingDelay = at(i + 4) | at(i + 5) << 8;
                if (label == 0xFF && bytes.compare(i + 3, 11, "NETSCAPE2.0") == 0)
                    gif.loopCount = at(i + 16) | at(i + 17) << 8;
                i += 2;
                skipSubBlocks();
            } else if (kind == 0x2C) {
                const std::uint8_t packed = at(i + 9);
                i += 10;
                if (packed & 0x80)
                    i += 3u << ((packed & 7) + 1);
                ++i; // LZW code size
                skipSubBlocks();
                gif.delays.push_back(pendingDelay);
                pendingDelay = 0;
            } else {
                return gif;
            }
        }
        return gif;
    }
};

// The files in a folder, by name.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted so tests can compare them with a fixed list whatever order the
    // directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace zorv::test
