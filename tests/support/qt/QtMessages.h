#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace zorv::test {

// Every message Qt writes (warnings above all) while it lives, also handed on to the handler
// before it, which comes back afterwards. One at a time. Read `lines` once the writers are done.
class QtMessages {
public:
    QtMessages()
    {
        current() = this;
        previous_
            = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                  QtMessages* self = current();
                  if (!self)
                      return;
                  {
                      std::lock_guard lock(self->mutex_);
                      self->lines.append(message);
                  }
                  // The handler before still sees it: the test main counts some messages as faults.
                  if (self->previous_)
                      self->previous_(type, context, message);
              });
    }
    ~QtMessages()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    QStringList lines;

private:
    static QtMessages*& current()
    {
        static QtMessages* instance = nullptr;
        return instance;
    }

    std::mutex mutex_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace zorv::test
