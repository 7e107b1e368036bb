/*
 * Checks flatten, which turns a Capture and its EditorState into one finished image. The tests
 * cover several cases: the input comes back untouched when there is nothing to draw, the output is
 * redrawn at a crop or a grown canvas, and padding is filled according to the background choice.
 * In present mode only redactions are kept, and the result is handed to an optional
 * PresentationRender. Each test works on the shared 200 × 100 capture at scale 2 and probes output
 * pixels with colourNear or countNear. The last test sends the edits through HistoryStore first,
 * so flatten sees a state that was stored and read back.
 */
#include "ZorvApp/editor/Flattening.h"

#include "RenderProbes.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/history/HistoryStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::colourNear;
using test::countNear;
using test::mark;

// A blue picture in a red frame, so the edge colour differs from the middle.
QImage framed(int width, int height)
{
    // RGBX has no alpha channel, so the source is opaque; after the 8-pixel red border, blue
    // covers x 8 to 191 and y 8 to 91.
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(QColor(200, 20, 20));
    QPainter painter(&image);
    painter.fillRect(8, 8, width - 16, height - 16, QColor(30, 140, 220));
    return image;
}

Presentation look()
{
    Presentation presentation;
    presentation.padding = 40;
    return presentation;
}

class FlatteningTest : public testing::Test {
protected:
    // Image, scale and history ID in that order; the tests expect scale 2 and this ID to reach the
    // outputs.
    Capture capture { framed(200, 100), 2, std::string("ENTRY") };
};

TEST_F(FlatteningTest, NothingToDrawKeepsTheImage)
{
    const Capture out = flatten(capture, EditorState {}, {});
    // Equal cache keys mean the same image data came back, not a redrawn copy.
    EXPECT_EQ(out.image.cacheKey(), capture.image.cacheKey());
    EXPECT_EQ(out.scale, 2);
    EXPECT_EQ(out.historyID, capture.historyID);
}

TEST_F(FlatteningTest, ACropAloneIsRedrawnAtTheRectanglesSize)
{
    EditorState state;
    // x from 20.4 to 119.6 rounds out to 20 and 120, so the output is 100 wide; output (50, 25) is
    // source (70, 35), inside the blue.
    state.canvas = Rect { 20.4, 10, 99.2, 50 };
    const Capture out = flatten(capture, state, {});
    // Stored rectangles are whole pixels already; a stray fraction still rounds outwards.
    EXPECT_EQ(out.image.size(), QSize(100, 50));
    EXPECT_TRUE(colourNear(out.image, 50, 25, QColor(30, 140, 220)));
    EXPECT_EQ(out.historyID, capture.historyID);
}

TEST_F(FlatteningTest, MarksCrossingTheImageGrowTheCanvasByTheScaledMargin)
{
    EditorState state;
    state.annotations = { mark(AnnotationKind::rectangle, { 150, 20 }, { 300, 80 }),
        // Measures and spotlights never grow it.
        mark(AnnotationKind::measure, { 0, 0 }, { 0, 900 }), mark(AnnotationKind::spotlight, { -500, 0 }, { 10, 10 }) };
    state.background = CanvasBackground::white;
    const Capture out = flatten(capture, state, {});
    // The rectangle reaches x 300, past the 200-wide image, so the canvas runs to 300 plus 48 on
    // the right; it stays inside vertically, so the height stays 100.
    EXPECT_EQ(out.image.size(), QSize(300 + 48, 100));
    // White padding under the spotlight's dimming.
    EXPECT_TRUE(colourNear(out.image, 320, 50, QColor(115, 115, 115), 2));
}

