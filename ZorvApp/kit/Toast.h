#pragma once

#include "core/util/Expected.h"

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPropertyAnimation;

namespace zorv {

// What a toast tells: something done (a green tick), a failure (an orange warning sign, shown
// longer), or a notice that is neither (a blue information mark), such as older captures
// making room for new ones.
enum class ToastKind { success, error, notice };

// One toast on screen: a glass capsule with a state mark and one line of text. It ignores the
// pointer, never takes focus, and is left out of still captures.
class ToastPanel : public QWidget {
    Q_OBJECT
public:
    ToastPanel(const QString& message, ToastKind kind);

    const QString& message() const { return message_; }
    ToastKind kind() const { return kind_; }
    bool isError() const { return kind_ == ToastKind::error; }
    // Pending until the toast starts to fade; stopped when another toast replaces this one.
    QTimer& hideTimer() { return hideTimer_; }
    // Null until the fade has started.
    QPropertyAnimation* fade() const { return fade_; }
    // Fades the panel out and then removes it; what the hide timer runs.
    void startFade();
    // The text as it is drawn, elided in the middle when the panel is too narrow.
    QString shownText() const;

private:
    QString message_;
    ToastKind kind_;
    QTimer hideTimer_;
    QPropertyAnimation* fade_ = nullptr;
    class ElidedLabel* label_ = nullptr;
};

// Short status messages for every subsystem. Only one toast is ever shown: a new one replaces
// the current one at once. Main thread only.
struct Toast {
    static constexpr int kShowMs = 2200;
    static constexpr int kErrorShowMs = 3500;
    static constexpr int kFadeMs = 300;
    static constexpr int kBottomOffset = 90;
    static constexpr int kSideMargin = 40;

    static void show(const QString& message, bool isError = false);
    static void show(const QString& message, ToastKind kind);
    // Shows the failure of `result`, if any, as an error toast; whether it succeeded.
    template <class T> static bool showFailure(const Expected<T, QString>& result)
    {
        if (!result)
            show(result.error(), true);
        return result.hasValue();
    }
    // "message: reason", or the message alone when there is no reason to give.
    static QString withReason(const QString& message, const QString& reason)
    {
        return reason.isEmpty() ? message : message + QStringLiteral(": ") + reason;
    }
    // The toast now on screen (also while it fades), or null.
    static ToastPanel* panel();
    // Where a toast of the given natural size goes on a screen's available area: centred, at most
    // the area's width minus the margin, 90 points above its bottom edge.
    static QRect frameFor(const QSize& fitting, const QRect& visibleFrame);
};

} // namespace zorv
