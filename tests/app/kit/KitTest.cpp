/*
 * Tests several kit helpers directly, with no window shown. It covers picking a screen by a point,
 * Glass padding and corner radius, PillButton size and pressed shade, CheckerPattern grid
 * alignment inside and outside a scroll area, Symbols icon lookup and per-colour caching, and
 * DialogFit title room. Geometry is checked after forcing layouts to activate, and colours by
 * rendering widgets into images and sampling pixels.
 */
#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/kit/CheckerPattern.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/kit/Symbols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ScreenUnderMouse, PicksTheFirstScreenHoldingThePointerWithEdgesInside)
{
    // Two screens side by side; the second starts at x 1920 and is 1024 pixels tall.
    const std::vector<QRect> screens { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024) };
    struct Case {
        std::string name;
        QPoint point;
        int expected;
    };
    // The right and bottom edges count as inside. (1920, 10) lies on the edge of both screens and
    // the first one listed wins, giving 0. (10, 1080) is on the first screen's bottom edge. (2000,
    // 1025) is one row below the second screen's bottom edge at 1024, so it gives -1.
    const std::vector<Case> cases {
        { "inside_first", { 100, 100 }, 0 },
        { "inside_second", { 2000, 500 }, 1 },
        { "shared_edge_belongs_to_first", { 1920, 10 }, 0 },
        { "bottom_edge_of_first", { 10, 1080 }, 0 },
        { "below_second_bottom_edge", { 2000, 1025 }, -1 },
        { "left_of_everything", { -5, 10 }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indexOfScreenContaining(c.point, screens), c.expected);
    }
    // With no screens at all, the result is -1.
    EXPECT_EQ(indexOfScreenContaining({ 0, 0 }, {}), -1);
}

TEST(Glass, MovesTheStackPaddingToTheSurface)
{
    auto* content = new QWidget;
    auto* stack = new QHBoxLayout(content);
    stack->setContentsMargins(16, 12, 18, 12);
    auto* text = new QLabel("Copied");
    text->setFixedHeight(20);
    stack->addWidget(text);

    // After wrapping, the stack's own margins are expected to be zero, with the same amounts now
    // placed around the content inside the surface.
    GlassSurface* surface = Glass::surface(content);
    surface->resize(surface->sizeHint());
    surface->layout()->activate();
    surface->container()->layout()->activate();

    EXPECT_EQ(stack->contentsMargins(), QMargins(0, 0, 0, 0));
    const QRect inSurface(content->mapTo(surface, QPoint(0, 0)), content->size());
    EXPECT_EQ(inSurface.left(), 16);
    EXPECT_EQ(inSurface.top(), 12);
    // QRect::right() and bottom() are inclusive, hence the extra 1 when measuring the right and
    // bottom gaps.
    EXPECT_EQ(surface->width() - inSurface.right() - 1, 18);
    EXPECT_EQ(surface->height() - inSurface.bottom() - 1, 12);
    EXPECT_DOUBLE_EQ(surface->cornerRadius(), 22); // (12 + 20 + 12) / 2: a capsule
    delete surface;
}

