#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace zorv::test {

// A dbus-daemon of this test alone, made the session bus of this process (and of the
// processes it starts) for its lifetime; the previous address comes back afterwards.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool started() const { return !address_.isEmpty(); }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// No session bus at all for its lifetime: neither an address nor the runtime folder's socket.
class NoSessionBus {
public:
    NoSessionBus();
    ~NoSessionBus();

private:
    QByteArray previousAddress_;
    QByteArray previousRuntime_;
};

} // namespace zorv::test
