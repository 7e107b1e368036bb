#pragma once

#include "ZorvApp/present/BackgroundImageFiles.h"
#include "ZorvApp/present/BackgroundLibraryFile.h"
#include "ZorvApp/present/BackgroundNotices.h"
#include "ZorvApp/present/DesktopPictureLookup.h"
#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/CustomBackground.h"
#include "core/presentation/Presentation.h"
#include "core/util/Expected.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorv {

// The one owner, per process, of the user's custom backgrounds ("Zorv/Backgrounds" under the
// data folder): the cached library, its file, the imported images and the desktop picture. The
// application and the agent server each have one and share the file: every read-change-write
// holds the file's lock, every save is atomic and is announced to other processes on the session
// bus and to this process through `backgroundsChanged`, queued to the main thread. Failures are
// texts for the user.
//
// Thread-safe; `watchOtherProcesses()` and the notices belong to the main thread, which never
// waits for the lock.
class BackgroundStore : public QObject {
    Q_OBJECT
public:
    using EditLock = BackgroundLibraryFile::Lock;
    using Written = BackgroundLibraryFile::Written;

    static BackgroundStore& shared();
    // A store over another folder (tests).
    explicit BackgroundStore(QString folder, QObject* parent = nullptr);
    ~BackgroundStore() override;

    QString folder() const { return file_.folder(); }
    QString libraryPath() const { return file_.path(); }
    const BackgroundImageFiles& images() const { return images_; }
    DesktopPictureLookup& desktop() { return desktop_; }

    // The cached library, read from the file on first use; a missing or bad file is empty.
    BackgroundLibrary library();
    // Re-reads the file and replaces the cache.
    BackgroundLibrary loadFromDisk();
    // Drops the cache: the next use reads the file (tests, whose files go between them).
    void forgetCachedLibrary();
    // Re-reads the file and replaces the cache; a file that exists but can't be read as a
    // library is the failure (see BackgroundLibraryFile::readChecked), and the cache stays.
    Expected<BackgroundLibrary, QString> loadCheckedFromDisk();
    // Writes the library under the lock (see lockForEdit), caches it and announces it; after a
    // failure nothing is cached or announced.
    Expected<Written, QString> save(const BackgroundLibrary& library);

    // Application start-up: re-read the library whenever another process announces a change.
    void watchOtherProcesses();

    // The user interface's edits: each re-reads the file under the lock, changes and saves;
    // a failure is a text for the user, which the caller shows. On the main thread the lock is
    // tried once: when another program holds it, the text asks to try again.
    Expected<Written, QString> edit(const std::function<void(BackgroundLibrary&)>& change);
    Expected<CustomBackground, QString> importImage(const QString& path);
    Expected<Written, QString> deleteBackground(const std::string& id);

    // A backdrop resolved against the cached library; an id no longer in it gives the first
    // built-in gradient.
    BackgroundFill fill(const Presentation::Backdrop& backdrop);

    // Holds the library file against every other writer, in this and other processes, waiting
    // up to `lockWait` for another holder: the agent server, which has no window to keep
    // answering, waits; the user interface's edits above don't.
    Expected<std::unique_ptr<EditLock>, QString> lockForEdit();
    std::chrono::milliseconds lockWait = std::chrono::seconds(60);

signals:
    // ZorvBackgroundsChanged: the library changed (a save here, or another process's).
    void backgroundsChanged();

private:
    // The lock for an edit of the user interface.
    Expected<std::unique_ptr<EditLock>, QString> lockForUserEdit();
    void announce();

    BackgroundLibraryFile file_;
    BackgroundImageFiles images_;
    DesktopPictureLookup desktop_;
    BackgroundNotices notices_;
    std::mutex mutex_;
    std::optional<BackgroundLibrary> cached_;
};

} // namespace zorv
