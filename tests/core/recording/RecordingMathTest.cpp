/*
 * Table-driven tests for the helpers used when a screen recording is exported: format parsing and
 * labels, even pixel sizes, the HEVC choice, bit rate, elapsed-time text, filename templates, GIF
 * frame plans and keystroke labels. Each row carries a name that SCOPED_TRACE attaches to any
 * failure, so a failing case is found without counting rows. Every call is to a free or static
 * function, and no test shares state with another.
 */
#include "core/recording/RecordingMath.h"
#include "core/recording/GIFPlan.h"
#include "core/recording/KeystrokeLabel.h"
#include "core/recording/RecordingFormat.h"
#include "core/shortcut/Shortcut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Infinity, its negation and NaN are fed to several helpers to show that the results stay bounded.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RecordingFormat, RawValuesExtensionsAndLabels)
{
    // Parsing is exact and case-sensitive. Only the lower-case raw strings map to a format, so
    // "GIF" and unknown extensions give an empty optional.
    EXPECT_EQ(fromRaw<RecordingFormat>("gif"), RecordingFormat::gif);
    EXPECT_EQ(fromRaw<RecordingFormat>("mp4"), RecordingFormat::mp4);
    EXPECT_FALSE(fromRaw<RecordingFormat>("GIF").has_value());
    EXPECT_FALSE(fromRaw<RecordingFormat>("mov").has_value());
    EXPECT_EQ(fileExtension(RecordingFormat::mp4), "mp4");
    EXPECT_EQ(fileExtension(RecordingFormat::gif), "gif");
    EXPECT_EQ(label(RecordingFormat::mp4), "MP4 video");
    EXPECT_EQ(label(RecordingFormat::gif), "Animated GIF");
    // The list holds both formats with MP4 first, so a change in its count or order fails here.
    EXPECT_EQ(std::size(kAllRecordingFormats), 2u);
    EXPECT_EQ(kAllRecordingFormats[0], RecordingFormat::mp4);
}

TEST(RecordingMath, EvenPixels)
{
    struct Row {
        const char* name;
        double length;
        double scale;
        int expected;
    };
    // The rows fit this rule: multiply length by scale, round half away from zero, drop one from
    // an odd result, and keep the value between 2 and INT_MAX − 1. For example, 500.5 × 2 = 1001,
    // which is odd and becomes 1000, while 1001.5 rounds to 1002 and is kept.
    const Row rows[] = {
        { "odd_loses_one", 1001, 1, 1000 },
        { "half_rounds_away_then_even", 1001.5, 1, 1002 },
        { "scaled_odd", 500.5, 2, 1000 },
        { "three_gives_two", 3, 1, 2 },
        { "tiny_gives_two", 0.4, 1, 2 },
        { "negative_gives_two", -50, 2, 2 },
        { "not_a_number_gives_two", std::nan(""), 1, 2 },
        { "infinite_is_capped", kInf, 1, std::numeric_limits<int>::max() - 1 },
        { "beyond_int_is_capped", 1e12, 2, std::numeric_limits<int>::max() - 1 },
        { "negative_infinity_gives_two", -kInf, 1, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingMath::evenPixels(row.length, row.scale), row.expected);
    }
}

TEST(RecordingMath, NeedsHEVC)
{
    struct Row {
        const char* name;
        int width;
        int height;
        bool expected;
    };
    // HEVC is needed when either side exceeds 4096 or the area exceeds 4096 × 2304 = 9,437,184
    // pixels. 4096 × 2305 is one row past that area, and 4000 × 4000 = 16,000,000 fails on area
    // alone.
    const Row rows[] = {
        { "uhd", 3840, 2160, false },
        { "wide_side", 4097, 100, true },
        { "tall_side", 100, 4097, true },
        { "area_at_limit", 4096, 2304, false },
        { "area_over_limit", 4096, 2305, true },
        { "large_product_does_not_overflow", 4000, 4000, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingMath::needsHEVC(row.width, row.height), row.expected);
    }
}

