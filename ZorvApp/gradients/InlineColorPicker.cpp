/*
 * The inline colour editor's controls and the picker that ties them together. The square, the hue
 * slider and the swatch cells read the picker's colour and hue to paint, and call the picker's
 * user-action methods. The hex field, eyedropper and colour dialog reach the same methods through
 * lambdas. Every user change ends in userSet, which drops repeats, stores the colour, runs sync to
 * redraw every control, then reports through onChange; setColor does the same without reporting.
 * hue_ is taken from the colour only when it has saturation and brightness, so greys keep the hue
 * being shown.
 */
#include "ZorvApp/gradients/InlineColorPicker.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/kit/Symbols.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Size of the square itself; the widget adds 7 points on each side for the marker.
constexpr int kSquareWidth = 150;
constexpr int kSquareHeight = 120;
// Thumb diameter and slider height; the thumb's travel is the slider width minus this.
constexpr int kThumb = 18;

// The opaque colour of a hue in degrees at full saturation and brightness, used for the square's
// base and the slider's track.
QColor pureHue(double hue)
{
    return toQColor(RGBA::fromHSB(hue, 1, 1, 1));
}

// Reads the window text colour from a temporary default widget's palette on each call.
QColor primary(double opacity)
{
    QColor color = QWidget().palette().color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

// Paints saturation growing left to right and brightness falling top to bottom for the picker's
// current hue.
class SaturationSquare : public QWidget {
public:
    explicit SaturationSquare(InlineColorPicker* picker)
        : QWidget(picker)
        , picker_(picker)
    {
        // Room for the marker, which may stand half outside the square.
        setFixedSize(kSquareWidth + 14, kSquareHeight + 14);
        setAccessibleName(QStringLiteral("Saturation and brightness"));
    }

    void refresh()
    {
        const HSV hsv = picker_->color().hsv();
        // Percentages are rounded, e.g. saturation 0.456 reads as 46 percent.
        setAccessibleDescription(QStringLiteral("%1 percent saturation, %2 percent brightness")
                                     .arg(static_cast<long long>(std::round(hsv.s * 100)))
                                     .arg(static_cast<long long>(std::round(hsv.v * 100))));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 7, half of the 14 points of marker room set in the constructor.
        const QRectF area(7, 7, kSquareWidth, kSquareHeight);
        QPainterPath shape;
        shape.addRoundedRect(area, 6, 6);
        painter.save();
        painter.setClipPath(shape);
        // Layers the pure hue, a white fade that clears toward the right, then a black fade that
        // darkens toward the bottom. The left edge becomes white-to-black and the top right the
        // pure hue.
        painter.fillRect(area, pureHue(picker_->hue()));
        QLinearGradient white(area.topLeft(), area.topRight());
        white.setColorAt(0, QColor(255, 255, 255, 255));
        white.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(area, white);
        QLinearGradient black(area.topLeft(), area.bottomLeft());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, QColor(0, 0, 0, 255));
        painter.fillRect(area, black);
        painter.restore();
        painter.setPen(QPen(primary(0.15), 1));
        painter.drawPath(shape);

        const HSV hsv = picker_->color().hsv();
        // Same mapping as drag, inverted: saturation 0.5 and brightness 0.25 put the marker at
        // (82, 97).
        const QPointF marker(area.left() + hsv.s * kSquareWidth, area.top() + (1 - hsv.v) * kSquareHeight);
        painter.setPen(QPen(QColor(0, 0, 0, 102), 3));
        painter.drawEllipse(marker, 6.5, 6.5);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(marker, 6, 6);
    }

    // A press with any button sets the colour; moves do so only while the left button is held.
    void mousePressEvent(QMouseEvent* event) override { drag(event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            drag(event->position());
    }

private:
    void drag(QPointF position)
    {
        // Clamped so that drags past the edges pin to them, e.g. x 170 gives saturation 1. The hue
        // comes from the picker's hue_, not from this point.
        const double saturation = std::clamp((position.x() - 7) / kSquareWidth, 0.0, 1.0);
        const double brightness = 1 - std::clamp((position.y() - 7) / kSquareHeight, 0.0, 1.0);
        picker_->setSaturationBrightnessFromUser(saturation, brightness);
    }

    InlineColorPicker* picker_;
};

class HueSlider : public QWidget {
public:
    explicit HueSlider(InlineColorPicker* picker)
        : QWidget(picker)
        , picker_(picker)
    {
        setFixedHeight(kThumb);
        setMinimumWidth(kThumb * 4);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Hue"));
    }

    void refresh()
    {
        setAccessibleDescription(QStringLiteral("%1 degrees").arg(static_cast<long long>(std::round(picker_->hue()))));
        update();
    }

    // The hue under x; a slider no wider than its thumb only tells the two ends apart.
    double hueAt(double x) const
    {
        // The distance the thumb's centre can travel.
        const double span = width() - kThumb;
        if (span <= 0)
            return x >= width() / 2.0 ? 360 : 0;
        // With width 200, span is 182, and x 100 gives t of about 0.5, i.e. 180 degrees.
        const double t = (x - kThumb / 2.0) / span;
        return t <= 0 ? 0 : std::min(t, 1.0) * 360;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 12-point track centred vertically under the 18-point thumb.
        const QRectF track(0, (height() - 12) / 2.0, width(), 12);
        QLinearGradient gradient(track.topLeft(), track.topRight());
        // Seven stops, one per 60 degrees from 0 to 360.
        for (int i = 0; i <= 6; ++i)
            gradient.setColorAt(i / 6.0, pureHue(i * 60.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(track, 6, 6);

        const double span = std::max(0, width() - kThumb);
        // The thumb's left edge at span times hue/360 puts its centre where hueAt reads that hue
        // back; hue 360 reaches the right end.
        const QRectF thumb(span * picker_->hue() / 360, 0, kThumb, kThumb);
        painter.setBrush(QColor(0, 0, 0, 60));
        // A soft shadow, half a point lower and slightly larger than the thumb.
        painter.drawEllipse(thumb.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setBrush(pureHue(picker_->hue()));
        painter.setPen(QPen(Qt::white, 2.5));
        painter.drawEllipse(thumb.adjusted(1.25, 1.25, -1.25, -1.25));
    }

    void mousePressEvent(QMouseEvent* event) override { picker_->setHueFromUser(hueAt(event->position().x())); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            picker_->setHueFromUser(hueAt(event->position().x()));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Right and Up raise the hue by 5 degrees, Left and Down lower it; other keys go to
        // QWidget.
        const int step = event->key() == Qt::Key_Right || event->key() == Qt::Key_Up ? 5
            : event->key() == Qt::Key_Left || event->key() == Qt::Key_Down           ? -5
                                                                                     : 0;
        if (step == 0)
            return QWidget::keyPressEvent(event);
        picker_->setHueFromUser(std::clamp(picker_->hue() + step, 0.0, 360.0));
    }

private:
    InlineColorPicker* picker_;
};

class SwatchCell : public QAbstractButton {
public:
    SwatchCell(const RGBA& color, InlineColorPicker* picker)
        : QAbstractButton(picker)
        , color_(color)
        , picker_(picker)
    {
        setFixedSize(22, 22);
        const QString hex = QString::fromStdString(color.hexString());
        setToolTip(hex);
        setAccessibleName(hex);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A swatch shows as selected when its hex text matches that of the picker's colour.
        const bool selected = color_.hexString() == picker_->color().hexString();
        const double line = selected ? 2 : 1;
        painter.setBrush(toQColor(color_));
        painter.setPen(selected ? QPen(palette().color(QPalette::Highlight), line) : QPen(primary(0.2), line));
        // Inset by half the pen width so the outline stays inside the 22 by 22 cell.
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 5, 5);
    }

private:
    RGBA color_;
    InlineColorPicker* picker_;
};

} // namespace

InlineColorPicker::InlineColorPicker(std::vector<RGBA> swatches, PickScreenColor pickScreenColor, QWidget* parent)
    : QWidget(parent)
    , swatches_(std::move(swatches))
    , pickScreenColor_(std::move(pickScreenColor))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds the square on the left and a column of slider, hex row, swatch grid and dialog button
    // on the right; the closing sync shows the initial colour.
    layout->setSpacing(16 - 7); // the square carries 7 points of room for its marker
    square_ = new SaturationSquare(this);
    layout->addWidget(square_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    // The 7-point top margin lines the column up with the square's painted area.
    column->setContentsMargins(0, 7, 0, 0);
    layout->addLayout(column, 1);

    slider_ = new HueSlider(this);
    column->addWidget(slider_);

    auto* hexRow = new QHBoxLayout;
    hexRow->setSpacing(8);
    auto* hexLabel = new QLabel(QStringLiteral("Hex"));
    hexLabel->setForegroundRole(QPalette::PlaceholderText);
    hexRow->addWidget(hexLabel);
    hex_ = new QLineEdit;
    hex_->setFixedWidth(92);
    hex_->setPlaceholderText(QStringLiteral("#FFFFFF"));
    hex_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    hex_->setAccessibleName(QStringLiteral("Hex"));
    hex_->installEventFilter(this);
    connect(hex_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A full six-digit colour applies while typed; shorter forms wait for Return.
        if (text.size() >= 6)
            applyHex();
    });
    hexRow->addWidget(hex_);
    eyedropper_ = new QToolButton;
    eyedropper_->setIcon(Symbols::icon(QStringLiteral("eyedropper")));
    if (eyedropper_->icon().isNull())
        eyedropper_->setText(QStringLiteral("Pick"));
    eyedropper_->setToolTip(QStringLiteral("Pick a color from anywhere on screen"));
    eyedropper_->setAccessibleName(QStringLiteral("Pick a color from anywhere on screen"));
    // Without a screen picker the eyedropper stays disabled and its click does nothing.
    eyedropper_->setEnabled(static_cast<bool>(pickScreenColor_));
    connect(eyedropper_, &QToolButton::clicked, this, [this] {
        if (!pickScreenColor_)
            return;
        // The completion may run after this picker is gone; QPointer lets it return instead of
        // using a dangling pointer.
        QPointer<InlineColorPicker> self(this);
        pickScreenColor_([self](std::optional<RGBA> picked) {
            if (!self || !picked)
                return;
            // The picked colour is taken opaque.
            self->userSet(RGBA { picked->r, picked->g, picked->b, 1 });
        });
    });
    hexRow->addWidget(eyedropper_);
    hexRow->addStretch(1);
    column->addLayout(hexRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Swatches fill rows of eight, e.g. swatch 9 lands in row 1, column 1.
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        auto* cell = new SwatchCell(swatches_[i], this);
        // The colour is captured by value for the click handler.
        const RGBA swatch = swatches_[i];
        connect(cell, &QAbstractButton::clicked, this, [this, swatch] { userSet(swatch); });
        grid->addWidget(cell, static_cast<int>(i / 8), static_cast<int>(i % 8));
        cells_.push_back(cell);
    }
    // A stretch past the last of the eight columns keeps the cells packed to the left.
    grid->setColumnStretch(8, 1);
    column->addLayout(grid);

    more_ = new QPushButton(QStringLiteral("More colors"));
    more_->setFlat(true);
    connect(more_, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an invalid colour, which is ignored; a chosen one is applied
        // opaque.
        const QColor chosen = QColorDialog::getColor(toQColor(color_), this, QStringLiteral("Colors"));
        if (!chosen.isValid())
            return;
        const RGBA read = toRgba(chosen.toRgb());
        userSet(RGBA { read.r, read.g, read.b, 1 });
    });
    column->addWidget(more_, 0, Qt::AlignLeft);
    column->addStretch(1);
    sync();
}

