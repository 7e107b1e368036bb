#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QAbstractButton;
class QScreen;

namespace zorv {

// The number shown before capture starts. Lives for one countdown; `cancelled` is read at the
// end of each second, so a cancel takes effect then, without the fade.
class CountdownOverlay {
public:
    static constexpr int kSide = 160;

    CountdownOverlay();
    ~CountdownOverlay();

    // Shows the countdown centred on `area` (global points) and calls `done` on the main thread:
    // true when it ran to its end, false when cancelled. `stepMs` is one second outside tests.
    void run(int seconds, const QRect& area, std::function<void(bool finished)> done, int stepMs = 1000);

    bool cancelled = false;
    QWidget* panel() const { return panel_; }
    QString shownText() const;
    // Called with each number as it is shown (the tick sound).
    std::function<void(int)> onNumber;

private:
    void step(int remaining);
    void finish();

    QPointer<QWidget> panel_;
    QLabel* label_ = nullptr;
    std::function<void(bool)> done_;
    int stepMs_ = 1000;
    std::shared_ptr<bool> alive_;
};

// The floating panel shown while recording: elapsed time, pause or resume, stop and the hint.
class RecordingControls {
public:
    RecordingControls();
    ~RecordingControls();

    std::function<void()> onStop;
    std::function<void()> onPause;

    // On `screen`, out of `avoid` (the recorded area, global points) where there is room.
    void show(QScreen* screen, const QRect& avoid = {});
    void hide();
    void setPaused(bool paused);
    void setTime(const QString& text);

    QWidget* panel() const { return panel_; }
    QString timeText() const;
    QAbstractButton* pauseButton() const { return pauseButton_; }
    QAbstractButton* stopButton() const { return stopButton_; }

    // "Stop recording (Ctrl+Esc)"
    static QString stopLabel();
    // "Ctrl+Esc to stop"
    static QString stopHint();
    // Centred at the top of the visible frame, 10 points below its top; when that covers
    // `avoid`, just below it, else where it was.
    static QRect frameFor(const QSize& fitting, const QRect& visibleFrame, const QRect& avoid = {});
    // The first of `screens` (global geometries) that shows no part of `area`; nothing when
    // every one does.
    static std::optional<qsizetype> screenApartFrom(const QList<QRect>& screens, const QRect& area);

private:
    QPointer<QWidget> panel_;
    QLabel* time_ = nullptr;
    QAbstractButton* pauseButton_ = nullptr;
    QAbstractButton* stopButton_ = nullptr;
};

// The dashed red outline just outside an area being recorded; it ignores the mouse.
QWidget* makeAreaOutline(const QRect& area);

} // namespace zorv