TEST(RecordingMath, BitRate)
{
    struct Row {
        const char* name;
        int width;
        int height;
        int fps;
        int expected;
    };
    // Each value is width × height × fps × 0.08, clamped to 2,000,000–50,000,000. Full HD at 30
    // fps gives 2,073,600 × 30 × 0.08 = 4,976,640. 640 × 480 × 30 gives 737,280, which is raised
    // to the floor, and 5K at 60 gives 70,778,880, which is cut to the cap.
    const Row rows[] = {
        { "full_hd_30", 1920, 1080, 30, 4'976'640 },
        { "uhd_60", 3840, 2160, 60, 39'813'120 },
        { "raised_to_floor", 640, 480, 30, 2'000'000 },
        { "capped", 5120, 2880, 60, 50'000'000 },
        { "product_beyond_int_is_capped", 16384, 16384, 240, 50'000'000 },
        { "negative_is_floor", -1920, 1080, 30, 2'000'000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingMath::bitRate(row.width, row.height, row.fps), row.expected);
    }
}

TEST(RecordingMath, Elapsed)
{
    struct Row {
        const char* name;
        double seconds;
        const char* expected;
    };
    // Fractions of a second are dropped, not rounded. Times under an hour read m:ss and longer
    // ones read h:mm:ss with no limit on hours, so 90061 s = 25 h 1 min 1 s.
    const Row rows[] = {
        { "zero", 0, "0:00" },
        { "fraction_dropped", 5.9, "0:05" },
        { "minutes", 754, "12:34" },
        { "just_under_an_hour", 3599.9, "59:59" },
        { "one_hour", 3600, "1:00:00" },
        { "hours_not_limited", 90061, "25:01:01" },
        { "negative", -3, "0:00" },
        { "not_a_number", std::nan(""), "0:00" },
        { "negative_infinity", -kInf, "0:00" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingMath::elapsed(row.seconds), row.expected);
    }
    // Absurd durations stay defined: some hours text, no overflow.
    EXPECT_FALSE(RecordingMath::elapsed(kInf).empty());
    EXPECT_FALSE(RecordingMath::elapsed(1e300).empty());
}

