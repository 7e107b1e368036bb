#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace zorv {

// Hands work from any thread to a context object's thread, safely even when the context goes
// first: for answers from threads nobody joins before the context goes (a module's load). The
// context's owner closes the relay before deleting the context; work posted afterwards is dropped.
class ContextRelay {
public:
    explicit ContextRelay(QObject* context)
        : state_(std::make_shared<State>(context))
    {
    }
    ~ContextRelay() { close(); }
    ContextRelay(const ContextRelay&) = delete;
    ContextRelay& operator=(const ContextRelay&) = delete;

    // Context's thread; waits for a post under way on another thread.
    void close()
    {
        std::lock_guard lock(state_->mutex);
        state_->context = nullptr;
    }

    // A function for any thread that queues its work on the context, or drops it once closed.
    std::function<void(std::function<void()>)> poster() const
    {
        return [state = state_](std::function<void()> work) {
            std::lock_guard lock(state->mutex);
            if (state->context)
                QMetaObject::invokeMethod(state->context, std::move(work), Qt::QueuedConnection);
        };
    }

private:
    struct State {
        explicit State(QObject* owner)
            : context(owner)
        {
        }
        std::mutex mutex;
        QObject* context;
    };
    std::shared_ptr<State> state_;
};

} // namespace zorv
