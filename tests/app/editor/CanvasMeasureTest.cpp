/*
 * Tests the measuring guides and the colour probe on a grey image with one white button. Holding
 * an arrow key measures the run of like pixels under the pointer along that axis, and a click
 * while it is held stamps measure marks. Tab copies the hovered pixel's colour in the colorFormat
 * setting. Held keys are pressed without release, so each test lets them go or relies on focus
 * loss.
 */
#include "CanvasFixture.h"

#include "ZorvApp/kit/Toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A grey 400 × 300 capture at scale 2 with a white 200 × 100 pixel button at (100, 100).
QImage buttonImage()
{
    QImage image = test::plainImage(400, 300);
    QPainter painter(&image);
    painter.fillRect(QRect(100, 100, 200, 100), Qt::white);
    return image;
}

class CanvasMeasureTest : public CanvasViewTest {
protected:
    void SetUp() override
    {
        CanvasViewTest::SetUp();
        // The fixture's own open runs first, then this one replaces it with the button image.
        open(QSize(400, 300), 2, {}, buttonImage());
    }
    // Presses without releasing, so the axis stays active until letGo.
    void hold(Qt::Key k) { QTest::keyPress(canvas.get(), k); }
    void letGo(Qt::Key k) { QTest::keyRelease(canvas.get(), k); }
};

TEST_F(CanvasMeasureTest, ArrowKeysMeasureTheRunUnderThePointerAndAClickStampsIt)
{
    hoverAt({ 150, 150 });
    hold(Qt::Key_Right);
    const auto across = canvas->measurement(CanvasView::Axis::horizontal);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->from, (Point { 100, 150.5 }));
    EXPECT_EQ(across->to, (Point { 300, 150.5 }));
    // The run spans pixels 100 to 300 at the pixel row's centre 150.5. Its 200 pixels are 100
    // points at scale 2.
    EXPECT_EQ(across->points, 100);

    click({ 150, 150 });
    ASSERT_EQ(items().size(), 1u);
    const Annotation stamp = items()[0];
    EXPECT_EQ(stamp.kind, AnnotationKind::measure);
    // The stamp text uses the point value, not the pixel count.
    EXPECT_EQ(stamp.text, "100px");
    EXPECT_EQ(stamp.color, RGBA::red);
    EXPECT_EQ(stamp.lineWidth, 3);
    EXPECT_EQ(stamp.fontSize, 24);

    // Both axes stamp together in one undo step.
    hold(Qt::Key_Up);
    EXPECT_EQ(canvas->measureAxes().size(), 2u);
    click({ 150, 150 });
    ASSERT_EQ(items().size(), 3u);
    // The vertical run is 100 pixels, so 50 points.
    EXPECT_EQ(items()[2].text, "50px");
    canvas->undo();
    // One undo takes back both stamps from the same click.
    EXPECT_EQ(items().size(), 1u);

    letGo(Qt::Key_Up);
    letGo(Qt::Key_Right);
    EXPECT_TRUE(canvas->measureAxes().empty());
    // Without held arrows a click with the arrow tool is an ordinary press again.
    canvas->setTool(Tool::arrow);
    drag({ 10, 10 }, { 60, 60 });
    EXPECT_EQ(items().back().kind, AnnotationKind::arrow);
}

TEST_F(CanvasMeasureTest, AGentleGradientIsOneRun)
{
    QImage ramp(64, 8, QImage::Format_ARGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            ramp.setPixelColor(x, y, QColor(4 * x, 4 * x, 4 * x));
    open(QSize(64, 8), 2, {}, ramp);
    hoverAt({ 10, 4 });
    hold(Qt::Key_Left);
    const auto run = canvas->measurement(CanvasView::Axis::horizontal);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->from.x, 0);
    EXPECT_EQ(run->to.x, 64);
    // Steps of 4 per pixel count as one run across all 64 pixels, giving 32 points at scale 2.
    EXPECT_EQ(run->points, 32);
}

TEST_F(CanvasMeasureTest, NothingToMeasureStampsNothing)
{
    struct Row {
        const char* name;
        Point at;
    };
    // Both points lie off the image, one in the side margin and one below it.
    const Row rows[] = { { "gutter", { -50, 150 } }, { "below_the_image", { 150, 320 } } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hoverAt(row.at);
        hold(Qt::Key_Down);
        EXPECT_FALSE(canvas->measurement(CanvasView::Axis::vertical));
        canvas->setTool(Tool::rectangle);
        click(row.at);
        // Even with a drawing tool, a click while an axis is held and nothing is measured adds no
        // mark.
        EXPECT_TRUE(items().empty());
        letGo(Qt::Key_Down);
    }
}

TEST_F(CanvasMeasureTest, LosingFocusOrCropModeKeepStampsOut)
{
    hoverAt({ 150, 150 });
    hold(Qt::Key_Right);
    canvas->setTool(Tool::crop);
    // In crop mode a press acts on the crop, not on the guides.
    drag({ -100, -100 }, { 50, 50 });
    EXPECT_TRUE(items().empty());
    // The box runs from the press to the release point: 150 × 150 from (−100, −100).
    EXPECT_EQ(*canvas->cropRect(), (Rect { -100, -100, 150, 150 }));

    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(canvas.get(), &away);
    // Losing focus drops the held axes even without key releases.
    EXPECT_TRUE(canvas->measureAxes().empty());
}

TEST_F(CanvasMeasureTest, HoverReportsThePixelAndTabCopiesIt)
{
    std::vector<std::optional<RGBA>> reported;
    canvas->onHoverColor = [&reported](std::optional<RGBA> colour) { reported.push_back(colour); };
    Settings::setString(SettingsKey::colorFormat, QStringLiteral("rgb"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    hoverAt({ -40, -40 });
    key(Qt::Key_Tab);
    // Tab over the margin has no pixel to copy, so the clipboard keeps its old text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    hoverAt({ 120, 120 });
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_FALSE(reported[0]);
    // The margin reports no colour and the button reports white, one report per hover.
    EXPECT_EQ(reported[1], (RGBA { 1, 1, 1, 1 }));
    key(Qt::Key_Tab);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("rgb(255, 255, 255)"));
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->message(), QStringLiteral("Copied rgb(255, 255, 255)"));
    EXPECT_FALSE(Toast::panel()->isError());

    // An unknown format falls back to hex.
    Settings::setString(SettingsKey::colorFormat, QStringLiteral("cmyk"));
    hoverAt({ 10, 10 });
    key(Qt::Key_Tab);
    // The plain grey 100, 100, 100 in hex.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#646464"));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas.get(), &leave);
    EXPECT_FALSE(reported.back());
    // Leaving the widget reports no colour and clears the hover point.
    EXPECT_FALSE(canvas->hoverPoint());
}

TEST_F(CanvasMeasureTest, GuidesAndHintAreDrawnOverTheImage)
{
    hoverAt({ 150, 150 });
    hold(Qt::Key_Right);
    hold(Qt::Key_Down);
    const QImage shot = canvas->grab().toImage();
    test::keepShot(shot, "measure.png");
    const QPointF onLine = canvas->viewPoint({ 200, 150.5 });
    const QColor line = shot.pixelColor(onLine.toPoint());
    EXPECT_GT(line.red(), 200);
    // The guide pixel is mostly red.
    EXPECT_LT(line.green(), 120);
    // The hint sits dark at the bottom middle.
    EXPECT_LT(shot.pixelColor(shot.width() / 2, shot.height() - 14).value(), 90);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
