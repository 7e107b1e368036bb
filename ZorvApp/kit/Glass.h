#pragma once

#include <QWidget>
#include <optional>

namespace zorv {

// The translucent backing of every heads-up panel: a rounded (or capsule) surface in the window
// colour, more see-through in the clear style. The window that shows it must be translucent for
// the rounded corners to let the desktop through.
class GlassSurface : public QWidget {
    Q_OBJECT
public:
    GlassSurface(double cornerRadius, bool clear, QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    bool isClear() const { return clear_; }
    // The plain view between the surface and the content that carries the content's padding.
    QWidget* container() const { return container_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Without a compositor a translucent window shows black where it paints nothing: a surface
    // that fills its window then cuts the window to its rounded shape.
    void shapeWindow();

    friend struct Glass;
    double cornerRadius_;
    bool clear_;
    QWidget* container_ = nullptr;
};

struct Glass {
    // Wraps `content` (not yet in any hierarchy) in a glass surface. When the content lays its
    // children out in a box layout, that layout's margins move to the surface so the glass reaches
    // the edges; no radius means a capsule (half the surface's height).
    static GlassSurface* surface(
        QWidget* content, std::optional<double> cornerRadius = std::nullopt, bool clear = false);
};

} // namespace zorv