// An unchanged colour skips the redraw.
void InlineColorPicker::setColor(const RGBA& color)
{
    if (color == color_)
        return;
    color_ = color;
    sync();
}

// A colour equal to the current one neither redraws nor reports, so a drag that changes nothing
// fires no onChange.
void InlineColorPicker::userSet(const RGBA& color)
{
    if (color == color_)
        return;
    color_ = color;
    sync();
    if (onChange)
        onChange(color_);
}

void InlineColorPicker::applyHex()
{
    // Unparsable text and text naming the current colour both leave the colour alone and the field
    // as typed.
    const auto parsed = RGBA::fromHexString(hex_->text().toStdString());
    if (!parsed || parsed->hexString() == color_.hexString())
        return;
    userSet(*parsed);
}

void InlineColorPicker::setHueFromUser(double hue)
{
    // Keeps the current saturation and brightness and sets only the hue, at full opacity.
    const HSV before = color_.hsv();
    hue_ = hue;
    const RGBA next = RGBA::fromHSB(hue, before.s, before.v, 1);
    // When the colour doesn't change, as for a grey whose zero saturation makes every hue alike,
    // userSet would return before any redraw. The slider and square are redrawn here so the new
    // hue still shows.
    if (next == color_) {
        static_cast<HueSlider*>(slider_)->refresh();
        square_->update();
        return;
    }
    userSet(next);
}

