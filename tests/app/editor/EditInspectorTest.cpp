/*
 * Tests the editor's side inspector and the two widgets it is built on, the colour swatch row and
 * the fixed-width sidebar panel. InspectorFixture puts an EditInspector inside a shown
 * SidebarPanel and records every inspector callback as a text line in calls. Each test feeds an
 * EditInspector::Content to show(), then checks which sections are visible or drives buttons,
 * pop-ups, menus and keys. takeCalls() returns the log and empties it, so each check sees only
 * what its own step reported. The swatch-row tests click or paint at computed points to check hit
 * testing, the selection ring and tool tips.
 */
#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/ColorSwatchRow.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The inspector in a sidebar panel in its own window, with every callback recorded.
struct InspectorFixture : testing::Test {
    std::unique_ptr<SidebarPanel> panel;
    EditInspector* inspector = nullptr;
    std::vector<std::string> calls;

    void SetUp() override
    {
        // Removes saved presets so styles stored by an earlier test or run cannot change the style
        // rows this test builds.
        Settings::remove(SettingsKey::stylePresets);
        panel = std::make_unique<SidebarPanel>();
        inspector = new EditInspector;
        panel->setContent(inspector);
        const auto record = [this](const char* name) {
            // The generic lambda formats any number std::to_string accepts, so the index callbacks
            // log lines such as "color 2".
            return [this, name](auto value) { calls.push_back(std::string(name) + " " + std::to_string(value)); };
        };
        const auto recordPlain = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        inspector->onColor = record("color");
        inspector->onWidth = record("width");
        inspector->onApplyStyle = record("apply");
        inspector->onDeleteStyle = record("delete");
        inspector->onCropAspect = record("aspect");
        // Padding arrives as a double, so it is cut to an int to keep the log lines exact
        // ("padding 24").
        inspector->onPadding = [this](double points) { calls.push_back("padding " + std::to_string(int(points))); };
        inspector->onBackground = [this](CanvasBackground background) {
            calls.push_back("background " + std::string(rawValue(background)));
        };
        inspector->onSaveStyle = recordPlain("save");
        inspector->onCropApply = recordPlain("cropApply");
        inspector->onCropCancel = recordPlain("cropCancel");
        inspector->onResetCanvas = recordPlain("reset");
        // The window must be shown and exposed, because isVisible() on the sections stays false
        // until the whole window is on screen.
        panel->resize(SidebarPanel::kWidth, 700);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get(), test::kPatience));
    }

    void show(const EditInspector::Content& content)
    {
        // Processing events lets layout and visibility changes settle before the test reads any
        // widget state.
        inspector->show(content);
        QApplication::processEvents();
    }

    static EditInspector::Content arrow()
    {
        // A tool with both colour and width sections, selecting swatch 2 and width segment 1;
        // tests copy it and change only the fields they need.
        EditInspector::Content content;
        content.title = QStringLiteral("Arrow");
        content.shortcut = QStringLiteral("A");
        content.hint = QStringLiteral("Drag to draw an arrow.");
        content.showsColor = true;
        content.colorIndex = 2;
        content.showsWidth = true;
        content.widthIndex = 1;
        return content;
    }

    // std::exchange returns the log and leaves calls empty in one step.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }
};

using EditInspectorTest = InspectorFixture;

