/*
 * Tests PointerShape's conversion of premultiplied ARGB words into RGBA pixel bytes, its block
 * enlargement and its fingerprints of pointer images. Also tests KeystrokeLabel's choice of which
 * key presses get a label.
 */
#include "core/recording/PointerShape.h"
#include "core/recording/KeystrokeLabel.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(PointerShape, UnpremultipliesTheServersWords)
{
    struct Row {
        const char* name;
        std::uint32_t word;
        std::array<std::uint8_t, 4> rgba;
    };
    // Each colour is divided by alpha and scaled to 255. In 0x80808080, red 0x80 over alpha 0x80
    // gives 255. In 0x10FF0000, red 0xFF over alpha 0x10 would pass 255, so it is clamped. Alpha 0
    // gives all zeros.
    const Row rows[] = {
        { "opaque", 0xFF102030, { 0x10, 0x20, 0x30, 0xFF } },
        { "transparent_is_zero", 0x00000000, { 0, 0, 0, 0 } },
        { "half_white", 0x80808080, { 255, 255, 255, 0x80 } },
        { "half_dark_red", 0x80400000, { 0x80, 0, 0, 0x80 } },
        { "overbright_is_clamped", 0x10FF0000, { 255, 0, 0, 0x10 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint32_t words[] = { row.word };
        const RgbaImage image = PointerShape::fromPremultipliedArgb(1, 1, words);
        ASSERT_EQ(image.pixels.size(), 4u);
        EXPECT_EQ((std::array<std::uint8_t, 4> { image.pixels[0], image.pixels[1], image.pixels[2], image.pixels[3] }),
            row.rgba);
    }
}

TEST(PointerShape, RefusesShortOrEmptyPictures)
{
    // Three words cannot fill a 2 by 2 picture. A zero width, an empty source or an enlargement by
    // 0 also give an empty image.
    const std::uint32_t three[] = { 0xFF000000, 0xFF000000, 0xFF000000 };
    EXPECT_TRUE(PointerShape::fromPremultipliedArgb(2, 2, three).isEmpty());
    EXPECT_TRUE(PointerShape::fromPremultipliedArgb(0, 3, three).isEmpty());
    EXPECT_TRUE(PointerShape::enlarged(RgbaImage {}, 4).isEmpty());
    EXPECT_TRUE(PointerShape::enlarged(RgbaImage::blank(2, 2), 0).isEmpty());
}

TEST(PointerShape, EnlargesEachPixelIntoABlock)
{
    const std::uint32_t words[] = { 0xFFFF0000, 0xFF0000FF };
    // Each source pixel becomes a 4 by 4 block, so 2 by 1 becomes 8 by 4 and the second pixel's
    // block starts at byte 4 * 4 of each row.
    const RgbaImage image = PointerShape::enlarged(PointerShape::fromPremultipliedArgb(2, 1, words), 4);
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 4);
    EXPECT_EQ(image.row(3)[3 * 4], 255); // still the red pixel
    EXPECT_EQ(image.row(0)[4 * 4 + 2], 255); // the blue one starts at x 4
    EXPECT_EQ(image.row(0)[4 * 4], 0);
}

TEST(PointerShape, FingerprintsDifferInPictureOrHotSpot)
{
    // The fingerprint ignores the name but changes with the hot spot, with any pixel byte, and
    // with the dimensions even when the bytes match.
    PointerImage a;
    a.image = RgbaImage::blank(2, 2);
    PointerImage b = a;
    b.name = "another name, same look";
    EXPECT_EQ(PointerShape::fingerprint(a), PointerShape::fingerprint(b));
    b.hotspotX = 1;
    EXPECT_NE(PointerShape::fingerprint(a), PointerShape::fingerprint(b));
    PointerImage c = a;
    // Byte 5 is the second channel of the second pixel.
    c.image.pixels[5] = 1;
    EXPECT_NE(PointerShape::fingerprint(a), PointerShape::fingerprint(c));
    PointerImage d;
    d.image = RgbaImage::blank(1, 4); // same bytes, other size
    EXPECT_NE(PointerShape::fingerprint(a), PointerShape::fingerprint(d));
}

TEST(KeystrokeLabelForKeysym, ShowsShortcutsNotTyping)
{
    constexpr std::uint16_t shift = 1, control = 4, alt = 8, super = 64;
    struct Row {
        const char* name;
        std::uint32_t keysym;
        std::uint16_t xState;
        std::optional<std::string> expected;
    };
    // Only shortcuts get a label: a letter, digit or space needs a modifier other than shift,
    // while Esc, Enter and F5 are labelled alone. Letters show in upper case with the modifiers in
    // front, as in Ctrl+Shift+K. A keysym with no known name gives nothing even with Ctrl held,
    // and lock bits 2 and 16 count as no modifier.
    const Row rows[] = {
        { "plain_letter", 'k', 0, std::nullopt },
        { "shifted_letter", 'k', shift, std::nullopt },
        { "control_shift_k", 'k', control | shift, "Ctrl+Shift+K" },
        { "super_c", 'c', super, "Super+C" },
        { "alt_digit", '5', alt, "Alt+5" },
        { "plain_space", ' ', 0, std::nullopt },
        { "control_space", ' ', control, "Ctrl+Space" },
        { "escape_alone", 0xFF1B, 0, "Esc" },
        { "return_alone", 0xFF0D, 0, "Enter" },
        { "f5", 0xFFC2, 0, "F5" },
        { "unknown_keysym", 0x1000000, control, std::nullopt },
        { "lock_bits_ignored", 'k', 2 | 16, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeystrokeLabel::labelForKeysym(row.keysym, row.xState), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
