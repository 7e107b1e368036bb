/*
 * Builds the shared look controls and routes each user change back to the owner. Every widget
 * handler writes its one part into the private copy `look_` and calls change(), which passes the
 * copy and the part to `onChange`. show() resets the copy and every widget while `showing_` is
 * set, so the signals that setting widgets emits are swallowed. Because `look_` is the base for
 * the next change, the owner must call show() whenever its look changes elsewhere.
 */
#include "ZorvApp/present/PresentationControls.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/present/TileDrawings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace zorv {

namespace {

// The frames and captions are matched by index, and show() uses the same index to pick the
// selected tile in `tiles_`.
constexpr Presentation::Frame kFrames[] = { Presentation::Frame::none, Presentation::Frame::browserLight,
    Presentation::Frame::browserDark, Presentation::Frame::window };
constexpr const char* kFrameCaptions[] = { "None", "Light", "Dark", "Window" };
constexpr QSize kFrameTileSize { 62, 60 };

bool showable(double value)
{
    // The 1e13 bound keeps the later cast to long long within range; anything beyond it, or not
    // finite, shows a dash.
    return std::isfinite(value) && std::abs(value) < 1e13;
}

} // namespace

QString PresentationControls::wholeText(double value)
{
    // Truncates toward zero: 12.9 shows "12" and -3.7 shows "-3".
    return showable(value) ? QString::number(static_cast<long long>(std::trunc(value))) : QStringLiteral("\u2014");
}

QString PresentationControls::percentText(double value)
{
    // Rounds the fraction to a whole percent: 0.355 becomes round(35.5) = 36, shown as "36%".
    return showable(value) ? QString::number(static_cast<long long>(std::round(value * 100))) + QStringLiteral("%")
                           : QStringLiteral("\u2014");
}

QString PresentationControls::adjustmentSummary(const Presentation& look)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    return wholeText(look.padding) + dot + wholeText(look.cornerRadius) + dot + percentText(look.shadow);
}

PresentationControls::PresentationControls(const Presentation& look, Options options, QObject* parent)
    : QObject(parent)
    , look_(look)
{
    backdropPicker_ = new BackdropPicker(look.backdrop, look.imageOptions, look.texture, SidebarRows::kColumnWidth,
        options.allowsTransparent, options.showsMotion, options.editGradient);
    backdropPicker_->setObjectName(QStringLiteral("backdropPicker"));
    // The picker reports backdrop, image options and texture together, and all three are copied
    // before the owner hears of the change.
    backdropPicker_->onChange = [this](const Presentation::Backdrop& backdrop,
                                    const BackgroundImageOptions& imageOptions, const BackgroundTexture& texture) {
        look_.backdrop = backdrop;
        look_.imageOptions = imageOptions;
        look_.texture = texture;
        change(Part::backdrop);
    };

    frameTiles_ = new QWidget;
    QWidget* tiles = frameTiles_;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(0);
    for (std::size_t i = 0; i < std::size(kFrames); ++i) {
        const Presentation::Frame frame = kFrames[i];
        auto* tile = new PreviewTile(
            QString::fromLatin1(kFrameCaptions[i]),
            [frame, tiles](QPainter& painter, const QRectF& rect) {
                TileDrawings::drawFrameThumbnail(painter, frame, rect, tiles->palette());
            },
            kFrameTileSize, tiles);
        tile->setObjectName(QStringLiteral("frameTile"));
        tile->setFixedSize(kFrameTileSize);
        tile->setToolTip(toQString(label(frame)));
        tile->setAccessibleName(toQString(label(frame)));
        connect(tile, &QAbstractButton::clicked, this, [this, frame] {
            look_.frame = frame;
            change(Part::frame);
        });
        // Spread over the column's width.
        if (i > 0)
            tileRow->addStretch(1);
        tileRow->addWidget(tile);
        tiles_.push_back(tile);
    }

    padding_ = SidebarRows::sliderRow("paddingSlider", QStringLiteral("Padding"), 0, options.maxPadding, 1);
    corners_ = SidebarRows::sliderRow("cornersSlider", QStringLiteral("Corners"), 0, 40, 1);
    shadow_ = SidebarRows::sliderRow("shadowSlider", QStringLiteral("Shadow"), 0, 1, 100);
    const auto follow = [this](const SidebarRows::SliderRow& row, double Presentation::*field, bool whole) {
        connect(row.slider, &QSlider::valueChanged, this, [this, row, field, whole](int position) {
            const double value = row.value(position);
            // Padding and corners are rounded to whole values, while shadow keeps the slider's
            // fractional value.
            look_.*field = whole ? std::round(value) : value;
            change(Part::adjustment);
        });
    };
    follow(padding_, &Presentation::padding, true);
    follow(corners_, &Presentation::cornerRadius, true);
    follow(shadow_, &Presentation::shadow, false);
    show(look);
}

void PresentationControls::show(const Presentation& look)
{
    look_ = look;
    // While set, the valueChanged signals fired by the slider updates below reach change() and
    // stop there.
    showing_ = true;
    backdropPicker_->select(look.backdrop, look.imageOptions, look.texture);
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setSelected(kFrames[i] == look.frame);
    padding_.show(look.padding);
    corners_.show(look.cornerRadius);
    shadow_.show(look.shadow);
    // The value labels are written only here and not in the slider handlers, so during a drag they
    // change only when the owner shows the new look.
    padding_.valueLabel->setText(wholeText(look.padding));
    corners_.valueLabel->setText(wholeText(look.cornerRadius));
    shadow_.valueLabel->setText(percentText(look.shadow));
    showing_ = false;
}

void PresentationControls::change(Part part)
{
    if (showing_)
        return;
    if (onChange)
        onChange(look_, part);
}

} // namespace zorv
