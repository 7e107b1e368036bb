/*
 * Checks the preview widget that shows a capture dressed in a presentation look: how it fits and
 * centres the picture, when it reports zoom changes, how it shrinks large captures, and how it
 * renders looks as jobs on a thread pool. Every view is built on the fixture's pool, and TearDown
 * waits for that pool so no job from one test runs on into the next. Render results reach the view
 * through the Qt event loop, so the asynchronous tests pump it with settle before reading the
 * shown image.
 */
#include "ZorvApp/present/PresentPreviewView.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThreadPool>

#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a capture of solid red pixels, where scale is its pixels per point and the optional id is
// its history id, which downscaling either keeps or drops.
Capture filled(int width, int height, double scale = 1, std::optional<std::string> id = std::nullopt)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return { image, scale, std::move(id) };
}

// A look with a solid blue backdrop and the given padding; tests vary only the padding, so each
// call is a distinct request, and a blue corner pixel shows the look was drawn.
Presentation padded(double padding)
{
    Presentation presentation;
    presentation.backdrop = Presentation::Backdrop::solid(RGBA { 0, 0, 1, 1 });
    presentation.padding = padding;
    return presentation;
}

// Runs the event loop until the view has no render running, or gives up after a while.
bool settle(const PresentPreviewView& view)
{
    QElapsedTimer timer;
    timer.start();
    while (view.isRendering() && timer.elapsed() < test::kPatience)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass after the flag drops delivers events queued as the last render ended.
    QCoreApplication::processEvents();
    return !view.isRendering();
}

class PresentPreviewViewTest : public ::testing::Test {
protected:
    // Waiting here keeps render jobs that a view queued from outliving the test that made them.
    void TearDown() override { pool.waitForDone(); }
    QThreadPool pool;
};

TEST_F(PresentPreviewViewTest, FitsThePictureWithoutEverEnlargingIt)
{
    struct Case {
        std::string name;
        QSize view;
        QSizeF picture;
        double scale;
    };
    // The cases fit a margin of 64 points in total: for a 1064 by 832 view and a 4000 by 3000
    // picture the room is 1000 by 768, and 1000 / 4000 = 0.25 is below 768 / 3000 = 0.256; a 300
    // point high view leaves 236, hence 236 / 1000. A picture that already fits stays at 1, and no
    // room or an empty side also gives 1.
    const std::vector<Case> cases = {
        { "small_picture_at_full_size", { 800, 600 }, { 300, 200 }, 1 },
        { "large_picture_limited_by_width", { 1064, 832 }, { 4000, 3000 }, 0.25 },
        { "limited_by_height", { 2000, 300 }, { 1000, 1000 }, 236.0 / 1000 },
        { "view_no_wider_than_the_margins", { 64, 600 }, { 4000, 3000 }, 1 },
        { "view_no_higher_than_the_margins", { 600, 50 }, { 4000, 3000 }, 1 },
        { "empty_picture", { 600, 600 }, { 0, 100 }, 1 },
    };
    PresentPreviewView view(pool);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(c.view);
        EXPECT_DOUBLE_EQ(view.fitScale(c.picture), c.scale);
    }
}