TEST(Glass, KeepsAGivenRadiusAndLeavesOtherViewsUnpadded)
{
    auto* plain = new QLabel("x");
    // With an explicit radius of 7 and the third argument true, the surface keeps that radius and
    // reports itself clear. A widget that is not a padded stack fills the whole surface.
    GlassSurface* surface = Glass::surface(plain, 7.0, true);
    surface->resize(100, 60);
    surface->layout()->activate();
    surface->container()->layout()->activate();
    EXPECT_DOUBLE_EQ(surface->cornerRadius(), 7);
    EXPECT_TRUE(surface->isClear());
    EXPECT_EQ(plain->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(plain->size(), QSize(100, 60));
    delete surface;
}

TEST(PillButton, SizesItselfFromTitleAndSymbol)
{
    std::unique_ptr<PillButton> titled(PillButton::make("Copy", {}));
    const double titleWidth = QFontMetricsF(titled->font()).horizontalAdvance("Copy");
    // Expected width is the title's advance rounded up plus 28, at a fixed height of 26; an empty
    // title gives a 26 by 26 button.
    EXPECT_EQ(titled->sizeHint(), QSize(static_cast<int>(std::ceil(titleWidth)) + 28, 26));

    std::unique_ptr<PillButton> empty(PillButton::make("", {}));
    EXPECT_EQ(empty->sizeHint(), QSize(26, 26));

    QPixmap dot(8, 8);
    dot.fill(Qt::black);
    std::unique_ptr<PillButton> withSymbol(PillButton::make("Copy", {}, QIcon(dot)));
    // Adding a symbol adds 18 to the unrounded width, and the rounding up happens after that sum.
    EXPECT_EQ(withSymbol->sizeHint().width(), static_cast<int>(std::ceil(titleWidth + 13 + 5)) + 28);
}

// Renders onto white so a translucent capsule fill shows as a grey, then samples x 6 at half
// height.
QColor capsuleColour(PillButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(6, button.height() / 2); // left of the title, inside the capsule
}

TEST(PillButton, DarkensItsCapsuleWhilePressedAndRunsItsAction)
{
    int clicks = 0;
    std::unique_ptr<PillButton> button(PillButton::make("Save", [&] { ++clicks; }));
    QPalette palette = button->palette();
    // With WindowText set to black, the capsule shades come out as black over white, which is what
    // the expected reds below assume.
    palette.setColor(QPalette::WindowText, Qt::black);
    button->setPalette(palette);
    button->resize(button->sizeHint());

    const QColor idle = capsuleColour(*button);
    button->setDown(true);
    const QColor pressed = capsuleColour(*button);
    // Releasing before click() means the click starts from the idle state.
    button->setDown(false);
    EXPECT_NEAR(idle.red(), 255 * 0.9, 2); // 10 % black over white
    EXPECT_NEAR(pressed.red(), 255 * 0.78, 2); // 22 % black over white

    button->click();
    EXPECT_EQ(clicks, 1);
}

class CheckerView : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Passes the view itself so the pattern can place its grid relative to the view's
        // position.
        CheckerPattern::fill(painter, rect(), this);
    }
};

QImage renderOf(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    // The red background makes any pixel the view leaves unpainted fail the grey comparisons.
    image.fill(Qt::red);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(CheckerPattern, FollowsTheGridOfTheScrolledDocument)
{
    const CheckerPattern::Greys light = CheckerPattern::greys(false);
    QScrollArea scroll;
    auto* document = new QWidget;
    document->resize(400, 400);
    auto* view = new CheckerView;
    view->setParent(document);
    view->setGeometry(5, 3, 40, 40);
    scroll.setWidget(document);
    scroll.resize(200, 200);
    // A horizontal scroll of 37 does not change any expectation below. The squares follow only the
    // view's (5, 3) offset in the document, so the grid moves with the document. Squares fall
    // where column plus row is even; for example, pixel (11, 13) lies in document square (2, 2).
    scroll.horizontalScrollBar()->setValue(37);

    const QImage image = renderOf(*view);
    struct Case {
        std::string name;
        QPoint inView;
        QColor expected;
    };
    // The view starts at (5, 3) of the document: its pixel (x, y) lies in document square
    // (floor((x + 5) / 8), floor((y + 3) / 8)).
    const std::vector<Case> cases {
        { "origin_in_first_square", { 0, 0 }, light.square },
        { "next_column_is_base", { 3, 0 }, light.base },
        { "next_row_is_base", { 0, 5 }, light.base },
        { "diagonal_is_square", { 3, 5 }, light.square },
        { "far_square", { 11, 13 }, light.square },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image.pixelColor(c.inView).rgb(), c.expected.rgb());
    }
}

