/*
 * Tests of the recording inspector that drive it the way a person would. Each test builds a
 * Sidebar around an inspector holding a starting style, then finds controls by object name (tiles,
 * sliders, switches, gallery cards, menus and alerts) and uses them. It then checks what the
 * inspector reported: styles in changes, provisional looks in previews, zoom depths in
 * zoomChanges, plus section summaries and stored presets. The fixture's storeStyles and
 * storedStyles go through RecordingSettings, so presets saved by one inspector are visible to
 * another. settingsFile() shows whether anything was written to disk.
 */
#include "ZorvApp/recordingeditor/RecordingInspector.h"

#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/PresetGalleryView.h"
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/recording/RecordingSettings.h"
#include "core/recording/RecordingCatalogPreset.h"

#include "support/app/InspectorDriver.h"
#include "support/app/PresentSettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A style no catalog entry has.
RecordingStyle styleWith(double padding)
{
    // Styles built here differ only in padding, so tests tell presets apart by number alone, e.g.
    // styleWith(1), styleWith(2) and styleWith(3) in the deletion test.
    RecordingStyle style;
    style.backgroundOn = true;
    style.background.padding = padding;
    style.background.backdrop = Presentation::Backdrop::solid({ 0.2, 0.4, 0.6, 1 });
    return style;
}

// Each call generates a fresh Uuid, so two segments with the same scale are still different zooms;
// every one spans 1 to 3.
ZoomSegment zoom(double scale)
{
    ZoomSegment segment;
    segment.id = Uuid::generate();
    segment.start = 1;
    segment.end = 3;
    segment.scale = scale;
    return segment;
}

// The recording inspector as the recording editor holds it, with the zoom changes it reports too.
struct Sidebar : test::InspectorDriver<RecordingInspector, RecordingStyle> {
    // The width is the sidebar panel's fixed width; tests pass a short height (400) to force
    // scrolling or a tall one (2600) so every row fits.
    explicit Sidebar(const RecordingStyle& style, int height = 900)
        : InspectorDriver(std::make_unique<RecordingInspector>(style), QSize(SidebarPanel::kWidth, height))
    {
        // Every depth the inspector reports for the selected zoom is kept in order; removing the
        // zoom reports nullopt.
        inspector->onSelectedZoomChange = [this](std::optional<double> depth) { zoomChanges.push_back(depth); };
    }

