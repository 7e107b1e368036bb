/*
 * Tests how tools map to raw integer values, typed keys, annotation kinds, titles, symbols and
 * marker types. The tests walk kAllTools in order, so the order of that list is part of what they
 * check.
 */
#include "core/editor/Tool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(Tool, RawValuesRoundTripAndOutsideTagsNameNoTool)
{
    // Raw values run from 0 in the order of kAllTools, and fromRawValue turns each one back into
    // the same tool.
    int expected = 0;
    for (Tool tool : kAllTools) {
        EXPECT_EQ(ToolInfo::rawValue(tool), expected);
        EXPECT_EQ(ToolInfo::fromRawValue(expected), tool);
        ++expected;
    }
    // There are exactly 16 tools, so raw values 16 and −1 name no tool.
    EXPECT_EQ(expected, 16);
    EXPECT_EQ(ToolInfo::fromRawValue(16), std::nullopt);
    EXPECT_EQ(ToolInfo::fromRawValue(-1), std::nullopt);
}

TEST(Tool, TypedKeysPickTheirTool)
{
    struct Row {
        std::string name;
        char32_t typed;
        std::optional<Tool> tool;
    };
    // Keys are case-sensitive: lower-case letters pick drawing tools, the capital C picks crop,
    // and digits pick markers. Unassigned letters and characters outside ASCII give no tool.
    const Row rows[] = {
        { "v_selects", U'v', Tool::select },
        { "b_is_pixelate", U'b', Tool::pixelate },
        { "u_is_blur", U'u', Tool::blur },
        { "k_is_callout", U'k', Tool::callout },
        { "n_is_numbered_badge", U'n', Tool::counter },
        { "shifted_c_is_crop", U'C', Tool::crop },
        { "one_is_issue", U'1', Tool::markerIssue },
        { "four_is_idea", U'4', Tool::markerIdea },
        { "p_is_nothing", U'p', std::nullopt },
        { "m_is_nothing", U'm', std::nullopt },
        { "non_ascii_is_nothing", U'é', std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToolInfo::forShortcut(row.typed), row.tool);
    }
}

TEST(Tool, KindsTitlesAndMarkerTypes)
{
    EXPECT_EQ(ToolInfo::titleForKind(AnnotationKind::pixelate), "Pixelate");
    EXPECT_EQ(ToolInfo::titleForKind(AnnotationKind::blur), "Blur");
    EXPECT_EQ(ToolInfo::titleForKind(AnnotationKind::spotlight), "Spotlight");
    EXPECT_EQ(ToolInfo::titleForKind(AnnotationKind::marker), "Issue marker");
    // Measures are stamped from the measuring guides, never drawn with a tool.
    EXPECT_EQ(ToolInfo::titleForKind(AnnotationKind::measure), std::nullopt);
    // Select and crop draw nothing, so they have no annotation kind.
    EXPECT_EQ(ToolInfo::kind(Tool::select), std::nullopt);
    EXPECT_EQ(ToolInfo::kind(Tool::crop), std::nullopt);
    EXPECT_EQ(ToolInfo::kind(Tool::ellipse), AnnotationKind::ellipse);
    EXPECT_EQ(ToolInfo::title(Tool::ellipse), "Oval");
    EXPECT_EQ(ToolInfo::symbol(Tool::spotlight), "flashlight.on.fill");
    EXPECT_EQ(ToolInfo::markerType(Tool::markerQuestion), MarkerType::question);
    EXPECT_EQ(ToolInfo::markerType(Tool::markerLike), MarkerType::like);
    // Tools that are not markers have no marker type.
    EXPECT_EQ(ToolInfo::markerType(Tool::arrow), std::nullopt);

    // Putting every tool's shortcut in a set and finding 16 entries proves that no two tools share
    // a shortcut.
    std::set<std::string_view> shortcuts;
    for (Tool tool : kAllTools)
        shortcuts.insert(ToolInfo::shortcut(tool));
    EXPECT_EQ(shortcuts.size(), 16u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