TEST_F(EditInspectorTest, ShowsOnlyTheSectionsTheContentAsksFor)
{
    struct Case {
        std::string name;
        bool showsColor, showsWidth, cropping;
        bool color, width, styles, crop, canvas;
    };
    // Each row gives the three Content flags and then the expected visibility of the colour,
    // width, styles, crop and canvas sections: styles follow showsColor, canvas shows unless
    // cropping, and cropping hides every section but crop.
    const std::vector<Case> cases {
        { "colour_and_width", true, true, false, true, true, true, false, true },
        { "width_only", false, true, false, false, true, false, false, true },
        { "colour_only", true, false, false, true, false, true, false, true },
        { "neither", false, false, false, false, false, false, false, true },
        { "cropping_overrides_everything", true, true, true, false, false, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditInspector::Content content = arrow();
        content.showsColor = c.showsColor;
        content.showsWidth = c.showsWidth;
        content.cropping = c.cropping;
        show(content);
        EXPECT_EQ(inspector->colorSection()->isVisible(), c.color);
        EXPECT_EQ(inspector->widthSection()->isVisible(), c.width);
        EXPECT_EQ(inspector->stylesSection()->isVisible(), c.styles);
        EXPECT_EQ(inspector->cropSection()->isVisible(), c.crop);
        EXPECT_EQ(inspector->canvasSection()->isVisible(), c.canvas);
    }
    EXPECT_TRUE(takeCalls().empty()) << "showing content reports nothing";
}

TEST_F(EditInspectorTest, HeadingBadgeAndHintFollowTheContent)
{
    show(arrow());
    EXPECT_EQ(inspector->titleLabel()->text(), QStringLiteral("Arrow"));
    EXPECT_TRUE(inspector->shortcutBadge()->isVisible());
    EXPECT_EQ(inspector->shortcutBadge()->text(), QStringLiteral("A"));
    EXPECT_TRUE(inspector->hintLabel()->isVisible());
    EXPECT_EQ(inspector->swatches()->selectedIndex, 2);
    EXPECT_EQ(inspector->widthControl()->selectedSegment(), 1);

    EditInspector::Content selection = arrow();
    selection.title = QStringLiteral("Selection");
    selection.shortcut.reset();
    // Resetting the optional shortcut and hint must hide their widgets rather than leave old text
    // behind.
    selection.hint.reset();
    selection.colorIndex.reset();
    selection.background = CanvasBackground::black;
    show(selection);
    EXPECT_FALSE(inspector->shortcutBadge()->isVisible());
    EXPECT_FALSE(inspector->hintLabel()->isVisible());
    EXPECT_EQ(inspector->swatches()->selectedIndex, std::nullopt);
    // The background pop-up lists auto, white, black and transparent in that order, so black sits
    // at index 2.
    EXPECT_EQ(inspector->backgroundPopup()->currentIndex(), 2);
    // The badge keeps a minimum width even though the shortcut is gone.
    EXPECT_GE(inspector->shortcutBadge()->minimumWidth(), 22);
}

TEST_F(EditInspectorTest, WidthSegmentsReportTheirIndex)
{
    show(arrow());
    for (int segment : { 0, 1, 2 }) {
        SCOPED_TRACE(segment);
        QAbstractButton* button = inspector->widthControl()->segment(segment);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(takeCalls(), std::vector<std::string> { "width " + std::to_string(segment) });
        EXPECT_EQ(inspector->widthControl()->selectedSegment(), segment);
    }
    EditInspector::Content odd = arrow();
    // Index 5 is beyond the three segments.
    odd.widthIndex = 5;
    show(odd);
    EXPECT_EQ(inspector->widthControl()->selectedSegment(), -1) << "an unknown width selects no segment";
    odd.widthIndex = 0;
    show(odd);
    EXPECT_EQ(inspector->widthControl()->selectedSegment(), 0);
    // Only the three mouse clicks above may be in the log; both show() calls must report nothing.
    EXPECT_TRUE(takeCalls().empty()) << "selecting from code reports nothing";
    EXPECT_EQ(inspector->widthControl()->segment(0)->text(), QStringLiteral("Thin"));
    EXPECT_EQ(inspector->widthControl()->segment(2)->text(), QStringLiteral("Thick"));
}

TEST_F(EditInspectorTest, PopUpsReportTheChosenItemOnly)
{
    EditInspector::Content cropping = arrow();
    cropping.cropping = true;
    show(cropping);
    QComboBox* aspect = inspector->aspectPopup();
    ASSERT_EQ(aspect->count(), 7);
    EXPECT_EQ(aspect->itemText(0), QStringLiteral("Free"));
    EXPECT_EQ(aspect->itemText(6), QStringLiteral("9:16"));
    aspect->setFocus();
    // Two Down presses from Free move to items 1 and 2, and each change reports its own index.
    QTest::keyClick(aspect, Qt::Key_Down);
    QTest::keyClick(aspect, Qt::Key_Down);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "aspect 1", "aspect 2" }));

    show(arrow());
    QComboBox* background = inspector->backgroundPopup();
    ASSERT_EQ(background->count(), 4);
    EXPECT_EQ(background->itemText(0), QStringLiteral("Auto (match image edge)"));
    EXPECT_EQ(background->itemText(3), QStringLiteral("Transparent"));
    background->setFocus();
    QTest::keyClick(background, Qt::Key_Down);
    // Down moves from auto (0) to white (1), and End jumps to the last item, transparent (3).
    QTest::keyClick(background, Qt::Key_End);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "background white", "background transparent" }));
}

