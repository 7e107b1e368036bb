/*
 * Checks how WindowCandidates narrows a front-to-back window list to the windows offered for
 * capture, and how it picks the one to preselect. select takes the list, the caller's own pid, a
 * class name to leave out and the screens with their scales. active chooses among candidates from
 * the active window's id and pid.
 */
#include "core/capture/WindowCandidates.h"
#include "support/ScreenWindows.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The defaults give a visible, normal 400×300 window of class "Editor", so each row spells out
// only the property it tests.
ScreenWindow window(std::uint32_t id, std::int64_t pid, PixelRect frame = { 100, 100, 400, 300 },
    WindowKind kind = WindowKind::normal, bool visible = true, std::string cls = "Editor")
{
    return test::screenWindow(id, frame, std::move(cls), pid, kind, visible);
}

using test::windowIds;

TEST(WindowCandidates, KeepsOrdinaryVisibleWindowsOfOtherProgramsFrontToBack)
{
    constexpr std::int64_t own = 4242;
    struct Row {
        const char* name;
        std::vector<ScreenWindow> frontToBack;
        std::vector<ScreenScale> screens;
        std::vector<std::uint32_t> expected;
    };
    // Order is kept. The own pid is dropped, and so is any window whose class equals the name
    // passed, whatever its pid. A window under 40 points wide is dropped, where points are pixels
    // divided by the scale of the screen holding the window, or by 1 off every screen. So 79
    // pixels at scale 2 is 39.5 points and dropped, while 80 is kept. Hidden windows, docks,
    // desktops, menus, notifications and splashes are dropped; dialogs and utilities are kept.
    const Row rows[] = {
        { "order_is_kept", { window(3, 10), window(1, 11), window(2, 12) }, {}, { 3, 1, 2 } },
        { "own_process_left_out", { window(1, own), window(2, 10) }, {}, { 2 } },
        { "another_copy_of_us_left_out",
            { window(1, 99, { 100, 100, 400, 300 }, WindowKind::normal, true, "zorvik"), window(2, 10) }, {}, { 2 } },
        { "39_wide_left_out_40_kept", { window(1, 10, { 0, 0, 39, 300 }), window(2, 10, { 0, 0, 40, 40 }) }, {},
            { 2 } },
        { "minimum_is_in_points_of_the_window_s_screen",
            { window(1, 10, { 0, 0, 79, 300 }), window(2, 10, { 0, 0, 80, 80 }), window(3, 10, { 3000, 0, 40, 40 }) },
            { { "eDP-1", { 0, 0, 2880, 1800 }, 2 }, { "HDMI-1", { 2880, 0, 1920, 1080 }, 1 } }, { 2, 3 } },
        { "off_every_screen_counts_as_one", { window(1, 10, { 9000, 0, 40, 40 }) },
            { { "eDP-1", { 0, 0, 2880, 1800 }, 2 } }, { 1 } },
        { "hidden_or_minimised_left_out",
            { window(1, 10, { 0, 0, 400, 300 }, WindowKind::normal, false), window(2, 10) }, {}, { 2 } },
        { "docks_desktops_menus_left_out",
            { window(1, 10, { 0, 0, 1920, 40 }, WindowKind::dock),
                window(2, 10, { 0, 0, 1920, 1080 }, WindowKind::desktop),
                window(3, 10, { 0, 0, 200, 300 }, WindowKind::menu),
                window(4, 10, { 0, 0, 300, 100 }, WindowKind::notification),
                window(5, 10, { 0, 0, 300, 100 }, WindowKind::splash),
                window(6, 10, { 0, 0, 300, 200 }, WindowKind::dialog),
                window(7, 10, { 0, 0, 300, 200 }, WindowKind::utility) },
            {}, { 6, 7 } },
        { "window_without_pid_kept", { [] {
             // A window whose pid is unknown is kept.
             auto w = window(1, 0);
             w.pid.reset();
             return w;
         }() },
            {}, { 1 } },
        { "nothing_left", { window(1, own) }, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(windowIds(WindowCandidates::select(row.frontToBack, own, "zorvik", row.screens)), row.expected);
    }
}

TEST(WindowCandidates, ActiveWindowPrefersTheActiveOneThenItsProcessThenTheFrontMost)
{
    // Windows 6 and 7 share pid 200 and window 5 is front-most, so the rows reach different
    // branches.
    const std::vector<ScreenWindow> candidates = { window(5, 100), window(6, 200), window(7, 200) };
    struct Row {
        const char* name;
        std::vector<ScreenWindow> candidates;
        std::optional<std::uint32_t> activeId;
        std::optional<std::int64_t> activePid;
        std::optional<std::uint32_t> expected;
    };
    // The candidate with the active id wins first. Next comes the front-most candidate with the
    // active pid: id 99 isn't listed, so pid 200 gives 6, not 7. Otherwise the front-most
    // candidate wins, and nothing comes back only for an empty list.
    const Row rows[] = {
        { "the_active_window", candidates, 7, 200, 7 },
        { "active_window_is_ours_but_its_process_has_one", candidates, 99, 200, 6 },
        { "our_own_window_is_active", candidates, 99, 4242, 5 },
        { "nothing_active", candidates, std::nullopt, std::nullopt, 5 },
        { "no_candidates", {}, 7, 200, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto active = WindowCandidates::active(row.candidates, row.activeId, row.activePid);
        // Reduces the found window to its id, or nothing, so the rows compare optional ids.
        EXPECT_EQ(active ? std::optional(active->id) : std::nullopt, row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
