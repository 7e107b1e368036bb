#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScreen;

namespace zorv {

class PillButton;

// The heads-up panel of a scrolling capture: one line of text and a Done button on a glass
// capsule near the top of the screen. It never takes focus, so the page under it keeps the
// keyboard. Main thread only.
class ScrollHUD {
public:
    static constexpr int kSpacing = 14;
    static constexpr int kTopGap = 14;

    ScrollHUD();
    ~ScrollHUD();
    ScrollHUD(const ScrollHUD&) = delete;
    ScrollHUD& operator=(const ScrollHUD&) = delete;

    // Shows the panel on `screen` with `message`; Done calls `onDone`. The panel keeps clear of
    // `avoid` (global points) where the screen has room, so it never shows in the frames.
    void show(QScreen* screen, const QString& message, std::function<void()> onDone, const QRect& avoid = {});
    void setMessage(const QString& message);
    void close();
    // What Done does.
    void doneClicked();

    // The panel while shown, else null.
    QWidget* panel() const { return panel_; }
    // The whole message, also when the panel shows it cut short.
    QString message() const;
    PillButton* doneButton() const { return done_; }

    // Where a panel of `size` goes: centred on the visible frame, kTopGap below its top; else
    // just below `avoid` when the first place would cover it and there is room.
    static QRect frameFor(const QSize& size, const QRect& visibleFrame, const QRect& avoid);

private:
    // Fits the message into the label's room, cut at the tail.
    void showMessage();

    QPointer<QWidget> panel_;
    QString message_;
    int labelRoom_ = 0;
    int chrome_ = 0; // the panel's width besides the label's text
    QLabel* label_ = nullptr;
    PillButton* done_ = nullptr;
    std::function<void()> onDone_;
};

} // namespace zorv