TEST_F(EditInspectorTest, ButtonsAndPaddingItemsReportTheirChoice)
{
    show(arrow());
    QMenu* padding = inspector->paddingButton()->menu();
    ASSERT_NE(padding, nullptr);
    ASSERT_EQ(padding->actions().size(), 3);
    EXPECT_EQ(padding->actions()[1]->text(), QStringLiteral("48 px on all sides"));
    // Triggering the three padding items in menu order must report 24, 48 and 96 points.
    for (QAction* item : padding->actions())
        item->trigger();
    QTest::mouseClick(inspector->resetSizeButton(), Qt::LeftButton);
    QTest::mouseClick(inspector->saveStyleButton(), Qt::LeftButton);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "padding 24", "padding 48", "padding 96", "reset", "save" }));

    EditInspector::Content cropping = arrow();
    cropping.cropping = true;
    show(cropping);
    QTest::mouseClick(inspector->cancelCropButton(), Qt::LeftButton);
    QTest::mouseClick(inspector->applyCropButton(), Qt::LeftButton);
    // The window must be active for the Return key equivalent to reach the apply button.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get(), test::kPatience));
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    // A key equivalent presses the button visibly first, then clicks it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 3; }, test::kPatience));
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "cropCancel", "cropApply", "cropApply" }));

    show(arrow());
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    // Return is given the same time as the animated press above, so a late apply would still show
    // up in the log.
    QTest::qWait(300);
    EXPECT_TRUE(takeCalls().empty()) << "Return applies nothing while not cropping";
}

TEST_F(EditInspectorTest, StyleRowsNameTheirWidthAndReportTheirPosition)
{
    // The widths 4, 6.0, 3.7 and 10 yield the width names in the expected table below; width 4
    // yields none.
    EditorSettings::setStylePresets({
        { "Review", RGBA { 1, 0, 0, 1 }, 4 },
        { "Callout", RGBA { 0, 0, 1, 0.5 }, 6.0 },
        { "Fine", RGBA { 0, 1, 0, 1 }, 3.7 },
        { "Bold", RGBA { 0, 0, 0, 1 }, 10 },
    });
    inspector->rebuildStyles();
    show(arrow());
    // findChildren returns the rows in creation order, which is the preset order, so row i stands
    // for preset i.
    const QList<QAbstractButton*> rows = inspector->stylesList()->findChildren<QAbstractButton*>();
    ASSERT_EQ(rows.size(), 4);
    const std::vector<std::pair<QString, QString>> expected { { "Review", "" }, { "Callout", "Medium" },
        { "Fine", "Thin" }, { "Bold", "Thick" } };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->text(), expected[std::size_t(i)].first);
        EXPECT_EQ(rows[i]->property("widthName").toString(), expected[std::size_t(i)].second);
        EXPECT_EQ(rows[i]->toolTip(), QStringLiteral("Apply ") + expected[std::size_t(i)].first);
    }
    // Clicking row 1 applies preset 1, and the delete action on row 3 reports index 3, so the log
    // is "apply 1" then "delete 3".
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_EQ(rows[3]->actions().size(), 1);
    EXPECT_EQ(rows[3]->actions()[0]->text(), QStringLiteral("Delete Bold"));
    rows[3]->actions()[0]->trigger();
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "apply 1", "delete 3" }));

    // An empty preset list leaves no row buttons, only one label.
    EditorSettings::setStylePresets({});
    inspector->rebuildStyles();
    EXPECT_TRUE(inspector->stylesList()->findChildren<QAbstractButton*>().isEmpty());
    const QList<QLabel*> empty = inspector->stylesList()->findChildren<QLabel*>();
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0]->text(), QStringLiteral("No saved styles yet"));

    // Valid JSON of the wrong shape must be handled like an empty list, not fail.
    Settings::setJsonText(SettingsKey::stylePresets, "{\"not\":\"a list\"}");
    inspector->rebuildStyles();
    EXPECT_EQ(inspector->stylesList()->findChildren<QLabel*>().size(), 1) << "unreadable styles show the empty label";
}

// Clicks at a point of the swatch row as the user does: through the window.
void clickRow(ColorSwatchRow* row, QPointF point)
{
    QWidget* window = row->window();
    // mapTo turns the point in the row into window coordinates, so the click goes through the same
    // hit testing as a real pointer.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, row->mapTo(window, point.toPoint()));
}

