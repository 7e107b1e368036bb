/*
 * Renders IconButton and ColorDot into images with a white window and black text, then checks
 * chosen pixels. These cover the on-state highlight and its one-point inset, the letter drawn when
 * no symbol picture exists, and the dot's outline, fill and radius. grey reads only the red
 * channel, which on these black-on-white renders stands for the grey level.
 */
#include "ZorvApp/kit/ToolbarParts.h"
#include "ZorvApp/kit/IconButton.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Renders with a white window and black text, so a 16 % highlight reads as grey 214.
QImage render(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
    // The image is filled white before rendering, so any pixel the widget leaves unpainted reads
    // 255.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

int grey(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

TEST(IconButton, DrawsItsHighlightOnlyWhileOnInsetByOnePoint)
{
    int clicks = 0;
    IconButton button(
        QStringLiteral("chevron.down"), QStringLiteral("Arrow"), [&] { ++clicks; }, QSize(36, 32));
    EXPECT_EQ(button.size(), QSize(36, 32));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Arrow"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Arrow"));
    EXPECT_FALSE(button.isOn());

    const QImage off = render(button);
    EXPECT_EQ(grey(off, 6, 16), 255) << "no highlight while off";

    button.setOn(true);
    const QImage on = render(button);
    // 255 × (1 − 0.16) = 214.2 rounds to 214; a tolerance of 2 absorbs rounding in the blend.
    const int expected = static_cast<int>(std::lround(255 * (1 - IconButton::kHighlightAlpha)));
    EXPECT_NEAR(grey(on, 6, 16), expected, 2) << "16 % text colour inside the highlight";
    // Columns 0 and 35 are the outer edges of the 36-wide button and stay white because of the
    // one-point inset, while x = 6 lies inside the highlight.
    EXPECT_EQ(grey(on, 0, 16), 255) << "the outermost point stays clear";
    EXPECT_EQ(grey(on, 35, 16), 255);
    // (1, 1) lies outside the rounded corner of the highlight.
    EXPECT_EQ(grey(on, 1, 1), 255) << "rounded corner";

    button.setOn(false);
    EXPECT_EQ(grey(render(button), 6, 16), 255) << "switching off removes it";

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(IconButton, StaysLabelledWhenTheDesktopHasNoPictureForTheSymbol)
{
    IconButton button(QStringLiteral("no.such.symbol"), QStringLiteral("Text"), {}, QSize(36, 32));
    const QImage image = render(button);
    int dark = 0;
    // Counts pixels darker than mid-grey; more than 10 shows something was drawn in place of the
    // missing symbol.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += grey(image, x, y) < 128;
    EXPECT_GT(dark, 10) << "the tool tip's first letter is drawn";
}

TEST(ColorDot, IsAnEighteenPointRoundSwatchWithAFaintOutlineAndTheOwnersFill)
{
    // colorDot returns a raw widget that the test owns and deletes at the end.
    ColorDot* dot = ToolbarParts::colorDot();
    EXPECT_EQ(dot->size(), QSize(18, 18));
    // The default radius is half of the 18-point side, so the swatch is a circle.
    EXPECT_DOUBLE_EQ(dot->cornerRadius(), 9);
    EXPECT_FALSE(dot->fill().isValid());

    const QImage empty = render(*dot);
    EXPECT_EQ(empty.pixel(9, 9), qRgb(255, 255, 255)) << "no fill until the owner sets one";
    // (0, 9) is on the left edge at mid-height, where only the outline paints; a 25 % outline
    // gives about 255 × 0.75 ≈ 191.
    EXPECT_NEAR(grey(empty, 0, 9), static_cast<int>(std::lround(255 * (1 - ColorDot::kOutlineAlpha))), 10)
        << "25 % outline on the edge";
    EXPECT_EQ(empty.pixel(0, 0), qRgb(255, 255, 255)) << "round: the corners stay clear";

    dot->setFill(QColor(255, 0, 0));
    EXPECT_EQ(render(*dot).pixel(9, 9), qRgb(255, 0, 0));

    // Resizing to 10 × 10 without setting a radius gives 5, so the radius follows half the side
    // until one is set.
    dot->setFixedSize(10, 10);
    EXPECT_DOUBLE_EQ(dot->cornerRadius(), 5) << "stays round at another size";
    dot->setCornerRadius(3.0);
    EXPECT_DOUBLE_EQ(dot->cornerRadius(), 3);
    delete dot;
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
