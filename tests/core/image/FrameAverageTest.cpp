/*
 * Checks that the vector forms of FrameAverage's routines give exactly the plain forms' results.
 * Accumulate adds a picture's bytes into 16-bit sums, and average divides those sums by the
 * picture count, rounding halves up. averageGathered averages 32-bit pixels sampled from one row
 * per picture at listed columns. Fixed seeds make the random inputs repeatable.
 */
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
    // 4096 + 13 leaves a remainder after any power-of-two block, and 5 is shorter than one block.
    // 257 pictures of 255 sum to 65535, the most a 16-bit counter holds.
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
        // Both sums start at zero and receive the same picture each round.
        std::vector<std::uint16_t> fast(row.count, 0);
        std::vector<std::uint16_t> plain(row.count, 0);
        for (unsigned p = 0; p < row.pictures; ++p) {
            std::vector<std::uint8_t> bytes(row.count);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(row.extremes ? (byte(random) < 128 ? 0 : 255) : byte(random));
            FrameAverage::accumulate(fast.data(), bytes.data(), bytes.size());
            FrameAverage::accumulatePlain(plain.data(), bytes.data(), bytes.size());
        }
        // ASSERT stops the row on unequal sums, so the averages are only compared from equal
        // input.
        ASSERT_EQ(fast, plain);
        std::vector<std::uint8_t> a(row.count);
        std::vector<std::uint8_t> b(row.count);
        FrameAverage::average(a.data(), fast.data(), row.count, row.pictures);
        FrameAverage::averagePlain(b.data(), plain.data(), row.count, row.pictures);
        EXPECT_EQ(a, b);
    }
}

// Sampling several views of one image and averaging them in one pass matches the plain form,
// with the views' columns in any order and counts that leave a pixel over.
TEST(FrameAverage, GatheredAverageOfSampledViewsMatchesThePlainOne)
{
    std::mt19937 random(11);
    const int side = 97;
    // 97 × 97 random packed pixels; rows and columns are picked from it per picture.
    std::vector<std::uint32_t> image(static_cast<std::size_t>(side * side));
    for (auto& pixel : image)
        pixel = static_cast<std::uint32_t>(random());
    const unsigned counts[] = { 8, 4, 3, 1, 257 };
    for (const unsigned pictures : counts)
        for (const std::size_t count :
            { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 6 }, std::size_t { 63 } }) {
            SCOPED_TRACE(testing::Message() << pictures << " pictures, " << count << " pixels");
            std::vector<const std::uint32_t*> rows(pictures);
            std::vector<std::vector<std::uint32_t>> columns(pictures, std::vector<std::uint32_t>(count));
            std::vector<const std::uint32_t*> columnStarts(pictures);
            for (unsigned p = 0; p < pictures; ++p) {
                // Each picture reads one random row at its own random column list, so views repeat
                // and reorder columns freely.
                rows[p] = image.data() + static_cast<std::size_t>(random() % side) * side;
                for (auto& column : columns[p])
                    column = static_cast<std::uint32_t>(random() % side);
                // These pointers stay valid because columns is not resized afterwards.
                columnStarts[p] = columns[p].data();
            }
            std::vector<std::uint32_t> fast(count);
            std::vector<std::uint32_t> plain(count);
            FrameAverage::averageGathered(fast.data(), rows.data(), columnStarts.data(), count, pictures);
            FrameAverage::averageGatheredPlain(plain.data(), rows.data(), columnStarts.data(), count, pictures);
            EXPECT_EQ(fast, plain);
        }
    // Rounding halves up, channel by channel, as average() does.
    const std::uint32_t a[] = { 0x00ff0300 };
    const std::uint32_t b[] = { 0x01ff0400 };
    const std::uint32_t* rows[] = { a, a, a, a, b, b, b, b };
    const std::uint32_t zero[] = { 0 };
    const std::uint32_t* columns[] = { zero, zero, zero, zero, zero, zero, zero, zero };
    std::uint32_t out[1] = {};
    // Four pictures read a, four read b, all at column 0. Byte by byte, (0 + 1) / 2 = 0.5 rounds
    // to 1, 0xff stays, and (3 + 4) / 2 = 3.5 rounds to 4, giving 0x01ff0400.
    FrameAverage::averageGathered(out, rows, columns, 1, 8);
    EXPECT_EQ(out[0], 0x01ff0400u);
}

// Divided by 8: 3 gives 0.375 → 0, 4 gives 0.5 → 1, 12 gives 1.5 → 2, 11 gives 1.375 → 1, and 8 ×
// 255 gives 255.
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
