#pragma once

#include "ZorvApp/present/GalleryCard.h"

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace zorv {

// The preset gallery's own buttons. They act on the press itself and show a selection only
// their owner sets. Main thread.
class PressButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void nextCheckState() override { }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A filter chip: a capsule, filled while on.
class ChipButton : public PressButton {
public:
    ChipButton(const QString& title, bool on, QWidget* parent);
    QSize sizeHint() const override;
    // The width a chip with this title takes.
    static int widthFor(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One preset card: thumbnail, badges, name and, in the All view, its group.
class PresetCardView : public PressButton {
public:
    static constexpr int kThumbHeight = 80;

    PresetCardView(GalleryCard card, int width, bool showsCategory, QWidget* parent);

    const GalleryCard& card() const { return card_; }
    void setState(bool selected, bool edited);
    bool isHovered() const { return hovered_; }
    // Ends the hover when the pointer is no longer over the card's visible part: scrolling
    // moves cards from under a still pointer, and no leave comes until the pointer moves.
    void followPointer();

    // Told true when the pointer enters the card, false when it leaves.
    std::function<void(bool entered)> onHover;
    // The context menu of a user card; null for built-in cards.
    QMenu* menu = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString groupLabel() const;
    void setHovered(bool hovered);

    GalleryCard card_;
    bool showsCategory_;
    bool selected_ = false;
    bool edited_ = false;
    bool hovered_ = false;
};

} // namespace zorv
