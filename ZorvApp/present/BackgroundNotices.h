#pragma once

#include <QObject>

class QDBusMessage;

namespace zorv {

// The session-bus notice that the backgrounds library changed (signal
// zod.uruva.zorv.backgroundsChanged with the writer's pid), sent after every save so that the
// application and the agent server, which share the library, each see the other's changes.
// Without a reachable bus nothing is sent or heard, and nothing waits. Main thread, except post().
class BackgroundNotices : public QObject {
    Q_OBJECT
public:
    explicit BackgroundNotices(QObject* parent = nullptr);

    // Sends the notice and returns once it has left (the agent server may end right after).
    // Any thread.
    static void post();
    // Starts listening; false when there is no bus to listen on.
    bool watch();

signals:
    // Another process changed the library; a burst of notices gives one.
    void otherProcessChanged();

private slots:
    void heard(const QDBusMessage& message);

private:
    bool watching_ = false;
    bool pending_ = false;
    static constexpr int kDelayMs = 50;
};

} // namespace zorv