TEST(RecordingMath, FilenameTemplate)
{
    struct Row {
        const char* name;
        const char* in;
        const char* expected;
    };
    // Only a leading, exact-case "Screenshot" becomes "Recording", and the rest of the text is
    // kept, so "Screenshots" turns into "Recordings".
    const Row rows[] = {
        { "default", "Screenshot {yyyy-MM-dd} at {HH.mm.ss}", "Recording {yyyy-MM-dd} at {HH.mm.ss}" },
        { "plural", "Screenshots {HH}", "Recordings {HH}" },
        { "exact_word", "Screenshot", "Recording" },
        { "lower_case", "screenshot {HH}", "screenshot {HH}" },
        { "later_in_the_text", "My Screenshot", "My Screenshot" },
        { "empty", "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingMath::filenameTemplate(row.in), row.expected);
    }
}

TEST(GIFPlan, FramesDelaysAndSize)
{
    // 1/15 s ≈ 0.0667 is stored in hundredths as 0.07. Frames start every 0.07 s until 3 s is
    // reached, so the last is 42 × 0.07 = 2.94 and there are 43. The width comes down to 1000 and
    // the height follows the ratio: 1800 × 1000 / 2880 = 625.
    const auto plan = GIFPlan::make(3, 2880, 1800, 15, 1000);
    ASSERT_TRUE(plan.has_value());
    EXPECT_DOUBLE_EQ(plan->frameDelay, 0.07);
    ASSERT_EQ(plan->frameTimes.size(), 43u);
    EXPECT_EQ(plan->frameTimes[0], 0);
    EXPECT_DOUBLE_EQ(plan->frameTimes[1], 0.07);
    EXPECT_DOUBLE_EQ(plan->frameTimes[42], 2.94);
    EXPECT_EQ(plan->width, 1000);
    EXPECT_EQ(plan->height, 625);

    struct Row {
        const char* name;
        double fps;
        double delay;
    };
    // Delays are rounded to hundredths with 0.02 as the shortest: 1/30 ≈ 0.033 gives 0.03, while
    // 100 fps and infinite fps are raised to 0.02.
    const Row rows[] = {
        { "sixty", 60, 0.02 },
        { "hundred", 100, 0.02 },
        { "thirty", 30, 0.03 },
        { "twenty_four", 24, 0.04 },
        { "one", 1, 1 },
        { "infinite_is_the_fastest", kInf, 0.02 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = GIFPlan::make(1, 100, 100, row.fps, 1000);
        ASSERT_TRUE(p.has_value());
        EXPECT_DOUBLE_EQ(p->frameDelay, row.delay);
    }
}

TEST(GIFPlan, EdgesAndRefusals)
{
    // A duration shorter than one delay still gives a single frame at time 0.
    const auto tiny = GIFPlan::make(0.01, 640, 400, 15, 1000);
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->frameTimes, std::vector<double> { 0 });
    EXPECT_EQ(tiny->width, 640); // never enlarged
    EXPECT_EQ(tiny->height, 400);

    // Scaling 4000 × 1 down to width 1000 would give a height of 0.25, which is raised to one
    // pixel.
    const auto sliver = GIFPlan::make(1, 4000, 1, 15, 1000);
    ASSERT_TRUE(sliver.has_value());
    EXPECT_EQ(sliver->height, 1); // at least 1 pixel

    struct Row {
        const char* name;
        double duration;
        int width;
        int height;
        double fps;
    };
    // Each row must give an empty optional. An fps of 1e-300 asks for a delay of about 1e300 s,
    // beyond the 16-bit field in hundredths that a GIF frame delay uses.
    const Row rows[] = {
        { "zero_duration", 0, 100, 100, 15 },
        { "negative_duration", -1, 100, 100, 15 },
        { "zero_width", 1, 0, 100, 15 },
        { "zero_height", 1, 100, 0, 15 },
        { "zero_fps", 1, 100, 100, 0 },
        { "nan_duration", std::nan(""), 100, 100, 15 },
        { "nan_fps", 1, 100, 100, std::nan("") },
        // Unbounded plans are refused before anything is allocated.
        { "infinite_duration", kInf, 100, 100, 15 },
        { "absurd_duration", 1e300, 100, 100, 15 },
        { "delay_beyond_what_a_gif_stores", 1, 100, 100, 1e-300 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(GIFPlan::make(row.duration, row.width, row.height, row.fps, 1000).has_value());
    }
    // The longest plan still made: a day at the fastest rate.
    const auto day = GIFPlan::make(24 * 60 * 60, 10, 10, 50, 1000);
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(day->frameTimes.size(), GIFPlan::maxFrames);
}

TEST(KeystrokeLabel, Labels)
{
    constexpr std::int64_t command = Shortcut::command;
    constexpr std::int64_t shift = Shortcut::shift;
    constexpr std::int64_t option = Shortcut::option;
    constexpr std::int64_t control = Shortcut::control;
    struct Row {
        const char* name;
        std::int64_t keyCode;
        std::optional<std::string> characters;
        std::int64_t modifiers;
        std::optional<std::string> expected;
    };
    // Keys with names, such as Return, keypad Enter, Tab, Escape, F-keys, Backspace, Page Down and
    // arrows, get a label even without modifiers. Modifiers are joined as Ctrl, Alt, Shift, Super.
    // Typed characters, including Space, are labelled only when Control, Option or Command is
    // held. The characters are trimmed and upper-cased by full Unicode rules, so ß becomes SS, and
    // whitespace-only or missing characters give no label.
    const Row rows[] = {
        { "return_alone", 36, "\r", 0, "Enter" },
        { "keypad_enter", 76, "\u0003", 0, "Enter" },
        { "shift_tab", 48, "\t", shift, "Shift+Tab" },
        { "space_alone", 49, " ", 0, std::nullopt },
        { "shift_space", 49, " ", shift, std::nullopt },
        { "command_space", 49, " ", command, "Super+Space" },
        { "control_option_f5", 96, std::nullopt, control | option, "Ctrl+Alt+F5" },
        { "all_modifiers_in_order", 123, std::nullopt, command | shift | option | control,
            "Ctrl+Alt+Shift+Super+Left" },
        { "command_c", 8, "c", command, "Super+C" },
        { "plain_letter", 0, "a", 0, std::nullopt },
        { "shifted_letter", 0, "A", shift, std::nullopt },
        { "command_whitespace_only", 0, " \n\t", command, std::nullopt },
        { "command_without_characters", 0, std::nullopt, command, std::nullopt },
        { "characters_are_trimmed", 0, " x\n", option, "Alt+X" },
        { "unicode_upper_case", 0, "\u00DF", control, "Ctrl+SS" },
        { "escape_alone", 53, std::nullopt, 0, "Esc" },
        { "f12", 111, std::nullopt, 0, "F12" },
        { "backspace_alone", 51, std::nullopt, 0, "Backspace" },
        { "page_down_with_control", 121, std::nullopt, control, "Ctrl+Page Down" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeystrokeLabel::label(row.keyCode, row.characters, row.modifiers), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
