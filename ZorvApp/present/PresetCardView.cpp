/*
 * Paints the preset gallery's buttons by hand. PressButton fires its click on the left-button
 * press and swallows the release. ChipButton draws a capsule filter chip, and PresetCardView draws
 * a card with a clipped thumbnail, badges, a name and an optional group line. Because
 * nextCheckState does nothing, the checked state changes only when the owner calls setChecked. A
 * card keeps selected, edited and hovered flags that its paint reads: setState sets the first two
 * and rebuilds the accessible name, while enter, leave and followPointer drive the hover flag and
 * report each change through onHover.
 */
#include "ZorvApp/present/PresetCardView.h"

#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/present/TileDrawings.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zorv {

namespace {

QColor labelColour(const QWidget* w)
{
    return TileDrawings::colors(w->palette()).label;
}

QColor toned(const QWidget* w, double alpha)
{
    // The label colour at a given alpha, used for faint borders and secondary text.
    return TileDrawings::withAlpha(labelColour(w), alpha);
}

QFont chipFont()
{
    return KitText::font(11, QFont::Medium);
}

} // namespace

void PressButton::mousePressEvent(QMouseEvent* event)
{
    // The click runs on the press rather than the release; other buttons are ignored, so a right
    // press leaves the context menu to contextMenuEvent.
    if (event->button() == Qt::LeftButton)
        click();
}

void PressButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is accepted without calling the base handler, so QAbstractButton's release path
    // never emits a second click.
    event->accept();
}

ChipButton::ChipButton(const QString& title, bool on, QWidget* parent)
    : PressButton(parent)
{
    setText(title);
    setCheckable(true);
    setChecked(on);
    setFont(chipFont());
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The size is fixed from sizeHint after the font is set, because widthFor measures with
    // chipFont.
    setFixedSize(sizeHint());
}

int ChipButton::widthFor(const QString& title)
{
    // The title's advance is rounded up, plus 20 px of padding: an advance of 23.2 gives 24 + 20 =
    // 44.
    return static_cast<int>(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(title))) + 20;
}

QSize ChipButton::sizeHint() const
{
    return { widthFor(text()), 22 };
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px stroke lands on pixel centres and isn't clipped at the
    // edges.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends full semicircles: a 22 px chip gives a capsule 21 high with
    // radius 10.5.
    const double radius = capsule.height() / 2;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(labelColour(this));
        p.drawRoundedRect(capsule, radius, radius);
        // When on, the text takes the window colour so it reads against the label-coloured fill.
        p.setPen(palette().color(QPalette::Window));
    } else {
        p.setPen(QPen(toned(this, 0.2), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(capsule, radius, radius);
        p.setPen(toned(this, KitText::kSecondaryAlpha));
    }
    p.drawText(rect(), Qt::AlignCenter, text());
}

PresetCardView::PresetCardView(GalleryCard card, int width, bool showsCategory, QWidget* parent)
    : PressButton(parent)
    , card_(std::move(card))
    , showsCategory_(showsCategory)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // The card height is the thumbnail plus the text lines: 80 + 38 = 118 with the group line, 80
    // + 24 = 104 without.
    setFixedSize(width, kThumbHeight + (showsCategory ? 38 : 24));
    QString tip = QString::fromStdString(card_.summary);
    if (card_.missingBackground)
        tip += QStringLiteral("\nIts custom background was deleted, so it uses the default gradient.");
    setToolTip(tip);
    setAccessibleDescription(QString::fromStdString(card_.summary));
}

QString PresetCardView::groupLabel() const
{
    // A card without a category is a user card and shows as Yours.
    return card_.category ? QString::fromUtf8(label(*card_.category).data()) : QStringLiteral("Yours");
}

void PresetCardView::setState(bool selected, bool edited)
{
    selected_ = selected;
    edited_ = edited;
    setChecked(selected);
    QString name = QString::fromStdString(card_.name);
    // A screen-reader name such as "Dusk, yours, changed" for an edited user card.
    name += card_.category ? QStringLiteral(", ") + groupLabel() : QStringLiteral(", yours");
    if (edited)
        name += QStringLiteral(", changed");
    if (card_.missingBackground)
        name += QStringLiteral(", its background was deleted");
    if (card_.isAnimated)
        name += QStringLiteral(", moving background");
    setAccessibleName(name);
    update();
}

