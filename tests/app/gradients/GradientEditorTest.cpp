/*
 * Tests the gradient editor form GradientBuilderView, its stops bar, preview and inline colour
 * picker, and GradientBuilder, which keeps at most one editor window open. Most tests build a
 * shown form through the fixture, whose completion callback counts calls and keeps the result,
 * then click or drag in widget coordinates and check the form's fill, selection, enabled buttons
 * and labels. Preview positions come from at(), which maps unit picture coordinates past the
 * preview's margin. Settings use a per-test file, so the remembered recent colours start out empty
 * in every test.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/gradients/GradientBuilder.h"
#include "ZorvApp/gradients/GradientBuilderView.h"
#include "ZorvApp/gradients/GradientPreview.h"
#include "ZorvApp/gradients/InlineColorPicker.h"
#include "ZorvApp/gradients/StopsBar.h"
#include "ZorvApp/present/PresentSettings.h"
#include "core/background/BuiltInGradients.h"

#include "GradientInput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Opaque colours with channels red, green, blue and alpha from 0 to 1.
const RGBA kRed { 1, 0, 0, 1 };
const RGBA kBlue { 0, 0, 1, 1 };
const RGBA kGreen { 0, 1, 0, 1 };

// A red-to-blue gradient built as linear, with its kind replaced when asked.
GradientFill twoStops(GradientFill::Kind kind = GradientFill::Kind::linear)
{
    GradientFill fill = GradientFill::linear({ kRed, kBlue }, 0);
    fill.kind = kind;
    return fill;
}

class GradientEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }

    std::unique_ptr<GradientBuilderView> form(GradientFill fill, bool isNew = true, QString name = "Gradient")
    {
        // Every form gets id "ID-1"; the callback counts its calls and keeps the result, which is
        // empty when the form was cancelled.
        auto view = std::make_unique<GradientBuilderView>(
            "ID-1", isNew, name, std::move(fill), [this](std::optional<CustomBackground> result) {
                ++doneCalls;
                done = std::move(result);
            });
        view->show();
        return view;
    }

    // The preview's point for unit coordinates of the picture.
    static QPointF at(GradientPreview* preview, double x, double y)
    {
        // Example: x 0.5 maps to kMargin plus half the picture's width in preview pixels.
        return { GradientPreview::kMargin + x * preview->pictureSize().width(),
            GradientPreview::kMargin + y * preview->pictureSize().height() };
    }

    test::TempDir folder;
    std::optional<CustomBackground> done;
    int doneCalls = 0;
};

TEST_F(GradientEditorTest, ClicksOnTheBarAddStopsColouredLikeTheGradientThere)
{
    auto view = form(twoStops());
    StopsBar* bar = view->stopsBar();
    struct Row {
        const char* name;
        double location;
        RGBA expected;
    };
    // The middle stop is expected to take the halfway blend of the red and blue ends.
    const Row rows[]
        = { { "left_end", 0, kRed }, { "right_end", 1, kBlue }, { "middle", 0.5, RGBA { 0.5, 0, 0.5, 1 } } };
    std::size_t count = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A click halfway down the bar, on the colours rather than the handle strip, adds a stop
        // there.
        test::clickAt(bar, { bar->xOf(row.location), StopsBar::kBarHeight / 2.0 });
        ++count;
        ASSERT_EQ(view->fill().stops.size(), count);
        // New stops are appended to the stored list rather than sorted by location.
        const auto& added = view->fill().stops.back();
        EXPECT_NEAR(added.location, row.location, 1e-9);
        EXPECT_NEAR(added.color.r, row.expected.r, 1e-9);
        EXPECT_NEAR(added.color.b, row.expected.b, 1e-9);
        EXPECT_EQ(view->selectedStop(), static_cast<int>(count) - 1);
        EXPECT_EQ(view->picker()->color(), added.color); // the picker edits the new stop at once
    }

    // The strip of handles away from any handle adds nothing.
    test::clickAt(bar, { bar->xOf(0.3), StopsBar::kHandleY });
    EXPECT_EQ(view->fill().stops.size(), count);
}

TEST_F(GradientEditorTest, DraggingAHandleMovesItsStopInStoredOrderAndClampsAtTheEnds)
{
    auto view = form(twoStops());
    StopsBar* bar = view->stopsBar();
    const double y = StopsBar::kHandleY;
    // The first stop dragged past the second keeps its place in the stored order and its selection.
    test::dragThrough(bar, { { bar->xOf(0), y }, { bar->xOf(0.5), y }, { bar->xOf(0.75), y } });
    // The stops keep their stored order even though stop 0 now sits right of stop 1.
    ASSERT_EQ(view->fill().stops.size(), 2U);
    EXPECT_NEAR(view->fill().stops[0].location, 0.75, 1e-3);
    EXPECT_EQ(view->fill().stops[0].color, kRed);
    EXPECT_EQ(view->selectedStop(), 0);

    // Dragging past the right edge stops at 1, and dragging to x −50 stops at 0.
    test::dragThrough(bar, { { bar->xOf(1), y }, { bar->width() + 80.0, y } });
    EXPECT_EQ(view->fill().stops[1].location, 1);
    EXPECT_EQ(view->selectedStop(), 1);
    // Stop 0 now sits at 0.75, so the drag starts on its handle.
    test::dragThrough(bar, { { bar->xOf(0.75), y }, { -50, y } });
    EXPECT_EQ(view->fill().stops[0].location, 0);
    EXPECT_EQ(view->selectedStop(), 0);
}

TEST_F(GradientEditorTest, AStopOutsideTheBarOrNoStopsAtAllDoNotTripTheBar)
{
    GradientFill fill = twoStops();
    // A location of 3 lies beyond the bar's 0 to 1 range; grab() paints the bar offscreen, and
    // painting leaves the stored location alone.
    fill.stops[1].location = 3;
    auto view = form(fill);
    view->stopsBar()->grab(); // drawn at the end of the bar
    EXPECT_EQ(view->fill().stops[1].location, 3);

    GradientFill empty = twoStops();
    empty.stops.clear();
    auto bare = form(empty);
    // With no stops the picker shows white and setting a stop colour changes nothing.
    EXPECT_EQ(bare->picker()->color(), (RGBA { 1, 1, 1, 1 }));
    bare->setStopColor(kGreen); // nothing to edit
    EXPECT_TRUE(bare->fill().stops.empty());
    test::clickAt(bare->stopsBar(), { bare->stopsBar()->xOf(0.25), 5 });
    ASSERT_EQ(bare->fill().stops.size(), 1U);
    // A click on a bar with no stops still adds one, coloured opaque black.
    EXPECT_EQ(bare->fill().stops[0].color, (RGBA { 0, 0, 0, 1 }));
}

TEST_F(GradientEditorTest, RemoveStopKeepsTheLastTwo)
{
    auto view = form(twoStops());
    // With only two stops the button is disabled and clicking it removes nothing.
    EXPECT_FALSE(view->removeStopButton()->isEnabled());
    view->removeStopButton()->click();
    EXPECT_EQ(view->fill().stops.size(), 2U);

    // The click adds a third stop and selects it; removing it selects stop 1 and leaves two, which
    // disables the button again.
    test::clickAt(view->stopsBar(), { view->stopsBar()->xOf(0.5), 5 });
    ASSERT_EQ(view->selectedStop(), 2);
    EXPECT_TRUE(view->removeStopButton()->isEnabled());
    view->removeStopButton()->click();
    EXPECT_EQ(view->fill().stops.size(), 2U);
    EXPECT_EQ(view->selectedStop(), 1);
    EXPECT_FALSE(view->removeStopButton()->isEnabled());
}

TEST_F(GradientEditorTest, DraggingOnALinearPreviewSetsTheAngle)
{
    auto view = form(twoStops());
    GradientPreview* preview = view->preview();
    struct Row {
        const char* name;
        double x, y;
        Qt::KeyboardModifiers modifiers;
        double angle;
    };
    // 52 and 353 degrees in radians, used to place clicks at those directions from the centre.
    const double r52 = 52 * M_PI / 180;
    const double r353 = 353 * M_PI / 180;
    const double w = preview->pictureSize().width();
    const double h = preview->pictureSize().height();
    // The angle is the direction from the picture's centre to the click with y pointing down, so a
    // click below the centre gives 90. Shift snaps to the nearest 45 degrees: 52 becomes 45 and
    // 353 becomes 0, not 360. A click on the centre itself gives 0. The shifted points lie 100
    // pixels from the centre, divided by the picture size to get unit coordinates.
    const Row rows[] = {
        { "right", 0.9, 0.5, Qt::NoModifier, 0 },
        { "down", 0.5, 0.9, Qt::NoModifier, 90 },
        { "left", 0.1, 0.5, Qt::NoModifier, 180 },
        { "up", 0.5, 0.1, Qt::NoModifier, 270 },
        { "centre", 0.5, 0.5, Qt::NoModifier, 0 },
        { "shift_52_to_45", 0.5 + std::cos(r52) * 100 / w, 0.5 + std::sin(r52) * 100 / h, Qt::ShiftModifier, 45 },
        { "shift_353_to_0", 0.5 + std::cos(r353) * 100 / w, 0.5 + std::sin(r353) * 100 / h, Qt::ShiftModifier, 0 },
        { "unsnapped_52", 0.5 + std::cos(r52) * 100 / w, 0.5 + std::sin(r52) * 100 / h, Qt::NoModifier, 52 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Resetting to 200, an angle no case expects, shows that each click really sets the angle.
        view->setAngle(200);
        test::clickAt(preview, at(preview, row.x, row.y), row.modifiers);
        EXPECT_EQ(view->fill().angle, row.angle);
        EXPECT_EQ(view->angleLabel()->text(), GradientBuilderView::angleText(row.angle));
    }
}

TEST_F(GradientEditorTest, AngleSliderStoresWholeDegreesAndTheLabelCopesWithAnyAngle)
{
    auto view = form(twoStops());
    EXPECT_FALSE(view->angleRow()->isHidden());
    // A slider value of 445 ends up in the fill as the whole degree 45.
    view->angleSlider()->setValue(445);
    EXPECT_EQ(view->fill().angle, 45);
    EXPECT_EQ(view->angleLabel()->text(), QStringLiteral("45\u00B0"));
    EXPECT_EQ(GradientBuilderView::angleText(0), QStringLiteral("0\u00B0"));
    // 360 is printed as 360, not wrapped to 0.
    EXPECT_EQ(GradientBuilderView::angleText(360), QStringLiteral("360\u00B0"));

    // Angles written by another program: no crash, a dash for what no whole degree can show.
    for (double odd : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300 }) {
        // NaN, infinity and 1e300 are each put straight into the fill, bypassing the slider.
        GradientFill fill = twoStops();
        fill.angle = odd;
        auto other = form(fill);
        // Painting the preview exercises drawing with the odd angle as well.
        other->preview()->grab();
        EXPECT_EQ(other->angleLabel()->text(), QStringLiteral("\u2013"));
    }
}

TEST_F(GradientEditorTest, DraggingOnARadialPreviewMovesTheCentreWithinThePicture)
{
    auto view = form(twoStops(GradientFill::Kind::radial));
    // Radial fills hide the angle row but keep the stop settings.
    EXPECT_TRUE(view->angleRow()->isHidden());
    EXPECT_FALSE(view->stopSettings()->isHidden());
    GradientPreview* preview = view->preview();
    // The drag moves the centre to where it ends, in unit picture coordinates.
    test::dragThrough(preview, { at(preview, 0.5, 0.5), at(preview, 0.25, 0.75) });
    EXPECT_NEAR(view->fill().center.x, 0.25, 1e-9);
    EXPECT_NEAR(view->fill().center.y, 0.75, 1e-9);
    // A drag ending outside the picture clamps each coordinate into 0 to 1: (−0.5, 1.5) becomes
    // (0, 1).
    test::dragThrough(preview, { at(preview, 0.5, 0.5), at(preview, -0.5, 1.5) });
    EXPECT_EQ(view->fill().center, (Point { 0, 1 }));
}

TEST_F(GradientEditorTest, SwitchingToMeshSeedsAGridOnceAndKeepsItAcrossKinds)
{
    auto view = form(twoStops());
    // The first switch to mesh seeds a 3 by 3 grid whose point 4 is the middle one and selects it;
    // grid button 2 stands for that three-column grid.
    view->kindButton(GradientFill::Kind::mesh)->click();
    ASSERT_TRUE(view->fill().mesh);
    EXPECT_EQ(view->fill().mesh->columns, 3);
    EXPECT_EQ(view->fill().mesh->rows, 3);
    EXPECT_EQ(view->selectedPoint(), 4);
    EXPECT_EQ(view->fill().mesh->colors.front(), kRed); // sampled from the gradient
    EXPECT_TRUE(view->stopsBar()->isHidden());
    EXPECT_FALSE(view->meshSettings()->isHidden());
    EXPECT_TRUE(view->gridButton(2)->isChecked());

    GradientPreview* preview = view->preview();
    // Dragging the middle knob moves its point off the seeded spot.
    test::dragThrough(preview, { at(preview, 0.5, 0.5), at(preview, 0.6, 0.4) });
    const GradientMesh moved = *view->fill().mesh;
    EXPECT_NE(moved.points[4], (Point { 0.5, 0.5 }));

    // Switching back to linear restores the original stops, and switching to mesh again keeps the
    // moved grid instead of seeding a new one.
    view->kindButton(GradientFill::Kind::linear)->click();
    EXPECT_EQ(view->fill().stops, twoStops().stops);
    EXPECT_FALSE(view->stopsBar()->isHidden());
    view->kindButton(GradientFill::Kind::mesh)->click();
    EXPECT_EQ(*view->fill().mesh, moved);
}

TEST_F(GradientEditorTest, MeshKnobsFollowTheMeshRules)
{
    GradientFill fill = twoStops();
    fill.kind = GradientFill::Kind::mesh;
    // meshSeed(2) gives a 3 by 3 grid: point 0 is the top-left corner, 1 the top middle, 4 the
    // centre and 5 the point right of it.
    fill.mesh = fill.meshSeed(2);
    auto view = form(fill);
    GradientPreview* preview = view->preview();

    // A corner stays in its corner.
    test::dragThrough(preview, { at(preview, 0, 0), at(preview, 0.3, 0.3) });
    // The corner knob is selected but its point stays at (0, 0).
    EXPECT_EQ(view->selectedPoint(), 0);
    EXPECT_EQ(view->fill().mesh->points[0], (Point { 0, 0 }));

    // A knob on the top edge slides only sideways.
    test::dragThrough(preview, { at(preview, 0.5, 0), at(preview, 0.7, 0.4) });
    // Only x follows the drag; y stays on the top edge.
    EXPECT_EQ(view->selectedPoint(), 1);
    EXPECT_NEAR(view->fill().mesh->points[1].x, 0.7, 1e-6);
    EXPECT_EQ(view->fill().mesh->points[1].y, 0);

    // An inner point keeps clear of its neighbours.
    test::dragThrough(preview, { at(preview, 0.5, 0.5), at(preview, 1.2, 0.5) });
    // Dragged towards x 1.2, the centre point stops at least 0.02 short of its right neighbour.
    EXPECT_EQ(view->selectedPoint(), 4);
    EXPECT_LE(view->fill().mesh->points[4].x, view->fill().mesh->points[5].x - 0.02 + 1e-9);

    // Knobs are caught a little outside their circles; the bare picture ignores drags.
    const GradientMesh before = *view->fill().mesh;
    // A click 14 pixels below the centre knob still selects it.
    const QPointF nearCentre = at(preview, before.points[4].x, before.points[4].y) + QPointF(0, 14);
    test::clickAt(preview, nearCentre);
    EXPECT_EQ(view->selectedPoint(), 4);
    const GradientMesh caught = *view->fill().mesh;
    // This drag starts away from every knob, so the mesh and the selection stay as they were.
    test::dragThrough(preview, { at(preview, 0.25, 0.25), at(preview, 0.3, 0.3) });
    EXPECT_EQ(*view->fill().mesh, caught);
    EXPECT_EQ(view->selectedPoint(), 4);

    // The picker edits the selected point's colour.
    view->picker()->setColor(kGreen);
    // setPointColor writes the colour into the selected point's slot in the mesh.
    view->setPointColor(kGreen);
    EXPECT_EQ(view->fill().mesh->colors[4], kGreen);
}

TEST_F(GradientEditorTest, GridSizeReseedsOnlyOnAChange)
{
    GradientFill fill = twoStops();
    fill.kind = GradientFill::Kind::mesh;
    fill.mesh = fill.meshSeed(2);
    // Moving point 4 makes the mesh differ from a fresh seed, so any reseed would show.
    fill.mesh->move(4, { 0.6, 0.6 });
    auto view = form(fill);
    const GradientMesh moved = *view->fill().mesh;
    // Clicking the size already in use keeps the moved mesh.
    view->gridButton(2)->click();
    EXPECT_EQ(*view->fill().mesh, moved);
    EXPECT_TRUE(view->gridButton(2)->isChecked());
    // A different size reseeds: button 3 gives four columns and checks only itself.
    view->gridButton(3)->click();
    EXPECT_EQ(view->fill().mesh->columns, 4);
    EXPECT_EQ(view->selectedPoint(), 8);
    EXPECT_TRUE(view->gridButton(3)->isChecked());
    EXPECT_FALSE(view->gridButton(2)->isChecked());

    GradientFill big = twoStops();
    big.kind = GradientFill::Kind::mesh;
    // meshSeed(4) gives a grid that neither button 2 nor button 3 stands for, so both stay
    // unchecked.
    big.mesh = big.meshSeed(4);
    auto other = form(big);
    EXPECT_FALSE(other->gridButton(2)->isChecked());
    EXPECT_FALSE(other->gridButton(3)->isChecked());
}

TEST_F(GradientEditorTest, OddMeshesFromElsewhereNeverTripTheEditor)
{
    // Short of colours, no colours, a selection past the end: white in the picker, edits ignored.
    GradientFill fill;
    // Only two colours are kept for a grid with more points than that, and point 4 is selected.
    fill.kind = GradientFill::Kind::mesh;
    fill.mesh = GradientMesh::even(1, [](Point) { return kRed; });
    fill.mesh->colors.resize(2);
    auto view = form(fill);
    view->preview()->grab();
    EXPECT_EQ(view->selectedPoint(), 4);
    EXPECT_EQ(view->picker()->color(), (RGBA { 1, 1, 1, 1 }));
    // Setting a colour for a point past the end of the colour list is ignored, so the list keeps
    // two entries.
    view->setPointColor(kGreen);
    EXPECT_EQ(view->fill().mesh->colors.size(), 2U);

    // With no colours, switching to linear still changes the kind but produces no stops.
    fill.mesh->colors.clear();
    auto bare = form(fill);
    bare->preview()->grab();
    bare->kindButton(GradientFill::Kind::linear)->click();
    EXPECT_TRUE(bare->fill().stops.empty());
    EXPECT_EQ(bare->fill().kind, GradientFill::Kind::linear);

    GradientFill withColours = fill;
    // Points left of the middle are red and the rest blue; switching to radial derives a red stop
    // at 0 and a blue stop at 1 from the mesh.
    withColours.mesh = GradientMesh::even(2, [](Point p) { return p.x < 0.5 ? kRed : kBlue; });
    auto seeded = form(withColours);
    seeded->kindButton(GradientFill::Kind::radial)->click();
    ASSERT_EQ(seeded->fill().stops.size(), 2U);
    EXPECT_EQ(seeded->fill().stops[0], (GradientFill::Stop { kRed, 0 }));
    EXPECT_EQ(seeded->fill().stops[1], (GradientFill::Stop { kBlue, 1 }));
}

TEST_F(GradientEditorTest, HexFieldAppliesFullColoursWhileTypedAndShortOnesOnReturn)
{
    InlineColorPicker picker({});
    picker.show();
    int changes = 0;
    // onChange counts each colour change the picker reports.
    picker.onChange = [&](const RGBA&) { ++changes; };
    picker.setColor(kRed);
    QApplication::setActiveWindow(&picker);
    QLineEdit* hex = picker.hexField();
    hex->setFocus();
    ASSERT_TRUE(hex->hasFocus());
    hex->selectAll();
    // Five digits are not a full colour, so nothing applies while typing; the sixth digit applies
    // #123456 at once, reported as one change.
    QTest::keyClicks(hex, QStringLiteral("#12345"));
    EXPECT_EQ(picker.color(), kRed);
    QTest::keyClicks(hex, QStringLiteral("6"));
    EXPECT_EQ(picker.color().hexString(), "#123456");
    EXPECT_EQ(changes, 1);

    hex->selectAll();
    // The three-digit form is not applied while typing; Return applies it as #AABBCC.
    QTest::keyClicks(hex, QStringLiteral("abc"));
    EXPECT_EQ(picker.color().hexString(), "#123456");
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(picker.color().hexString(), "#AABBCC");
    EXPECT_EQ(hex->text(), QStringLiteral("abc")); // kept as typed while focused

    hex->selectAll();
    // Text that is not hex is ignored on Return, and the colour stays #AABBCC.
    QTest::keyClicks(hex, QStringLiteral("zz12"));
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(picker.color().hexString(), "#AABBCC");

    // The current colour's own hex leaves its exact channels and alpha alone.
    const RGBA translucent { 0.1234, 0.5, 0.25, 0.5 };
    // 0.1234 is not a whole number of 255ths, so applying its hex as a new colour would shift red;
    // the test requires the exact colour and alpha to remain.
    picker.setColor(translucent);
    hex->setText(QString::fromStdString(translucent.hexString()));
    picker.applyHex();
    EXPECT_EQ(picker.color(), translucent);
}

TEST_F(GradientEditorTest, EyedropperSamplesThroughTheGivenPickerAndIsOffWithoutOne)
{
    InlineColorPicker without({});
    // A picker built without a pick function has its eyedropper disabled.
    EXPECT_FALSE(without.eyedropper()->isEnabled());

    std::vector<InlineColorPicker::PickCompletion> asked;
    // The pick function only stores each completion, so the test answers later; two clicks leave
    // two pending requests.
    InlineColorPicker picker({}, [&](InlineColorPicker::PickCompletion done) { asked.push_back(std::move(done)); });
    ASSERT_TRUE(picker.eyedropper()->isEnabled());
    int changes = 0;
    picker.onChange = [&](const RGBA&) { ++changes; };
    picker.setColor(kRed);
    picker.eyedropper()->click();
    picker.eyedropper()->click();
    ASSERT_EQ(asked.size(), 2u);
    asked[0](std::nullopt); // cancelled
    EXPECT_EQ(picker.color(), kRed);
    EXPECT_EQ(changes, 0);
    asked[1](RGBA { 0, 0, 1, 0.5 });
    EXPECT_EQ(picker.color(), (RGBA { 0, 0, 1, 1 })) << "a sampled pixel is opaque";
    EXPECT_EQ(changes, 1);

    // The editor's form hands its picker the eyedropper it was given.
    GradientBuilderView view(
        "ID-2", true, "Gradient", BuiltInGradients::at(0).fill, {}, [](InlineColorPicker::PickCompletion) {});
    // The form's last argument is the pick function it hands on to its picker.
    EXPECT_TRUE(view.picker()->eyedropper()->isEnabled());
}

TEST_F(GradientEditorTest, PickerKeepsItsHueForGreysAndTheSliderCopesWithAnyWidth)
{
    // Built with the form's default swatches so a swatch cell can be clicked.
    InlineColorPicker picker(GradientBuilderView::defaultSwatches());
    picker.resize(400, 200);
    picker.show();
    picker.setColor(kBlue);
    EXPECT_NEAR(picker.hue(), 240, 1e-9);
    static_cast<QAbstractButton*>(picker.swatchCells()[12])->click(); // #8E8E93, nearly grey
    // Grey has no hue of its own, so the picker keeps the 240 it had from blue.
    picker.setColor(RGBA { 0.5, 0.5, 0.5, 1 });
    EXPECT_NEAR(picker.hue(), 240, 1e-9);
    // Full saturation and brightness at the kept hue 240 give pure blue.
    picker.setSaturationBrightnessFromUser(1, 1);
    EXPECT_EQ(picker.color().hexString(), "#0000FF");

    QWidget* slider = picker.hueSlider();
    // Clicks 2 pixels from each end of the hue slider reach hue 0 and hue 360; at 360 the colour
    // is red again.
    test::clickAt(slider, { 2, 9 });
    EXPECT_EQ(picker.hue(), 0);
    test::clickAt(slider, { slider->width() - 2.0, 9 });
    EXPECT_EQ(picker.hue(), 360);
    EXPECT_EQ(picker.color().hexString(), "#FF0000");

    // Narrower than its thumb: no division by nothing, just the two ends.
    slider->setMinimumWidth(0);
    // A 10-pixel slider is narrower than its thumb; clicks still map to the two ends.
    slider->setFixedWidth(10);
    slider->resize(10, 18);
    test::clickAt(slider, { 1, 9 });
    EXPECT_EQ(picker.hue(), 0);
    test::clickAt(slider, { 9, 9 });
    EXPECT_EQ(picker.hue(), 360);
    // Painting the narrow slider must not fail either.
    slider->grab();
}

TEST_F(GradientEditorTest, SwatchesPutRecentColoursBeforeTheDefaults)
{
    auto fresh = form(twoStops());
    EXPECT_EQ(fresh->swatches(), GradientBuilderView::defaultSwatches());

    // Two recent colours, the second equal to default swatch 2.
    PresentSettings::setRecentBackgroundColors({ kGreen, GradientBuilderView::defaultSwatches()[2] });
    auto view = form(twoStops());
    // With two recent colours the list has 16 entries: the recent ones first, then the defaults
    // starting with the first.
    ASSERT_EQ(view->swatches().size(), 16U);
    EXPECT_EQ(view->swatches()[0], kGreen);
    EXPECT_EQ(view->swatches()[1], GradientBuilderView::defaultSwatches()[2]);
    EXPECT_EQ(view->swatches()[2], GradientBuilderView::defaultSwatches()[0]);
}

TEST_F(GradientEditorTest, SaveTrimsTheNameAndRemembersTheColours)
{
    struct Row {
        const char* name;
        QString typed;
        std::string saved;
    };
    // A blank name is saved as "Gradient" and a padded one is trimmed; isNew is false here.
    const Row rows[] = { { "blank", "   ", "Gradient" }, { "padded", "  Dusk \n", "Dusk" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        done.reset();
        auto view = form(twoStops(), false, row.typed);
        view->saveButton()->click();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->id, "ID-1");
        EXPECT_EQ(done->name, row.saved);
        // The saved content is the unchanged two-stop fill.
        EXPECT_EQ(done->content, CustomBackground::Content::gradient(twoStops()));
    }
    // After both saves the recent colours are just the stops' red and blue.
    EXPECT_EQ(PresentSettings::recentBackgroundColors(), (std::vector<RGBA> { kRed, kBlue }));

    // Ten colours: the first eight are kept, newest gradient first.
    std::vector<RGBA> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(RGBA::fromHex(0x101010 * (i + 1)));
    auto many = form(GradientFill::linear(ten, 0));
    many->saveButton()->click();
    const std::vector<RGBA> recent = PresentSettings::recentBackgroundColors();
    // Only the first eight stop colours are kept, in stop order.
    EXPECT_EQ(recent, std::vector<RGBA>(ten.begin(), ten.begin() + 8));
}

TEST_F(GradientEditorTest, CancelReportsNothingAndStoresNothing)
{
    auto view = form(twoStops());
    // A second click on Cancel does not call back again; the single result is empty and no recent
    // colours are written.
    view->cancelButton()->click();
    view->cancelButton()->click();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Settings::contains(SettingsKey::recentBackgroundColors));
}

TEST_F(GradientEditorTest, OneEditorAtATimeAndTheTitleBarCloseLetsItOpenAgain)
{
    int saves = 0;
    auto onSave = [&](const CustomBackground&) { ++saves; };
    // presentNew opens the single editor window, titled "New Gradient" with an Add button.
    GradientBuilder::presentNew(nullptr, BuiltInGradients::at(0).fill, QStringLiteral("Gradient"), onSave);
    QDialog* first = GradientBuilder::openWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("New Gradient"));
    EXPECT_EQ(GradientBuilder::openForm()->saveButton()->text(), QStringLiteral("Add"));
    // A second request while a window is open keeps that window and its form, so the name stays
    // "Gradient".
    GradientBuilder::presentNew(nullptr, BuiltInGradients::at(1).fill, QStringLiteral("Other"), onSave);
    EXPECT_EQ(GradientBuilder::openWindow(), first);
    EXPECT_EQ(GradientBuilder::openForm()->nameField()->text(), QStringLiteral("Gradient"));

    // Closing from the title bar clears the open window without saving.
    first->close();
    EXPECT_EQ(GradientBuilder::openWindow(), nullptr);
    EXPECT_EQ(saves, 0);

    const CustomBackground existing { "KEEP", "Mine", CustomBackground::Content::gradient(twoStops()) };
    std::optional<CustomBackground> saved;
    // presentEdit titles the window "Edit Gradient" and, on save, passes back the background with
    // its id and name kept.
    GradientBuilder::presentEdit(nullptr, existing, [&](const CustomBackground& result) {
        EXPECT_EQ(GradientBuilder::openWindow(), nullptr); // the window has gone first
        saved = result;
    });
    ASSERT_NE(GradientBuilder::openWindow(), nullptr);
    EXPECT_EQ(GradientBuilder::openWindow()->windowTitle(), QStringLiteral("Edit Gradient"));
    GradientBuilder::openForm()->saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, "KEEP");
    EXPECT_EQ(saved->name, "Mine");

    // Escape cancels like the button.
    GradientBuilder::presentNew(nullptr, BuiltInGradients::at(0).fill, QStringLiteral("Gradient"), onSave);
    // After Escape the window is gone and the save callback was never called.
    QTest::keyClick(GradientBuilder::openWindow(), Qt::Key_Escape);
    EXPECT_EQ(GradientBuilder::openWindow(), nullptr);
    EXPECT_EQ(saves, 0);

    // An image background has nothing to edit.
    GradientBuilder::presentEdit(nullptr, { "IMG", "Photo", CustomBackground::Content::image("a.png") }, onSave);
    // No window opens for an image background.
    EXPECT_EQ(GradientBuilder::openWindow(), nullptr);
}

TEST_F(GradientEditorTest, NewGradientsGetAFreshIdEachTime)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        // Each round opens a new editor and saves it at once, recording the id it was given.
        GradientBuilder::presentNew(nullptr, BuiltInGradients::at(0).fill, QStringLiteral("Gradient"),
            [&](const CustomBackground& made) { ids.push_back(made.id); });
        GradientBuilder::openForm()->saveButton()->click();
    }
    ASSERT_EQ(ids.size(), 2U);
    EXPECT_NE(ids[0], ids[1]);
    // The two ids differ and each is 36 characters long.
    EXPECT_EQ(ids[0].size(), 36U);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
