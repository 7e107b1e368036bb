#include "core/image/FrameAverage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(FrameAverage, VectorFormsMatchThePlainOnes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Row {
        const char* name;
        unsigned pictures;
        std::size_t count;
        bool extremes; // every byte 0 or 255
    };
    const Row rows[] = {
        { "eight_sub_frames", 8, 4096 + 13, false },
        { "four_sub_frames", 4, 1000, false },
        { "three_pictures", 3, 77, false },
        { "one_picture", 1, 31, false },
        { "all_white_and_black", 8, 515, true },
        { "shorter_than_a_vector", 8, 5, false },
        { "most_the_counters_hold", 257, 64, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint16_t> fast(row.count, 0);
        std::vector<std::uint16_t> plain(row.count, 0);
        for (unsigned p = 0; p < row.pictures; ++p) {
            std::vector<std::uint8_t> bytes(row.count);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(row.extremes ? (byte(random) < 128 ? 0 : 255) : byte(random));
            FrameAverage::accumulate(fast.data(), bytes.data(), bytes.size());
            FrameAverage::accumulatePlain(plain.data(), bytes.data(), bytes.size());
        }
        ASSERT_EQ(fast, plain);
        std::vector<std::uint8_t> a(row.count);
        std::vector<std::uint8_t> b(row.count);
        FrameAverage::average(a.data(), fast.data(), row.count, row.pictures);
        FrameAverage::averagePlain(b.data(), plain.data(), row.count, row.pictures);
        EXPECT_EQ(a, b);
    }
}

TEST(FrameAverage, AveragesRoundHalvesUp)
{
    const std::vector<std::uint16_t> sums = { 0, 3, 4, 5, 8 * 255, 12, 11 };
    std::vector<std::uint8_t> out(sums.size());
    FrameAverage::average(out.data(), sums.data(), sums.size(), 8);
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 0, 0, 1, 1, 255, 2, 1 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
