/*
 * Tests encodeHeic, which takes RGBA rows with a stride, a size and a quality and returns the
 * file's bytes. It checks that ImageMagick's identify reads the right size, that an alpha plane is
 * written only for images that are not opaque, that lower quality gives smaller output, and that
 * impossible input gives an empty result. gradient builds tightly packed RGBA input.
 */
#include "platform/engines/HeifEncoder.h"

#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Red rises across x and green down y; for width 256, x × 255 / 256 runs from 0 to 254.
std::vector<std::uint8_t> gradient(int width, int height, std::uint8_t alpha)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = 90;
            p[3] = alpha;
        }
    return rgba;
}

// The size ImageMagick reads from the file, "<width>x<height>".
std::string identify(const std::vector<std::uint8_t>& bytes)
{
    // identify reads a path, so the bytes go to a temporary file.
    test::TempDir folder;
    const std::filesystem::path file = folder / "image.heic";
    test::writeFile(file, std::string(bytes.begin(), bytes.end()));
    QProcess process;
    process.start("identify", { "-format", "%wx%h", QString::fromStdString(file.string()) });
    // On a timeout or failure the error text is returned in place of the size, so the comparison
    // shows it.
    if (!process.waitForFinished(test::kPatience) || process.exitCode() != 0)
        return "identify failed: " + process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed().toStdString();
}

TEST(HeifEncoder, WritesFilesThatAStandardReaderOpens)
{
    ASSERT_TRUE(heicEncodingAvailable());
    struct Row {
        const char* name;
        int width, height;
        std::uint8_t alpha;
        std::string expected;
    };
    const Row rows[] = {
        { "opaque", 64, 48, 255, "64x48" },
        { "odd_sides", 33, 17, 255, "33x17" },
        { "transparent_keeps_alpha", 40, 30, 128, "40x30" },
    };
    // The auxiliary image type that holds an alpha plane.
    const std::string alphaAuxiliary = "urn:mpeg:hevc:2015:auxid:1";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> rgba = gradient(row.width, row.height, row.alpha);
        // The row stride is width × 4 because gradient packs rows with no padding.
        const std::vector<std::uint8_t> heic
            = encodeHeic(rgba.data(), static_cast<std::size_t>(row.width) * 4, row.width, row.height, 0.9);
        ASSERT_GT(heic.size(), 12u);
        // The first box's four-byte size is skipped, and the type and brand after it are compared.
        EXPECT_EQ(std::string(heic.begin() + 4, heic.begin() + 12), "ftypheic");
        EXPECT_EQ(identify(heic), row.expected);
        // Looks for the URN anywhere in the raw bytes, and expects it only when alpha is below
        // 255.
        const bool hasAlpha = std::string(heic.begin(), heic.end()).find(alphaAuxiliary) != std::string::npos;
        EXPECT_EQ(hasAlpha, row.alpha != 255);
    }
}

TEST(HeifEncoder, LowerQualityGivesSmallerFiles)
{
    const std::vector<std::uint8_t> rgba = gradient(256, 256, 255);
    // 1024 is the stride of a 256 pixel RGBA row.
    const auto low = encodeHeic(rgba.data(), 1024, 256, 256, 0.1);
    const auto high = encodeHeic(rgba.data(), 1024, 256, 256, 1.0);
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    EXPECT_LT(low.size(), high.size());
}

TEST(HeifEncoder, RefusesImpossibleInput)
{
    // 64 bytes are exactly one 4 × 4 RGBA image.
    const std::vector<std::uint8_t> rgba(64, 255);
    EXPECT_TRUE(encodeHeic(nullptr, 16, 4, 4, 0.9).empty());
    EXPECT_TRUE(encodeHeic(rgba.data(), 16, 0, 4, 0.9).empty());
    // Refused are null pixels, a zero width, and a stride of 8 below the 16 bytes of a 4 pixel
    // row.
    EXPECT_TRUE(encodeHeic(rgba.data(), 8, 4, 4, 0.9).empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