TEST(CheckerPattern, UsesTheWindowGridOutsideAScrollAreaAndDarkGreysInDarkMode)
{
    QWidget window;
    window.resize(100, 100);
    QPalette dark = window.palette();
    // The window's dark Window colour is what makes the rendered pixels come out in greys(true).
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    window.setPalette(dark);
    auto* view = new CheckerView;
    view->setParent(&window);
    view->setGeometry(4, 0, 32, 32);

    const CheckerPattern::Greys greys = CheckerPattern::greys(true);
    EXPECT_EQ(greys.base.rgb(), QColor::fromRgbF(0.16F, 0.16F, 0.16F).rgb());
    EXPECT_EQ(greys.square.rgb(), QColor::fromRgbF(0.2F, 0.2F, 0.2F).rgb());
    const QImage image = renderOf(*view);
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), greys.square.rgb()); // window x 4: square 0
    EXPECT_EQ(image.pixelColor(4, 0).rgb(), greys.base.rgb()); // window x 8: square 1
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Every symbol the menus, rails and panes name shows a picture, drawn by the kit or found in an
// icon theme, also on a desktop with no theme of its own: none falls back to a word.
TEST(Symbols, EveryNamedSymbolHasAPicture)
{
    const char* names[] = { "pencil.and.outline", "viewfinder", "display", "macwindow", "chevron.down.2",
        "record.circle", "rectangle.dashed", "person.crop.circle", "ellipsis.circle", "text.viewfinder", "eyedropper",
        "arrow.counterclockwise", "timer", "pin", "folder", "doc.on.clipboard", "folder.badge.gearshape", "lock.shield",
        "questionmark.circle", "square.grid.2x2", "trash", "camera.viewfinder", "stop.circle.fill", "pause.circle" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QIcon icon = Symbols::icon(QString::fromLatin1(name));
        EXPECT_FALSE(icon.isNull());
        // A non-null icon can still produce no pixmap, so a 16-pixel pixmap is requested as well.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }
}

// A window asks for the same drawn symbol many times as it is built: it is drawn once for each
// colour, and each colour keeps its own picture.
TEST(Symbols, ADrawnSymbolIsDrawnOnceForEachColour)
{
    const QString name = QStringLiteral("chevron.down");
    const QIcon red = Symbols::icon(name, QColor(220, 20, 20));
    const QIcon blue = Symbols::icon(name, QColor(20, 20, 220));
    // Equal cache keys mean the same icon came back for a repeat request with the same colour.
    EXPECT_EQ(Symbols::icon(name, QColor(220, 20, 20)).cacheKey(), red.cacheKey());
    EXPECT_EQ(Symbols::icon(name, QColor(20, 20, 220)).cacheKey(), blue.cacheKey());
    EXPECT_NE(red.cacheKey(), blue.cacheKey());
    // The strongest pixel of each is its own colour.
    const auto strongest = [](const QIcon& icon) {
        const QImage image = icon.pixmap(32, 32).toImage();
        QColor best;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); !best.isValid() || c.alpha() > best.alpha())
                    best = c;
        return best;
    };
    EXPECT_GT(strongest(Symbols::icon(name, QColor(220, 20, 20))).red(), 150);
    EXPECT_GT(strongest(Symbols::icon(name, QColor(20, 20, 220))).blue(), 150);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Small dialogs leave room for their whole title beside the window manager's buttons and for a
// 240-point field: Qt alone made "Rename Background" a 200-pixel window.
TEST(DialogFit, SmallDialogsFitTheirTitle)
{
    // The title is far longer than the "Delete?" text, so without fitting, the text sets the
    // width.
    QMessageBox box(QMessageBox::Warning, "Delete \u201CA rather long background name\u201D?", "Delete?");
    const int before = box.sizeHint().width();
    DialogFit::fitTitle(box);
    QFont bold = box.font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
    // The box must be wide enough for the title in bold plus at least 100 more.
    EXPECT_GE(box.sizeHint().width(), title + 100);
    EXPECT_GT(box.sizeHint().width(), before);

    QInputDialog rename;
    rename.setWindowTitle("Rename Background");
    DialogFit::fitTitle(rename);
    // An input dialog with a short title still gets at least 300 of minimum width.
    EXPECT_GE(rename.minimumWidth(), 300);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
