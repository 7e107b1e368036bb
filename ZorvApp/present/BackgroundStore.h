#pragma once

#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/CustomBackground.h"
#include "core/presentation/Presentation.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

class QDBusMessage;

namespace zorv {

// An image file that can't become a background; the text is for the user.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A library or image file that couldn't be written; the text is for the user.
class BackgroundStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one owner, per process, of the user's custom backgrounds ("Zorv/Backgrounds" under the
// data folder: "library.json" and the imported images). The application and the agent server
// each have one and share the file: every read-change-write holds an advisory lock on
// "library.json.lock" beside it, every save is atomic and is announced to other processes on
// the session bus (signal zod.uruva.zorv.backgroundsChanged with the writer's pid) and to this
// process through `backgroundsChanged`, queued to the main thread.
//
// Thread-safe; `watchOtherProcesses()` and the notices belong to the main thread.
class BackgroundStore : public QObject {
    Q_OBJECT
public:
    // Held for one read-change-write of the library (re-entrant on one thread).
    class EditLock {
    public:
        virtual ~EditLock() = default;
    };

    static BackgroundStore& shared();
    // A store over another folder (tests).
    explicit BackgroundStore(QString folder, QObject* parent = nullptr);
    ~BackgroundStore() override;

    QString folder() const { return folder_; }
    QString libraryPath() const;

    // The cached library, read from the file on first use; a missing or bad file is empty.
    BackgroundLibrary library();
    // Re-reads the file and replaces the cache.
    BackgroundLibrary loadFromDisk();
    // Writes the library atomically, caches it and announces it. A file that exists but can't be
    // read as a library is set aside first ("library.json.unreadable-<time>"), never
    // overwritten. Throws BackgroundStoreError; then nothing is cached or announced.
    void save(const BackgroundLibrary& library);

    // Application start-up: re-read the library whenever another process announces a change.
    void watchOtherProcesses();

    // The user interface's edits: each re-reads the file under the lock, changes and saves,
    // and reports failures through `onError` instead of throwing.
    void edit(const std::function<void(BackgroundLibrary&)>& change);
    std::optional<CustomBackground> importImage(const QString& path);
    void deleteBackground(const std::string& id);

    // Copies an image file into the folder under a new id; the library is not changed.
    // Throws ImportError (not an image, not a regular file, too large) or BackgroundStoreError.
    CustomBackground copyImage(const QString& path, const std::optional<QString>& name);
    // Deletes an image background's file; failures (a file already gone) are ignored.
    void removeFiles(const CustomBackground& background);
    // The file in the folder named by the last path component of `file`; nothing when that
    // component is no plain file name ("", ".", "..").
    std::optional<QString> imageURL(const std::string& file) const;
    // The desktop picture's file as last found by refreshWallpaper(). With nothing found yet, the
    // main thread asks the desktop once (asking starts a process, so a desktop without a picture
    // is not asked again on every draw); other threads get nothing.
    std::optional<QString> wallpaperURL();
    // Asks the desktop for its picture, remembers the answer (none clears it) and returns it.
    // Main thread only: it may wait briefly for the desktop's settings tools.
    std::optional<QString> refreshWallpaper();
    // How the desktop is asked; tests put their own answer here.
    std::function<std::optional<QString>()> desktopPicture;

    // A backdrop resolved against the cached library; an id no longer in it gives the first
    // built-in gradient.
    BackgroundFill fill(const Presentation::Backdrop& backdrop);

    // Holds the library file against every other writer, in this and other processes. Waits
    // up to `lockWait` for another holder, then throws BackgroundStoreError: a change is never
    // written without the lock.
    std::unique_ptr<EditLock> lockForEdit();
    std::chrono::milliseconds lockWait = std::chrono::seconds(60);

    // Where user-facing failures of edit/importImage/deleteBackground go (the shell shows a
    // toast); without one they are logged.
    std::function<void(const QString& message)> onError;

    // Imports bigger than this are refused before any pixel is decoded.
    static constexpr long long kMaxImportPixels = 100'000'000;
    static constexpr int kMaxImportSide = 32768;
    // Files larger than this are not read at all.
    static constexpr qint64 kMaxImportBytes = 512LL * 1024 * 1024;

signals:
    // ZorvBackgroundsChanged: the library changed (a save here, or another process's).
    void backgroundsChanged();

private slots:
    void otherProcessChanged(const QDBusMessage& message);

private:
    void report(const QString& message);
    void announce();
    void setAsideUnreadableFile();

    QString folder_;
    std::mutex mutex_;
    std::optional<BackgroundLibrary> cached_;
    std::optional<QString> wallpaper_;
    bool askedDesktop_ = false;
    bool watching_ = false;
    bool reloadPending_ = false; // main thread
    static constexpr int kReloadDelayMs = 50;
};

} // namespace zorv