TEST_F(EditInspectorTest, SwatchClicksSelectTheNearestSwatchAcrossTheWholeRow)
{
    show(arrow());
    ColorSwatchRow* row = inspector->swatches();
    // Seven swatches 18 points wide, 26 points apart and starting 3 points in; the existing
    // comment below puts swatch 1 at x 29 to 47.
    EXPECT_EQ(row->sizeHint(), QSize(180, 26));
    EXPECT_EQ(row->size(), QSize(180, 26));
    struct Case {
        std::string name;
        QPointF point;
        int expected;
    };
    // Swatch centres lie at x 12, 38, 64 and so on; x 24 is 12 from centre 12 and 14 from centre
    // 38, so swatch 0 wins, while x 25 is 13 from both and the test expects swatch 1; points
    // anywhere in the row's height count.
    const std::vector<Case> cases {
        { "centre_of_first", { 12, 13 }, 0 },
        { "three_points_outside_the_circle", { 3 + 18 + 3, 13 }, 0 },
        { "left_half_of_the_gap", { 3 + 18 + 3, 2 }, 0 },
        { "right_half_of_the_gap", { 3 + 18 + 4, 13 }, 1 },
        { "centre_of_blue", { 4 * 26 + 12, 13 }, 4 },
        { "top_edge_of_white", { 6 * 26 + 12, 0 }, 6 },
        { "last_point_of_the_row", { 179, 25 }, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(row, c.point);
        EXPECT_EQ(takeCalls(), std::vector<std::string> { "color " + std::to_string(c.expected) });
        EXPECT_EQ(row->selectedIndex, c.expected);
    }
    // x 182 is past the row's 180-point width.
    EXPECT_EQ(row->swatchAt({ 182, 13 }), std::nullopt) << "outside the row";
    // y 27 is below the 26-point height, so the click selects nothing and reports nothing.
    clickRow(row, { 12, 27 });
    EXPECT_TRUE(takeCalls().empty()) << "a click below the swatches does nothing";
    EXPECT_EQ(row->swatchAt({ 12, 27 }), std::nullopt);
}

TEST_F(EditInspectorTest, SelectedSwatchGetsTheAccentRing)
{
    // A bare row, not the fixture's inspector, so the palette set here alone decides the ring
    // colour.
    ColorSwatchRow row;
    QPalette palette = row.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
    palette.setColor(QPalette::WindowText, Qt::black);
    row.setPalette(palette);
    row.resize(row.sizeHint());
    // Rendering onto a white image makes any pixel the ring paints differ from the plain
    // background.
    const auto ringPixel = [&] {
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        row.render(&image);
        // Swatch 1 spans x 29 … 47; its ring runs 3.5 points outside, through x ≈ 25.5.
        return image.pixelColor(25, 13);
    };
    const QColor plain = ringPixel();
    // update() marks the row for repainting; render() paints it again from the current
    // selectedIndex.
    row.selectedIndex = 1;
    row.update();
    const QColor ring = ringPixel();
    EXPECT_GT(ring.blue(), 200);
    EXPECT_LT(ring.red(), 150) << "accent blue where the ring runs";
    row.selectedIndex = 2;
    // With the selection moved to swatch 2, the pixel beside swatch 1 must go back to exactly the
    // unselected colour.
    EXPECT_EQ(ringPixel(), plain) << "only the selected swatch has a ring";
}

TEST(ColorSwatchRow, NamesTheColourUnderThePointer)
{
    ColorSwatchRow row;
    row.resize(row.sizeHint());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, test::kPatience));
    const QPoint overBlue(4 * 26 + 12, 13);
    // The tool-tip event is sent straight to the row, so no hover delay is involved.
    QHelpEvent help(QEvent::ToolTip, overBlue, row.mapToGlobal(overBlue));
    QApplication::sendEvent(&row, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Blue"));
    // x 182 lies beyond the swatches, so the row must hide the tip it showed for Blue.
    QHelpEvent between(QEvent::ToolTip, QPoint(182, 13), row.mapToGlobal(QPoint(182, 13)));
    QApplication::sendEvent(&row, &between);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, test::kPatience))
        << "no tool tip away from the swatches";
}

TEST(SidebarPanel, KeepsOneContentViewAtAFixedWidth)
{
    SidebarPanel panel;
    panel.resize(SidebarPanel::kWidth, 400);
    // Setting the minimum and maximum width to the same 300 points fixes the panel's width.
    EXPECT_EQ(panel.minimumWidth(), 300);
    EXPECT_EQ(panel.maximumWidth(), 300);
    auto* first = new QLabel(QStringLiteral("Edit"));
    auto* second = new QLabel(QStringLiteral("Present"));
    panel.setContent(first);
    panel.show();
    QApplication::processEvents();
    // The content starts at x 1 and is 299 wide, leaving the first column for the separator.
    EXPECT_EQ(first->geometry(), QRect(1, 0, 299, 400)) << "right of the separator, full height";
    const int items = panel.layout()->count();
    // Setting the current view again must not add a second layout item.
    panel.setContent(first);
    EXPECT_EQ(panel.layout()->count(), items) << "the same view is not added twice";

    panel.setContent(second);
    QApplication::processEvents();
    EXPECT_EQ(panel.content(), second);
    EXPECT_FALSE(first->isVisible());
    // A replaced view stays a hidden child of the panel, so switching back to it needs no rebuild.
    EXPECT_EQ(first->parentWidget(), &panel) << "the old view is kept, not leaked";
    EXPECT_EQ(second->geometry(), QRect(1, 0, 299, 400));
    panel.setContent(first);
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
