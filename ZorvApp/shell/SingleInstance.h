#pragma once

#include <QObject>
#include <QStringList>
#include <QtDBus/QDBusContext>

namespace zorv {

// One running copy per user session, through a well-known name on the session bus. The first
// copy owns the name and serves Open and Reopen; a later launch hands its files (or a reopen)
// to it and ends. Without a session bus every copy simply runs. Main thread only.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "zod.uruva.zorv.Application")
public:
    static constexpr const char* kServiceName = "zod.uruva.zorv.Zorvik";
    static constexpr const char* kObjectPath = "/zod/uruva/zorv/Application";
    static constexpr const char* kInterface = "zod.uruva.zorv.Application";

    enum class Outcome {
        primary, // this copy owns the name (or there is no bus): run
        handedOver, // the running copy took the request: end with status 0
        failed, // the name is taken but its owner did not answer: end with an error
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name, or hands `files` (absolute paths; none means a reopen) to its owner.
    Outcome claimOrHandOver(const QStringList& files);
    // Gives the name up, so that a new copy can take it while this one ends.
    void release();

public slots:
    // Called over the bus by a later launch. Both return at once; the work runs afterwards.
    Q_SCRIPTABLE void Open(const QStringList& paths);
    Q_SCRIPTABLE void Reopen();

signals:
    void openRequested(const QStringList& paths);
    void reopenRequested();

private:
    bool callerIsThisUser();
    bool registered_ = false;
};

} // namespace zorv