void PresetCardView::contextMenuEvent(QContextMenuEvent* event)
{
    // Built-in cards have no menu, so a right click on them does nothing.
    if (menu)
        menu->popup(event->globalPos());
}

void PresetCardView::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void PresetCardView::leaveEvent(QEvent*)
{
    setHovered(false);
}

void PresetCardView::followPointer()
{
    // visibleRegion leaves out parts clipped by the scroll viewport, so a card scrolled out from
    // under the pointer counts as left.
    if (hovered_ && !(isVisible() && visibleRegion().contains(mapFromGlobal(QCursor::pos()))))
        setHovered(false);
}

void PresetCardView::setHovered(bool hovered)
{
    // The early return keeps onHover from firing twice for the same state.
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    update();
    if (onHover)
        onHover(hovered);
}

void PresetCardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // The thumbnail is inset 2 px so the hover ring drawn 1.5 px outside it still fits inside the
    // widget.
    const QRectF thumb(2, 2, w - 4, kThumbHeight - 4);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 7, 7);
    p.save();
    p.setClipPath(clip);
    if (card_.drawThumbnail)
        card_.drawThumbnail(p, thumb, this);
    // restore drops the rounded clip before the border is stroked along the same path.
    p.restore();
    p.setPen(QPen(toned(this, 0.15), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);

    if (selected_ || hovered_) {
        // The ring sits 1.5 px outside the thumbnail with radius 7 + 1.5, keeping the corners
        // concentric; it is a 2 px accent when selected and a faint 1 px line when only hovered.
        const QRectF ring = thumb.adjusted(-1.5, -1.5, 1.5, 1.5);
        p.setPen(selected_ ? QPen(TileDrawings::colors(palette()).accent, 2) : QPen(toned(this, 0.3), 1));
        p.drawRoundedRect(ring, 8.5, 8.5);
    }

    // Badges are laid out right to left from x; each one moves x left past itself plus a 4 px gap.
    double x = thumb.right() - 6;
    if (card_.missingBackground) {
        const QIcon warning = Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"));
        const QRectF box(x - 13, thumb.top() + 6, 13, 12);
        warning.paint(&p, box.toAlignedRect());
        x = box.left() - 4;
    }
    if (edited_) {
        const QFont font = KitText::font(10, QFont::DemiBold);
        const QString text = QStringLiteral("Edited");
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // The pill is the text width plus 12, and the text starts 6 px in, giving 6 px on each
        // side.
        const QRectF pill(x - textWidth - 12, thumb.top() + 6, textWidth + 12, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(pill, 8, 8);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (card_.isAnimated) {
        // A 13 px disc 6 px in from the thumbnail's bottom-left corner, with a play triangle drawn
        // around its centre.
        const QRectF disc(thumb.left() + 6, thumb.bottom() - 6 - 13, 13, 13);
        p.setOpacity(0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        const QPointF c = disc.center();
        p.drawPolygon(QPolygonF({ c + QPointF(-2, -3.5), c + QPointF(4, 0), c + QPointF(-2, 3.5) }));
        p.setOpacity(1);
    }

    // The name turns bolder when selected and is elided to the card width.
    const QFont nameFont = KitText::font(12, selected_ ? QFont::DemiBold : QFont::Medium);
    p.setFont(nameFont);
    p.setPen(labelColour(this));
    const QRectF nameRect(2, kThumbHeight + 2, w - 4, 16);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(QString::fromStdString(card_.name), Qt::ElideRight, nameRect.width()));
    if (showsCategory_) {
        const QFont groupFont = KitText::font(11, QFont::Normal);
        p.setFont(groupFont);
        p.setPen(toned(this, KitText::kTertiaryAlpha));
        // The group line starts 16 px below the name row, inside the 38 px text area.
        const QRectF groupRect(2, kThumbHeight + 18, w - 4, 14);
        p.drawText(groupRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(groupFont).elidedText(groupLabel(), Qt::ElideRight, groupRect.width()));
    }
}

} // namespace zorv