    QAbstractButton* button(const char* name) const { return inspector->findChild<QAbstractButton*>(name); }
    QWidget* widget(const char* name) const { return inspector->findChild<QWidget*>(name); }
    // Matches tiles by object name first, then by caption, and returns the first match or nullptr,
    // so a misspelt caption fails at the dereference in the test.
    PreviewTile* tile(const char* kind, const QString& caption) const
    {
        for (PreviewTile* tile : inspector->findChildren<PreviewTile*>(QString::fromLatin1(kind)))
            if (tile->caption() == caption)
                return tile;
        return nullptr;
    }
    // Resolution choices are found by their button text among all buttons under resolutionControl;
    // nullptr if none matches.
    QAbstractButton* resolution(const QString& title) const
    {
        for (QAbstractButton* b : widget("resolutionControl")->findChildren<QAbstractButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    QString valueOf(const char* sliderName) const
    {
        // The value label sits beside its slider in the same row.
        QWidget* row = slider(sliderName)->parentWidget();
        // Only direct children count, so labels nested deeper in the row are ignored; a row with
        // no label gives an empty string.
        const QList<QLabel*> labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        return labels.isEmpty() ? QString() : labels.back()->text();
    }

    std::vector<std::optional<double>> zoomChanges;
};

class RecordingInspectorTest : public test::PresentSettingsFixture {
protected:
    // Replaces the whole stored library, not just one preset, so each test starts from exactly the
    // presets it lists.
    static void storeStyles(const std::vector<RecordingPreset>& presets)
    {
        RecordingPresetLibrary library;
        library.presets = presets;
        RecordingSettings::setRecordingPresets(library);
    }
    static std::vector<RecordingPreset> storedStyles() { return RecordingSettings::recordingPresets().presets; }
};

TEST_F(RecordingInspectorTest, EachControlReportsTheWholeNewStyle)
{
    // Padding 64 matches no catalog entry, so no preset starts out active.
    const RecordingStyle start = styleWith(64);
    Sidebar sidebar(start);
    RecordingStyle expected = start;
    // The expected style accumulates one field per step, so each check also proves that earlier
    // changes are still carried in the newly reported style and in style().
    auto expectReported = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(sidebar.changes.empty());
        EXPECT_EQ(sidebar.changes.back(), expected);
        EXPECT_EQ(sidebar.inspector->style(), expected);
    };

    sidebar.tile("formatTile", "1:1")->click();
    expected.format = RecordingStyle::Format::square;
    expectReported("format");
    sidebar.resolution("720p")->click();
    expected.resolution = RecordingStyle::Resolution::p720;
    expectReported("resolution");
    // The square format at 720p reads as the format's hint followed by " · 720×720".
    EXPECT_EQ(sidebar.inspector->findChild<QLabel*>("formatSize")->text(),
        QString::fromStdString(std::string(hint(RecordingStyle::Format::square))) + QString::fromUtf8(" · 720×720"));
    sidebar.button("fillSwitch")->click();
    expected.fillFrame = true;
    expectReported("fill");

    sidebar.slider("paddingSlider")->setValue(120);
    expected.background.padding = 120;
    expectReported("padding");
    sidebar.tile("frameTile", "Window")->click();
    expected.background.frame = Presentation::Frame::window;
    expectReported("frame");

    // Size is in hundredths on the slider: 250 gives a pointer 2.5 times its size, shown as
    // "2.5×".
    sidebar.slider("sizeSlider")->setValue(250);
    expected.cursor.size = 2.5;
    expectReported("pointer size");
    EXPECT_EQ(sidebar.valueOf("sizeSlider"), QString::fromUtf8("2.5×"));
    // Smoothing is in hundredths too: 25 becomes 0.25 and reads "25%".
    sidebar.slider("smoothingSlider")->setValue(25);
    expected.cursor.smoothing = 0.25;
    expectReported("smoothing");
    EXPECT_EQ(sidebar.valueOf("smoothingSlider"), "25%");
    sidebar.button("clicksSwitch")->click();
    expected.cursor.clicks = false;
    expectReported("click rings");
    sidebar.button("idleSwitch")->click();
    expected.cursor.hideWhenIdle = true;
    expectReported("hide when still");
    sidebar.button("cursorSwitch")->click();
    expected.cursor.show = false;
    expectReported("pointer off");

    sidebar.button("autoZoomSwitch")->click();
    expected.autoZoom = true;
    expectReported("zoom on clicks");
    // 183 would be 1.83, which snaps to the nearest twentieth, 1.85. The slider is then set back
    // to 185, and the section summary rounds it to one decimal, 1.9.
    sidebar.slider("depthSlider")->setValue(183);
    expected.zoomDepth = 1.85;
    expectReported("depth snaps to twentieths");
    EXPECT_EQ(sidebar.slider("depthSlider")->value(), 185) << "the slider snaps to the stored value";
    EXPECT_EQ(sidebar.section("zoom")->summary(), QString::fromUtf8("On clicks · 1.9×"));

    // The speed slider runs opposite to the stored duration: the middle value 100 shows 0.8 s, and
    // the maximum gives the shortest, 0.3 s.
    EXPECT_EQ(sidebar.slider("speedSlider")->value(), 100) << "a 0.8 s transition sits at 1.0";
    EXPECT_EQ(sidebar.valueOf("speedSlider"), "0.8s");
    sidebar.slider("speedSlider")->setValue(sidebar.slider("speedSlider")->maximum());
    expected.zoomSpeed = 0.3;
    expectReported("speed runs against the slider");

    // 40 becomes 0.4, summarised as "40%"; zero shows "Off" instead of "0%".
    sidebar.slider("blurSlider")->setValue(40);
    expected.motionBlur = 0.4;
    expectReported("blur");
    EXPECT_EQ(sidebar.section("blur")->summary(), "40%");
    sidebar.slider("blurSlider")->setValue(0);
    EXPECT_EQ(sidebar.valueOf("blurSlider"), "Off");
}

TEST_F(RecordingInspectorTest, ChoosingABackdropReportsItAndTurnsTheBackgroundOn)
{
    // The background starts off, so the test can see that choosing a backdrop switches it on.
    RecordingStyle start = styleWith(40);
    start.backgroundOn = false;
    Sidebar sidebar(start);
    EXPECT_FALSE(sidebar.button("backgroundSwitch")->isChecked());
    // Every picker tile is checked: none may offer a transparent backdrop.
    for (const BackdropPicker::Tile& tile : sidebar.picker()->tiles()) {
        EXPECT_FALSE(std::holds_alternative<Presentation::Backdrop::Transparent>(tile.backdrop.value))
            << "a recording's background is never see-through";
    }

    const BackdropPicker::Tile* gradient = nullptr;
    // A pointer into tiles() is kept, so the picker must not rebuild its tiles before the press.
    for (const BackdropPicker::Tile& tile : sidebar.picker()->tiles())
        if (tile.backdrop == Presentation::Backdrop::gradient(2))
            gradient = &tile;
    ASSERT_NE(gradient, nullptr);
    // A press alone chooses the tile; no release is sent.
    QTest::mousePress(gradient->tile, Qt::LeftButton);

    RecordingStyle expected = start;
    expected.backgroundOn = true;
    expected.background.backdrop = Presentation::Backdrop::gradient(2);
    // Both the new backdrop and backgroundOn arrive in a single report, not two.
    ASSERT_EQ(sidebar.changes.size(), 1u);
    EXPECT_EQ(sidebar.changes.back(), expected);
    EXPECT_TRUE(sidebar.button("backgroundSwitch")->isChecked());
}

TEST_F(RecordingInspectorTest, ApplyingACatalogPresetReportsItsStyle)
{
    Sidebar sidebar(styleWith(64));
    sidebar.showAll();
    const auto& catalog = RecordingPreset::catalog();
    // The last catalog entry is picked, so the test does not rely on the first one being special.
    const int pick = static_cast<int>(catalog.size()) - 1;
    QAbstractButton* card = sidebar.gallery()->cardView(PresetRef::builtIn(pick));
    ASSERT_NE(card, nullptr);
    QTest::mousePress(card, Qt::LeftButton);

    const RecordingPreset& preset = catalog[static_cast<std::size_t>(pick)].preset;
    ASSERT_EQ(sidebar.changes.size(), 1u);
    EXPECT_EQ(sidebar.changes.back(), preset.style);
    ASSERT_FALSE(sidebar.previews.empty());
    // Applying a preset reports nullopt as the last preview, clearing any look shown while
    // hovering.
    EXPECT_EQ(sidebar.previews.back(), std::nullopt) << "applying ends any provisional look";
    EXPECT_EQ(sidebar.gallery()->active(), PresetRef::builtIn(pick));
    EXPECT_EQ(sidebar.section("presets")->summary(), QString::fromStdString(preset.name));

    // A change by hand marks it edited; picking it again clears the mark.
    sidebar.slider("blurSlider")->setValue(sidebar.slider("blurSlider")->value() == 50 ? 60 : 50);
    EXPECT_EQ(
        sidebar.section("presets")->summary(), QString::fromStdString(preset.name) + QString::fromUtf8(" · Edited"));
    QTest::mousePress(sidebar.gallery()->cardView(PresetRef::builtIn(pick)), Qt::LeftButton);
    EXPECT_EQ(sidebar.section("presets")->summary(), QString::fromStdString(preset.name));
}

// The sidebar scrolls as one: every row of the gallery shows in it, none scrolls inside it.
TEST_F(RecordingInspectorTest, ThePresetsScrollWithTheSidebarAsOne)
{
    Sidebar sidebar(styleWith(64));
    sidebar.showAll();
    QApplication::processEvents();
    PresetGalleryView* gallery = sidebar.gallery();
    // At least eight cards means four or more rows, enough that an inner scroll would be needed if
    // the grid kept its own height.
    ASSERT_GE(gallery->shownRefs().size(), 8u) << "four rows or more";
    // A zero maximum means the grid never scrolls on its own; each card must also lie wholly
    // inside its viewport.
    EXPECT_EQ(gallery->gridScroll()->verticalScrollBar()->maximum(), 0);
    const QRect seen(QPoint(0, 0), gallery->gridScroll()->viewport()->size());
    for (const PresetRef& ref : gallery->shownRefs()) {
        QAbstractButton* card = gallery->cardView(ref);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(seen.contains(QRect(card->mapTo(gallery->gridScroll()->viewport(), QPoint(0, 0)), card->size())));
    }
}

TEST_F(RecordingInspectorTest, HoveringACardPreviewsItAndStoresNothing)
{
    // One saved preset, reachable as yours(0), with a style different from the inspector's.
    storeStyles({ { "Mine", styleWith(30) } });
    Sidebar sidebar(styleWith(64));
    sidebar.showAll();
    // A snapshot of the settings file, compared at the end to prove that hovering wrote nothing.
    const std::string before = settingsFile();

    QAbstractButton* card = sidebar.gallery()->cardView(PresetRef::yours(0));
    ASSERT_NE(card, nullptr);
    // Local, scene and global positions are the same point; only the enter itself matters.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    // Entering previews the card's style; leaving reports nullopt, so exactly two previews are
    // expected.
    ASSERT_EQ(sidebar.previews.size(), 1u);
    EXPECT_EQ(sidebar.previews[0], styleWith(30));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    ASSERT_EQ(sidebar.previews.size(), 2u);
    EXPECT_EQ(sidebar.previews[1], std::nullopt);

    EXPECT_TRUE(sidebar.changes.empty());
    EXPECT_EQ(sidebar.inspector->style(), styleWith(64));
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(RecordingInspectorTest, SavingTheStyleMakesAPresetSeenByEveryInspector)
{
    // Both inspectors exist before the save, so the second must pick up the new preset without
    // being rebuilt.
    Sidebar first(styleWith(48));
    Sidebar second(styleWith(10));
    first.gallery()->saveButton()->click();
    first.answerNameSheet("Demo look");

    EXPECT_EQ(first.gallery()->active(), PresetRef::yours(0));
    ASSERT_FALSE(first.gallery()->cards().empty());
    EXPECT_EQ(first.gallery()->cards().front().name, "Demo look");
    EXPECT_NE(settingsFile().find("Demo look"), std::string::npos);
    // The saved preset holds the first inspector's style (padding 48) under the typed name, and it
    // is the only one stored.
    EXPECT_EQ(storedStyles(), (std::vector<RecordingPreset> { { "Demo look", styleWith(48) } }));
    EXPECT_TRUE(first.changes.empty()) << "saving leaves the style as it is";
    EXPECT_EQ(first.section("presets")->summary(), "Demo look");

    ASSERT_FALSE(second.gallery()->cards().empty());
    EXPECT_EQ(second.gallery()->cards().front().name, "Demo look") << "no stale copy in the other window";
    // The second inspector's style (padding 10) matches no preset, so none becomes active there.
    EXPECT_EQ(second.gallery()->active(), std::nullopt);
}

TEST_F(RecordingInspectorTest, StartsOnTheSavedPresetBeforeTheBuiltInOne)
{
    const RecordingPreset& builtIn = RecordingPreset::catalog().front().preset;
    // "Copy" at index 1 holds the built-in's style, so that style matches both a saved and a
    // built-in preset.
    storeStyles({ { "Other", styleWith(5) }, { "Copy", builtIn.style } });
    Sidebar sidebar(builtIn.style);
    // When a style matches both, the saved preset is chosen over the built-in one.
    EXPECT_EQ(sidebar.gallery()->active(), PresetRef::yours(1));
    Sidebar mine(styleWith(5));
    EXPECT_EQ(mine.gallery()->active(), PresetRef::yours(0));
}

TEST_F(RecordingInspectorTest, DeletingASavedPresetAsksFirstAndKeepsTheActiveOne)
{
    // The starting style matches only "Third", at index 2.
    storeStyles({ { "First", styleWith(1) }, { "Second", styleWith(2) }, { "Third", styleWith(3) } });
    Sidebar sidebar(styleWith(3));
    ASSERT_EQ(sidebar.gallery()->active(), PresetRef::yours(2));

    // The card menu's last action is taken to be delete. The alert is found by name and answered
    // by button role; an ASSERT failing here ends only the lambda, not the test.
    auto remove = [&](int index, bool confirm) {
        QMenu* menu = sidebar.gallery()->cardMenu(PresetRef::yours(index));
        ASSERT_NE(menu, nullptr);
        menu->actions().back()->trigger();
        QApplication::processEvents();
        auto* alert = sidebar.inspector->findChild<QMessageBox*>("presetDeleteAlert");
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* b : alert->buttons())
            if (alert->buttonRole(b) == (confirm ? QMessageBox::DestructiveRole : QMessageBox::RejectRole))
                b->click();
        // Events are processed so the answer takes effect before storage is read.
        QApplication::processEvents();
    };

    remove(0, false);
    EXPECT_EQ(storedStyles().size(), 3u) << "Cancel keeps it";
    remove(0, true);
    EXPECT_EQ(storedStyles(), (std::vector<RecordingPreset> { { "Second", styleWith(2) }, { "Third", styleWith(3) } }));
    // Deleting index 0 shifts "Third" from 2 to 1, and the active mark follows it.
    EXPECT_EQ(sidebar.gallery()->active(), PresetRef::yours(1)) << "the same preset, one place up";
    // Deleting the active preset itself leaves none active and the summary "None", yet the style
    // is unchanged.
    remove(1, true);
    EXPECT_EQ(sidebar.gallery()->active(), std::nullopt);
    EXPECT_EQ(sidebar.section("presets")->summary(), "None");
    EXPECT_TRUE(sidebar.changes.empty());
}

TEST_F(RecordingInspectorTest, TheOriginalFormatHidesResolutionAndFill)
{
    // A default style uses the original format, which has no resolution or fill to choose.
    Sidebar sidebar(RecordingStyle {});
    // Either state passes: the control may be hidden itself or sit inside something not shown.
    EXPECT_TRUE(sidebar.widget("resolutionControl")->isHidden() || !sidebar.widget("resolutionControl")->isVisible());
    EXPECT_FALSE(sidebar.button("fillSwitch")->isVisible());
    EXPECT_EQ(sidebar.inspector->findChild<QLabel*>("formatSize")->text(), "The recording's own size");
    EXPECT_EQ(sidebar.section("format")->summary(), "Original");
    sidebar.tile("formatTile", "16:9")->click();
    EXPECT_TRUE(sidebar.button("fillSwitch")->isVisible());
    EXPECT_EQ(sidebar.section("format")->summary(), QString::fromUtf8("16:9 · 1080p"));
}

TEST_F(RecordingInspectorTest, TheZoomCardShowsOnlyWithASelectedZoom)
{
    // At a height of 400 the zoom card lies below the visible part of the sidebar, so reaching it
    // needs a scroll.
    Sidebar sidebar(styleWith(20), 400);
    QWidget* card = sidebar.widget("selectedZoomCard");
    EXPECT_FALSE(card->isVisible());

    // Selected while its section is collapsed: the section opens and the card scrolls into view.
    Settings::setBool(sidebar.section("zoom")->defaultsKey(), true);
    sidebar.section("zoom")->update();
    const ZoomSegment selected = zoom(2.0);
    sidebar.inspector->showSelectedZoom(selected);
    QApplication::processEvents();
    EXPECT_FALSE(sidebar.section("zoom")->isCollapsed());
    ASSERT_TRUE(card->isVisible());
    auto* scroll = sidebar.inspector->findChild<QScrollArea*>("inspectorScroll");
    const QRect seen(QPoint(0, 0), scroll->viewport()->size());
    const QRect cardRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
    EXPECT_TRUE(seen.contains(cardRect)) << "the card is scrolled into view";

    // 233 snaps to 2.35 like the style's depth, and goes only to zoomChanges, not changes.
    sidebar.slider("selectedDepthSlider")->setValue(233);
    ASSERT_EQ(sidebar.zoomChanges.size(), 1u);
    EXPECT_EQ(sidebar.zoomChanges.back(), 2.35);
    EXPECT_EQ(sidebar.valueOf("selectedDepthSlider"), QString::asprintf("%.1f\u00D7", 2.35));
    EXPECT_TRUE(sidebar.changes.empty()) << "a zoom's depth is not part of the style";

    // The owner reports the same zoom back after changing it: no new scroll.
    scroll->verticalScrollBar()->setValue(0);
    ZoomSegment changedZoom = selected;
    changedZoom.scale = 2.35;
    sidebar.inspector->showSelectedZoom(changedZoom);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(sidebar.slider("selectedDepthSlider")->value(), 235);

    // Removing only asks the owner; the card stays until showSelectedZoom(nullopt) arrives.
    sidebar.button("removeZoomButton")->click();
    ASSERT_EQ(sidebar.zoomChanges.size(), 2u);
    EXPECT_EQ(sidebar.zoomChanges.back(), std::nullopt);
    EXPECT_TRUE(card->isVisible()) << "nothing changes until the owner reports the new selection";
    sidebar.inspector->showSelectedZoom(std::nullopt);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(RecordingInspectorTest, EveryRowIsLabelledAndUnclipped)
{
    RecordingStyle style = styleWith(40);
    style.format = RecordingStyle::Format::landscape;
    // Landscape brings back the resolution and fill rows, the tall height lets every row lay out
    // at full size, and the selected zoom shows its card, so the check covers the most rows.
    Sidebar sidebar(style, 2600);
    sidebar.inspector->showSelectedZoom(zoom(1.8));
    QApplication::processEvents();

    for (QLabel* label : sidebar.inspector->findChildren<QLabel*>()) {
        // Wrapping labels, labels that may be squeezed, hidden ones and empty ones are skipped;
        // every other label must be at least as wide as its text.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()
            || label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    for (QSlider* slider : sidebar.inspector->findChildren<QSlider*>()) {
        if (!slider->isVisible())
            continue;
        SCOPED_TRACE(slider->objectName().toStdString());
        EXPECT_FALSE(slider->accessibleName().isEmpty());
        // Each visible slider needs an accessible name and at least 60 pixels of width.
        EXPECT_GE(slider->width(), 60);
    }
    // For a look by eye: ZORVIK_GRAB_RECORDING_INSPECTOR names the picture to write.
    if (const char* path = std::getenv("ZORVIK_GRAB_RECORDING_INSPECTOR"))
        sidebar.inspector->grab().save(QString::fromLocal8Bit(path));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
