/*
 * Checks WindowPickerModel, which turns screen windows into pickable items for one screen and
 * tracks the one under the pointer. items converts pixel frames to points relative to the screen,
 * and can also measure the client area. A model built from those items answers itemAt and
 * updateHover. label and pillFrame give the caption text and where it sits on the highlighted
 * window.
 */
#include "core/capture/WindowPickerModel.h"
#include "support/ScreenWindows.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Every window gets the application name "Notes", so only ids and frames vary.
ScreenWindow window(std::uint32_t id, PixelRect frame)
{
    return test::screenWindow(id, frame, "Notes");
}

TEST(WindowPickerModel, ItemsAreTheWindowsOnTheCoveredScreenInViewPoints)
{
    // Window 4 starts exactly at x 1920, so it belongs to the second screen only, while window 3
    // overlaps both and appears on each.
    const std::vector<ScreenWindow> windows = {
        window(1, { 2000, 100, 400, 300 }), // on the second screen
        window(2, { 100, 200, 400, 300 }), // on the first
        window(3, { 1800, 500, 400, 300 }), // straddling both
        window(4, { 1920, 0, 100, 100 }), // touching the first screen's right edge only
    };
    struct Row {
        const char* name;
        PixelRect screen;
        double scale;
        std::vector<WindowPickerModel::Item> expected;
    };
    // Item rects are (frame − screen origin) / scale. Window 1 on the second screen sits at 2000 −
    // 1920 = 80 at 1x and 40 at 2x, and window 3 goes to −120 there although part of it lies off
    // that screen. Items keep the input order.
    const Row rows[] = {
        { "first_screen_at_1x", { 0, 0, 1920, 1080 }, 1,
            { { 2, "Notes", { 100, 200, 400, 300 } }, { 3, "Notes", { 1800, 500, 400, 300 } } } },
        { "second_screen_at_1x", { 1920, 0, 2560, 1440 }, 1,
            { { 1, "Notes", { 80, 100, 400, 300 } }, { 3, "Notes", { -120, 500, 400, 300 } },
                { 4, "Notes", { 0, 0, 100, 100 } } } },
        { "second_screen_at_2x", { 1920, 0, 2560, 1440 }, 2,
            { { 1, "Notes", { 40, 50, 200, 150 } }, { 3, "Notes", { -60, 250, 200, 150 } },
                { 4, "Notes", { 0, 0, 50, 50 } } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowPickerModel::items(windows, row.screen, row.scale), row.expected);
    }
}

TEST(WindowPickerModel, ARecordingsItemsShowTheClientAreaButArePickedByTheirFrame)
{
    ScreenWindow framed = window(1, { 100, 100, 366, 159 });
    framed.content = { 101, 124, 364, 134 };
    ScreenWindow unknown = window(2, { 600, 100, 200, 100 }); // no client area reported
    ScreenWindow bare = window(3, { 900, 100, 200, 100 }); // undecorated: the client is the frame
    bare.content = bare.frame;
    const std::vector<ScreenWindow> windows = { framed, unknown, bare };
    struct Row {
        const char* name;
        WindowPickerModel::Measure measure;
        double scale;
        std::vector<std::optional<Rect>> measured;
    };
    // In content mode measured is set for window 1 only: window 2 reports no client area and
    // window 3's equals its frame. It is scaled like the frame, 101 / 2 = 50.5. rect always stays
    // the frame, and shown() prefers measured.
    const Row rows[] = {
        { "still", WindowPickerModel::Measure::frame, 1, { std::nullopt, std::nullopt, std::nullopt } },
        { "recording", WindowPickerModel::Measure::content, 1,
            { Rect { 101, 124, 364, 134 }, std::nullopt, std::nullopt } },
        { "recording_at_2x", WindowPickerModel::Measure::content, 2,
            { Rect { 50.5, 62, 182, 67 }, std::nullopt, std::nullopt } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto items = WindowPickerModel::items(windows, { 0, 0, 1920, 1080 }, row.scale, row.measure);
        ASSERT_EQ(items.size(), 3u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const PixelRect& frame = windows[i].frame;
            EXPECT_EQ(items[i].rect,
                (Rect { frame.x / row.scale, frame.y / row.scale, frame.width / row.scale, frame.height / row.scale }));
            EXPECT_EQ(items[i].measured, row.measured[i]);
            EXPECT_EQ(items[i].shown(), row.measured[i].value_or(items[i].rect));
        }
    }
    // The title bar, outside the client area, still picks the window.
    WindowPickerModel model(
        WindowPickerModel::items(windows, { 0, 0, 1920, 1080 }, 1, WindowPickerModel::Measure::content));
    // The point 200,110 lies inside window 1's frame but above its client area, which begins at y
    // 124, so picking goes by the frame. The label uses the shown client size.
    EXPECT_EQ(model.itemAt({ 200, 110 }), std::optional<std::size_t>(0));
    EXPECT_EQ(WindowPickerModel::label("XTerm", model.itemList()[0].shown()), "XTerm \u2014 364\u00D7134");
}

TEST(WindowPickerModel, TheFrontMostWindowUnderThePointerIsHighlightedAndRedrawsOnlyOnChange)
{
    // Front to back: a small window over a larger one.
    WindowPickerModel model({ { 10, "Front", { 100, 100, 200, 100 } }, { 20, "Back", { 50, 50, 600, 400 } } });
    struct Step {
        const char* name;
        Point pointer;
        bool redraw;
        std::optional<std::uint32_t> hovered;
    };
    // updateHover returns true only when the hovered item changes, including a change to nothing.
    const Step steps[] = {
        { "onto_the_desktop_nothing_changes", { 5, 5 }, false, std::nullopt },
        { "over_both_front_wins", { 150, 150 }, true, 10 },
        { "within_the_same_window_no_redraw", { 160, 170 }, false, 10 },
        { "onto_the_back_window", { 500, 300 }, true, 20 },
        { "onto_the_desktop_clears", { 900, 900 }, true, std::nullopt },
        { "still_on_the_desktop", { 950, 900 }, false, std::nullopt },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(model.updateHover(step.pointer), step.redraw);
        EXPECT_EQ(model.hovered() ? std::optional(model.hovered()->id) : std::nullopt, step.hovered);
    }
    // A model with no items finds nothing anywhere.
    EXPECT_FALSE(WindowPickerModel().itemAt({ 1, 1 }));
}

TEST(WindowPickerModel, LabelNamesTheApplicationAndTheSizeInWholePoints)
{
    struct Row {
        const char* name;
        std::string app;
        Rect rect;
        std::string expected;
    };
    // Sizes are cut to whole points: 640.7 becomes 640, and 1281 / 2 = 640.5 becomes 640. An empty
    // application name becomes "Window".
    const Row rows[] = {
        { "fractions_dropped_not_rounded", "Notes", { 0, 0, 640.7, 480.2 }, "Notes \u2014 640\u00D7480" },
        { "no_application_name", "", { 0, 0, 300, 200 }, "Window \u2014 300\u00D7200" },
        { "odd_pixels_at_2x", "XTerm", { 0, 0, 1281.0 / 2, 801.0 / 2 }, "XTerm \u2014 640\u00D7400" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowPickerModel::label(row.app, row.rect), row.expected);
    }
}

TEST(WindowPickerModel, LabelPillSitsInsideTheWindowTopCentredAndOnScreen)
{
    // The pill is 16 wider and 8 taller than the text and sits 10 points below the window's top,
    // centred: 400 − 58 = 342. It is then kept 6 points inside the bounds. On the right, 2000 − 58
    // = 1942 would overrun 1920, so x becomes 1920 − 6 − 116 = 1798. On the left, −198 becomes 6.
    struct Row {
        const char* name;
        Rect window;
        double boundsWidth;
        Rect expected;
    };
    // Text 100 × 14: the pill is 116 × 22.
    const Row rows[] = {
        { "centred_below_the_top_edge", { 200, 100, 400, 300 }, 1920, { 342, 110, 116, 22 } },
        { "kept_six_points_inside_the_right_edge", { 1800, 100, 400, 300 }, 1920, { 1798, 110, 116, 22 } },
        { "kept_six_points_inside_the_left_edge", { -300, 100, 320, 300 }, 1920, { 6, 110, 116, 22 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowPickerModel::pillFrame(row.window, 100, 14, row.boundsWidth), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