TEST_F(PresentPreviewViewTest, CentresThePictureOnWholePoints)
{
    PresentPreviewView view(pool);
    view.resize(401, 300);
    QImage picture(200, 101, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    view.setImage(picture);
    // With 401 by 300 the free space is 201 by 199, so the half offsets 100.5 and 99.5 come out as
    // 101 and 100.
    EXPECT_EQ(view.pictureRect(), QRect(101, 100, 200, 101));
    // Its size in points is its pixels over its pixel ratio.
    picture.setDevicePixelRatio(2);
    view.setImage(picture);
    // At ratio 2, 200 by 101 pixels are 100 by 50.5 points, shown as 100 by 51.
    EXPECT_EQ(view.pictureRect().size(), QSize(100, 51));
}

TEST_F(PresentPreviewViewTest, ToldOnceForEachImageAndResize)
{
    PresentPreviewView view(pool);
    int told = 0;
    view.onZoomChange = [&] { ++told; };
    // Setting an image reports once, even before the view is shown.
    view.setImage(filled(10, 10).image);
    EXPECT_EQ(told, 1);
    view.resize(500, 400);
    view.show();
    QCoreApplication::processEvents();
    // Showing the view may report changes of its own, so the count taken after it is the baseline
    // for the next resize.
    const int afterShow = told;
    view.resize(520, 410);
    EXPECT_EQ(told, afterShow + 1);
}

TEST_F(PresentPreviewViewTest, DownscaledKeepsTheSizeInPoints)
{
    // A 3600 by 2400 capture at scale 2 is 1800 by 1200 points; cut to 1800 pixels wide it becomes
    // scale 1 with the same size in points, and it loses its history id.
    const auto small = PresentPreviewView::downscaled(filled(3600, 2400, 2, "ID"), 1800);
    EXPECT_EQ(small.image.size(), QSize(1800, 1200));
    EXPECT_DOUBLE_EQ(small.scale, 1);
    EXPECT_FALSE(small.historyID);
    EXPECT_EQ(small.image.pixel(900, 600), QColor(Qt::red).rgba());

    // Already within the limit, the capture comes back unchanged, history id included.
    const auto same = PresentPreviewView::downscaled(filled(1600, 900, 2, "ID"), 1800);
    EXPECT_EQ(same.image.size(), QSize(1600, 900));
    EXPECT_EQ(same.historyID, std::optional<std::string>("ID"));

    // 10000 pixels at scale 1 cut to 1800 gives scale 1800 / 10000 = 0.18, still 10000 points
    // wide.
    const auto thin = PresentPreviewView::downscaled(filled(10000, 1), 1800);
    EXPECT_EQ(thin.image.size(), QSize(1800, 1));
    EXPECT_DOUBLE_EQ(thin.scale, 0.18);
}

TEST_F(PresentPreviewViewTest, RendersOffTheMainThreadAndShowsTheNewestLook)
{
    PresentPreviewView view(pool);
    view.resize(600, 400);
    int renders = 0;
    QObject::connect(&view, &PresentPreviewView::rendered, [&] { ++renders; });
    const Capture capture = filled(300, 200, 2);
    // Six requests with padding 10 to 60 arrive while the first is still running.
    for (int padding = 10; padding <= 60; padding += 10)
        view.present(capture, padded(padding));
    EXPECT_TRUE(view.isRendering());
    ASSERT_TRUE(settle(view));
    // The first request ran and only the newest of the waiting ones followed it.
    EXPECT_EQ(renders, 2);
    // The shown image must match a direct render of the last look, carry the capture's ratio of 2,
    // and have the blue backdrop at its corner.
    const auto expected = PresentationRenderer::render(capture, padded(60));
    ASSERT_TRUE(expected);
    EXPECT_EQ(view.image().size(), expected->image.size());
    EXPECT_DOUBLE_EQ(view.image().devicePixelRatio(), 2);
    EXPECT_EQ(view.image().pixel(1, 1), QColor(Qt::blue).rgba());
}

TEST_F(PresentPreviewViewTest, WhileChangesKeepComingAFastPictureShowsThenTheFullOne)
{
    const Capture capture = filled(120, 80, 2);
    std::unique_ptr<PresentPreviewView> made;
    std::vector<QSize> shown;
    // The fast picture is seen only when the first render ends within the pause after the
    // second change (else the full one replaces it before it starts, as it should) and the
    // two changes come within the pause. A machine that stalls breaks either, so such a try
    // is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        made = std::make_unique<PresentPreviewView>(pool);
        made->fastAfterMs = -1; // every full render counts as slow
        made->resize(600, 400);
        shown.clear();
        QElapsedTimer clock;
        qint64 firstShownMs = -1;
        QObject::connect(made.get(), &PresentPreviewView::rendered, [&] {
            if (shown.empty())
                firstShownMs = clock.elapsed();
            shown.push_back(made->image().size());
        });
        clock.start();
        made->present(capture, padded(10));
        made->present(capture, padded(20));
        const qint64 secondMs = clock.elapsed();
        ASSERT_TRUE(settle(*made));
        // A try counts only if both presents came within half a pause of the start and the first
        // image showed within half a pause of the second present; otherwise the timing proved
        // nothing and the loop starts over with a new view.
        if (secondMs < PresentPreviewView::kPauseMs / 2 && firstShownMs >= 0
            && firstShownMs - secondMs < PresentPreviewView::kPauseMs / 2)
            break;
    }
    const PresentPreviewView& view = *made;
    const auto full = PresentationRenderer::render(capture, padded(20));
    ASSERT_TRUE(full);
    ASSERT_EQ(shown.size(), 3u) << "the first look, the fast one, then the full one after the pause";
    EXPECT_LT(shown[1].width(), full->image.width()) << "drawn from the smaller copy";
    EXPECT_EQ(view.image().size(), full->image.size());
    EXPECT_EQ(view.image(), full->image) << "the full picture of the newest look";
    EXPECT_DOUBLE_EQ(view.image().devicePixelRatio(), 2);
}

TEST_F(PresentPreviewViewTest, AnUnrenderableLookShowsThePlainCapture)
{
    PresentPreviewView view(pool);
    // A 20000 by 2 capture at scale 20 with padding 1000 asks for a canvas the renderer refuses,
    // so the view shows the capture's own pixels.
    view.present(filled(20000, 2, 20), padded(1000));
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view.image().size(), QSize(20000, 2));
}

TEST_F(PresentPreviewViewTest, AViewClosedMidRenderIsLeftAlone)
{
    // The view is deleted while its job may still be queued or running; the test passes if
    // finishing the pool and processing the events that follow does not crash.
    auto* view = new PresentPreviewView(pool);
    view->present(filled(2000, 1500), padded(40));
    delete view;
    pool.waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(PresentPreviewViewTest, LooksRightOnScreen)
{
    PresentPreviewView view(pool);
    view.resize(640, 420);
    Presentation presentation = padded(40);
    presentation.backdrop = Presentation::Backdrop::gradient(9);
    presentation.frame = Presentation::Frame::browserLight;
    presentation.urlText = "zorvik.example";
    view.present(filled(1200, 700, 2), presentation);
    ASSERT_TRUE(settle(view));
    const QImage shot = view.grab().toImage();
    // The grab is written to the temp folder for a person to look at; only the save itself is
    // checked.
    const QString path = QDir::temp().filePath("present-preview.png");
    EXPECT_TRUE(shot.save(path, "PNG"));
    // The checkerboard around the picture, the picture in the middle.
    const QRect picture = view.pictureRect();
    // The shown picture is the rendered look scaled to fit inside the view less the 64 points of
    // margin seen in the fitting test.
    EXPECT_GT(picture.width(), 300);
    EXPECT_LE(picture.width(), 640 - 64);
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(picture.center()));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
