/*
 * Implements the clickable preview tile. paintEvent has the owner's callback draw into
 * pictureRect, then layers the hairline border, the selection ring, the focus ring and the caption
 * on top. A left-button press clicks at once, and setSelected only changes the look and tells
 * accessibility. A Qt accessibility factory, installed when the first tile is built, presents
 * tiles as selectable buttons whose press action clicks them.
 */
#include "ZorvApp/present/PreviewTile.h"

#include "ZorvApp/present/TileDrawings.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zorv {

namespace {

// Assistive tools see a button that presses like a click and says whether it is the chosen one.
class AccessibleTile : public QAccessibleWidget {
public:
    explicit AccessibleTile(PreviewTile* tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so flags such as focus and disabled are kept, then
        // adds selectability and mirrors isSelected().
        QAccessible::State state = QAccessibleWidget::state();
        const auto* tile = static_cast<const PreviewTile*>(widget());
        state.selectable = true;
        state.selected = tile->isSelected();
        return state;
    }
    QStringList actionNames() const override
    {
        // Press is listed first, ahead of the base class's actions.
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Press clicks only while the tile is enabled. A press on a disabled tile, and every other
        // action, goes to the base class.
        if (action == pressAction() && widget()->isEnabled())
            static_cast<PreviewTile*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks this factory for objects that need an accessible interface. It matches the exact
// meta-object class name, so it covers PreviewTile itself, and returning null lets Qt use its
// other factories or defaults.
QAccessibleInterface* accessibleTile(const QString& className, QObject* object)
{
    if (className == QLatin1String("zorv::PreviewTile") && object && object->isWidgetType())
        return new AccessibleTile(static_cast<PreviewTile*>(object));
    return nullptr;
}

} // namespace

PreviewTile::PreviewTile(std::optional<QString> caption, DrawPicture drawPicture, QSize size, QWidget* parent)
    : QAbstractButton(parent)
    , caption_(std::move(caption))
    , drawPicture_(std::move(drawPicture))
{
    // The function-local static runs the installation once per process, on the first tile built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleTile);
        return true;
    }();
    Q_UNUSED(installed);
    // Tab focus only: a mouse press does not give focus, so clicking a tile does not show the
    // dotted focus ring.
    setFocusPolicy(Qt::TabFocus);
    resize(size);
}

void PreviewTile::setSelected(bool selected)
{
    // An unchanged value returns early, so it triggers no repaint and no accessibility event.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
    // Only the selected flag is marked as changed; assistive tools read the new value back through
    // AccessibleTile::state().
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QRectF PreviewTile::pictureRect() const
{
    // For example, a 60×60 tile with a caption gets a 54×38 picture: 3 off each side, then 16 more
    // off the bottom.
    QRectF picture = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (caption_)
        picture.setBottom(picture.bottom() - kCaptionStrip);
    return picture;
}

void PreviewTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF picture = pictureRect();
    // A null callback or an empty picture rect skips only the picture; the border and rings are
    // still drawn.
    if (drawPicture_ && !picture.isEmpty()) {
        // save/restore limits the rounded clip to the picture, so the border and rings drawn
        // afterwards are not cut by it.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(picture, 5, 5);
        painter.setClipPath(clip);
        drawPicture_(painter, picture);
        painter.restore();
    }
    const TileDrawings::Colors colors = TileDrawings::colors(palette());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TileDrawings::withAlpha(colors.label, 0.2), 1));
    painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    if (isSelected()) {
        painter.setPen(QPen(colors.accent, 2));
        // The ring sits 2 outside the picture, which the margin of 3 keeps within the widget.
        painter.drawRoundedRect(picture.adjusted(-2, -2, 2, 2), 7, 7);
    }
    if (hasFocus()) {
        QPen focus(colors.accent, 1, Qt::DotLine);
        painter.setPen(focus);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    // An empty caption still takes its strip off the picture, since pictureRect only checks that
    // one is present, but no text is drawn.
    if (caption_ && !caption_->isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(isSelected() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(isSelected() ? colors.label : colors.secondaryLabel);
        const QFontMetricsF metrics(font);
        // Elided to the full widget width, then centred horizontally with its bottom 1 above the
        // widget's bottom edge.
        const QString shown = metrics.elidedText(*caption_, Qt::ElideRight, width());
        const double textWidth = metrics.horizontalAdvance(shown);
        const QRectF line(width() / 2.0 - textWidth / 2, height() - 1 - metrics.height(), textWidth, metrics.height());
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

void PreviewTile::mousePressEvent(QMouseEvent* event)
{
    // No tracking: the press itself acts, as a palette of swatches does.
    if (event->button() != Qt::LeftButton) {
        // Ignored, so right and middle presses propagate to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    click();
}

void PreviewTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Accepted without calling the base class, so QAbstractButton's own press-and-release handling
    // never runs and a click is never doubled.
    event->accept();
}

} // namespace zorv
