#pragma once

#include "ZorvApp/kit/Toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

#include <vector>

namespace zorv::test {

// Every toast shown while it lives, in order: what the user was told, counted even when a later
// toast replaced it at once.
class ToastWatch : public QObject {
public:
    struct Shown {
        QString message;
        bool isError = false;
    };

    ToastWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ToastWatch(const ToastWatch&) = delete;
    ToastWatch& operator=(const ToastWatch&) = delete;

    // The messages of the error toasts.
    std::vector<QString> errors() const
    {
        std::vector<QString> messages;
        for (const Shown& toast : shown)
            if (toast.isError)
                messages.push_back(toast.message);
        return messages;
    }

    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (const auto* panel = qobject_cast<ToastPanel*>(watched))
                shown.push_back({ panel->message(), panel->isError() });
        return false;
    }
};

} // namespace zorv::test
