#pragma once

#include "platform/input/GlobalInput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace zorv {

class GlassSurface;

// The pill near the bottom of a recorded area that shows each keyboard shortcut pressed anywhere
// on the desktop (never plain typing), with a count when the same one repeats. It is meant to
// appear in the recording. Main thread only; key presses arrive from the input's watch thread
// and are handed over to the main thread.
class KeystrokeOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelHeight = 64;
    static constexpr int kMaxPanelWidth = 560;
    static constexpr int kHoldMs = 1500;
    static constexpr int kFadeMs = 250;

    explicit KeystrokeOverlay(std::shared_ptr<GlobalInput> input);
    ~KeystrokeOverlay() override;

    // Shows the (still empty) panel over `area`, global points, and starts watching the keyboard.
    // Nothing, or why keys can't be watched here (the panel is shown all the same).
    std::optional<QString> show(const QRect& area);
    // Stops watching, cancels a pending fade and closes the panel; safe to repeat.
    void hide();

    // Shows a shortcut's text, counting repeats pressed within kHoldMs of each other.
    void display(const QString& text);

    QWidget* panel() const { return panel_; }
    // What the pill says now (with the count); empty before the first press.
    QString shownText() const;
    double pillOpacity() const;

    // Where the panel goes for an area: centred on it, above its bottom by 8 % of its height
    // (at most 48 points), 16 points narrower than it and at most kMaxPanelWidth wide.
    static QRect panelFrame(const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyPressed(const RawKeyPress& key);
    void fadeOut();
    // Cuts the panel to the pill's capsule where there is no compositor.
    void maskToPill();

    std::shared_ptr<GlobalInput> input_;
    std::unique_ptr<SourceConnection> watch_;
    QPointer<QWidget> panel_;
    GlassSurface* pill_ = nullptr;
    QLabel* label_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QPointer<QPropertyAnimation> fade_;
    QTimer hideTimer_;
    QString lastLabel_;
    int repeatCount_ = 0;
    QElapsedTimer lastPress_;
};

} // namespace zorv