TEST_F(FlatteningTest, PaddingTakesTheBackgroundChoice)
{
    struct Row {
        const char* name;
        CanvasBackground background;
        QColor padding;
    };
    const Row rows[] = {
        { "transparent_leaves_it_clear", CanvasBackground::transparent, QColor(0, 0, 0, 0) },
        { "auto_takes_the_edge_colour", CanvasBackground::autoEdge, QColor(200, 20, 20) },
        { "white", CanvasBackground::white, QColor(255, 255, 255) },
        { "black", CanvasBackground::black, QColor(0, 0, 0) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorState state;
        // A 30-pixel band on each side of the 200 × 100 image: (5, 5) lies in it, and (130, 80)
        // maps back to (100, 50) in the blue.
        state.canvas = Rect { -30, -30, 260, 160 };
        state.background = row.background;
        const Capture out = flatten(capture, state, {});
        ASSERT_EQ(out.image.size(), QSize(260, 160));
        // The tolerance also applies to alpha, which is how the transparent row is checked for
        // zero alpha.
        EXPECT_TRUE(colourNear(out.image, 5, 5, row.padding, 12));
        EXPECT_TRUE(colourNear(out.image, 130, 80, QColor(30, 140, 220)));
    }
}

TEST_F(FlatteningTest, PresentModeKeepsOnlyRedactionsAndAppliesTheLook)
{
    EditorState state;
    state.annotations = { mark(AnnotationKind::arrow, { 10, 50 }, { 190, 50 }, { 1, 1, 0, 1 }, 8),
        mark(AnnotationKind::blur, { 0, 0 }, { 60, 100 }) };
    state.presentation = look();

    // Without a Present renderer the clean image comes back.
    const Capture clean = flatten(capture, state, {});
    // The padding of 40 is ignored here, so the size stays 200 × 100. No yellow pixel means the
    // arrow was dropped, and a changed pixel at (0, 50) means the blur over the left 60 columns
    // was still applied.
    EXPECT_EQ(clean.image.size(), QSize(200, 100));
    EXPECT_EQ(countNear(clean.image, clean.image.rect(), QColor(255, 255, 0), 30), 0);
    EXPECT_NE(clean.image.pixelColor(0, 50), capture.image.pixelColor(0, 50));

    Presentation seen;
    // The stub records the Presentation it receives and returns dark green 80 larger each way,
    // with scale 1 and no history ID, so the checks show which fields come from the renderer and
    // which flatten takes from the capture.
    const PresentationRender render = [&seen](const Capture& input, const Presentation& presentation) {
        seen = presentation;
        QImage framedLook(input.image.width() + 80, input.image.height() + 80, QImage::Format_ARGB32);
        framedLook.fill(Qt::darkGreen);
        return std::optional(Capture { framedLook, 1, std::nullopt });
    };
    const Capture presented = flatten(capture, state, render);
    EXPECT_EQ(seen, look());
    EXPECT_EQ(presented.image.size(), QSize(280, 180));
    EXPECT_EQ(presented.scale, 1);
    // The renderer returned no ID, so this one has to come from the capture.
    EXPECT_EQ(presented.historyID, capture.historyID);

    // A failing Present render falls back to the clean image.
    const PresentationRender failing = [](const Capture&, const Presentation&) { return std::optional<Capture>(); };
    EXPECT_EQ(flatten(capture, state, failing).image.size(), QSize(200, 100));
}

TEST_F(FlatteningTest, RendersAStoredCaptureWithItsStoredEdits)
{
    const test::TempDir settingsFolder;
    // Settings go to a file in a temporary folder, so the test reads and writes only its own
    // settings.
    Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
    Settings::registerDefaults();
    const std::optional<std::string> id = HistoryStore::add(capture);
    ASSERT_TRUE(id);
    EditorState edits;
    // A blue counter at the image's middle; the canvas adds 20 pixels on the left, so its centre
    // lands at output x 120 and (132, 50) is still inside it.
    edits.annotations = { mark(AnnotationKind::counter, { 100, 50 }, { 100, 50 }, { 0, 0, 1, 1 }, 3, 20, {}, 1) };
    edits.canvas = Rect { -20, 0, 240, 100 };
    edits.background = CanvasBackground::black;
    HistoryStore::update(*id, edits);

    const std::optional<std::pair<Capture, EditorState>> loaded = HistoryStore::load(*id);
    ASSERT_TRUE(loaded);
    // The loaded state must equal the edits field for field, so anything update does not store
    // shows up here.
    EXPECT_EQ(loaded->second, edits);
    const Capture out = flatten(loaded->first, loaded->second, {});
    EXPECT_EQ(out.image.size(), QSize(240, 100));
    // The ID is the one add returned, not the fixture's placeholder.
    EXPECT_EQ(out.historyID, id);
    EXPECT_TRUE(colourNear(out.image, 5, 50, QColor(0, 0, 0)));
    EXPECT_TRUE(colourNear(out.image, 120 + 12, 50, QColor(0, 0, 255)));
    // Queued writes finish before the history folder is deleted, so none lands after the removal.
    HistoryStore::waitForPendingWrites();
    QDir(HistoryStore::rootFolder()).removeRecursively();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
