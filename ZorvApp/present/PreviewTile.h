#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace zorv {

// A small picture the user clicks: a background, a frame, a format or a preset. It draws what
// its owner's callback paints, inside a rounded clip with a hairline border, an optional
// caption underneath and an accent ring while selected. It acts on the press itself (also
// through accessibility and the keyboard) by emitting `clicked()`; the owner sets the selection,
// never the tile. It has no natural size: the owner fixes it. Main thread.
class PreviewTile : public QAbstractButton {
    Q_OBJECT
public:
    // Paints the picture into the rectangle given, in the tile's coordinates.
    using DrawPicture = std::function<void(QPainter& painter, const QRectF& rect)>;

    PreviewTile(std::optional<QString> caption, DrawPicture drawPicture, QSize size, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    // Redraws; accessibility reports the tile as selected.
    void setSelected(bool selected);

    const std::optional<QString>& caption() const { return caption_; }

    // The bounds less the margin that keeps the ring inside them, less the caption strip.
    QRectF pictureRect() const;

    static constexpr double kMargin = 3;
    static constexpr double kCaptionStrip = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool selected_ = false;
    std::optional<QString> caption_;
    DrawPicture drawPicture_;
};

} // namespace zorv
