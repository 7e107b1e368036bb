/*
 * Checks ZoomView, the scroll area that holds the canvas and sizes it by a fit or a fixed factor.
 * The fixture opens a capture, wraps the canvas in a ZoomView sized to its viewport points, and
 * counts onZoomChange calls. The tests resize the window, step along the zoom ladder, pinch and
 * Ctrl-scroll. After each step they check the scale, the canvas geometry and that the point in the
 * middle of the view stays where it was.
 */
#include "ZorvApp/editor/ZoomView.h"

#include "CanvasFixture.h"
#include "core/editor/ZoomLadder.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class ZoomViewTest : public CanvasViewTest {
protected:
    // A 1600 × 1080 pixel capture at scale 2: a viewport of 960 × 700 points with its gutter.
    void SetUp() override
    {
        CanvasViewTest::SetUp();
        // 1600 × 1080 pixels at scale 2 is 800 × 540 points; the gutter adds 160 each way, giving
        // 960 × 700.
        open(QSize(1600, 1080), 2);
        zoom = std::make_unique<ZoomView>(canvas.get(), canvas->viewportPoints());
        zoom->onZoomChange = [this] { ++zoomChanges; };
        zoom->resize(532, 382);
        zoom->show();
    }
    void TearDown() override
    {
        // The canvas is the zoom view's child now.
        canvas.release();
        zoom.reset();
    }
    QSize visible() const { return zoom->viewport()->size(); }
    // The relative document point in the middle of the visible area.
    QPointF centre() const
    {
        const QWidget* document = zoom->widget();
        // Scroll offset plus half the visible size, over the document size: a 0 to 1 position that
        // stays the same if a zoom keeps the middle still.
        return { (zoom->horizontalScrollBar()->value() + visible().width() / 2.0) / document->width(),
            (zoom->verticalScrollBar()->value() + visible().height() / 2.0) / document->height() };
    }

    std::unique_ptr<ZoomView> zoom;
    int zoomChanges = 0;
};

TEST_F(ZoomViewTest, FitsAndCentresTheCanvas)
{
    EXPECT_EQ(zoom->viewportPoints(), QSizeF(960, 700));
    EXPECT_TRUE(std::holds_alternative<ZoomView::Fit>(zoom->mode()));
    // The 532 × 382 viewport less 16 on each side leaves 500 × 350; 350 / 700 = 0.5 is the tighter
    // fit, and the 480 × 350 canvas is centred at (26, 16).
    EXPECT_DOUBLE_EQ(zoom->scale(), 0.5);
    EXPECT_EQ(canvas->geometry(), QRect(26, 16, 480, 350));
    EXPECT_EQ(canvas->zoomPercent(), 50);
    // Fit follows the window.
    zoom->resize(1032, 732);
    // (732 − 32) / 700 is exactly 1; the larger window below still stops at 1 rather than
    // enlarging.
    EXPECT_DOUBLE_EQ(zoom->scale(), 1);
    zoom->resize(4000, 3000);
    EXPECT_DOUBLE_EQ(zoom->scale(), 1);
    EXPECT_EQ(canvas->size(), QSize(960, 700));
}

TEST_F(ZoomViewTest, LadderStepsKeepTheMiddlePointStill)
{
    zoom->resize(800, 600);
    zoom->setMode(ZoomView::Factor { 1 });
    const QPointF before = centre();
    struct Row {
        const char* name;
        std::function<void()> act;
        double scale;
    };
    const Row rows[] = {
        { "in_to_one_and_a_half", [this] { zoom->zoomIn(); }, 1.5 },
        { "in_to_two", [this] { zoom->zoomIn(); }, 2 },
        { "out_to_one_and_a_half", [this] { zoom->zoomOut(); }, 1.5 },
        { "pinch_past_the_top", [this] { zoom->magnify(20); }, 8 },
        { "ctrl_wheel_notch_out",
            [this] {
                // One 120-unit notch with Control held zooms out; from 8 it lands on 7.2.
                QWheelEvent wheel(QPointF(100, 100), zoom->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(zoom->viewport(), &wheel);
            },
            7.2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows run in order, each starting from the scale the previous one left.
        row.act();
        EXPECT_NEAR(zoom->scale(), row.scale, 1e-9);
        EXPECT_EQ(canvas->width(), std::lround(960 * row.scale));
        EXPECT_NEAR(centre().x(), before.x(), 0.01);
        EXPECT_NEAR(centre().y(), before.y(), 0.01);
        // Larger than the visible area: a 16-point margin all round.
        EXPECT_EQ(canvas->pos(), QPoint(16, 16));
    }
    zoom->setMode(ZoomView::Fit {});
    EXPECT_NEAR(zoom->scale(), ZoomLadder::fit(visible().width(), visible().height(), 960, 700), 1e-9);
    // More than five calls: the five rows and the return to Fit each change the zoom.
    EXPECT_GT(zoomChanges, 5);
}

TEST_F(ZoomViewTest, FromFitTheFirstStepLeavesFit)
{
    EXPECT_DOUBLE_EQ(zoom->scale(), 0.5);
    zoom->zoomOut();
    // Zooming out from the 0.5 fit lands on 0.33, and zooming in from the same fit lands on 0.67.
    EXPECT_DOUBLE_EQ(zoom->scale(), 0.33);
    zoom->setMode(ZoomView::Fit {});
    zoom->zoomIn();
    EXPECT_DOUBLE_EQ(zoom->scale(), 0.67);
    EXPECT_FALSE(std::holds_alternative<ZoomView::Fit>(zoom->mode()));
}

TEST_F(ZoomViewTest, NewViewportSizesLayOutAgain)
{
    canvas->addPadding(100);
    // addPadding(100) grows the viewport by 100 on each side: 960 + 200 by 700 + 200.
    zoom->setViewportPoints(canvas->viewportPoints());
    EXPECT_EQ(zoom->viewportPoints(), QSizeF(1160, 900));
    EXPECT_NEAR(canvas->width() / 1160.0, zoom->scale(), 0.01);
    // An empty viewport shows at 100 % in fit mode.
    zoom->setViewportPoints(QSizeF(0, 0));
    EXPECT_DOUBLE_EQ(zoom->scale(), 1);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