void InlineColorPicker::setSaturationBrightnessFromUser(double saturation, double brightness)
{
    // Uses hue_, so black or a grey regains the hue shown on the slider once saturation and
    // brightness rise.
    userSet(RGBA::fromHSB(hue_, saturation, brightness, 1));
}

void InlineColorPicker::sync()
{
    const HSV hsv = color_.hsv();
    // Near zero saturation or brightness the hue is undefined, so the stored hue_ is kept;
    // otherwise it follows the colour.
    if (hsv.v > 0.001 && hsv.s > 0.001)
        hue_ = color_.hsl().h;
    // Text being typed is left alone; rewriting it would replace a partial entry while the user
    // types.
    if (!hex_->hasFocus())
        hex_->setText(QString::fromStdString(color_.hexString()));
    static_cast<SaturationSquare*>(square_)->refresh();
    static_cast<HueSlider*>(slider_)->refresh();
    for (QWidget* cell : cells_)
        cell->update();
    // The well shows the colour it would open with.
    QPixmap well(16, 16);
    well.fill(Qt::transparent);
    QPainter painter(&well);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(primary(0.3), 1));
    painter.setBrush(toQColor(color_));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 4, 4);
    painter.end();
    more_->setIcon(QIcon(well));
}

bool InlineColorPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the hex field commits the hex text and goes no further (not to the dialog).
    if (watched == hex_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyHex();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zorv
