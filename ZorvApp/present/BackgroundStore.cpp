/*
 * Keeps one process's view of the backgrounds library: a copy cached under mutex_, filled from
 * BackgroundLibraryFile on first use or on demand, and written only under the file's edit lock.
 * Each user edit follows the same order: take the lock, re-read the file, change the library, then
 * save(). save() writes, caches and announces the change through BackgroundNotices::post() and a
 * queued backgroundsChanged. Changes that other processes announce arrive through notices_ and
 * reload the cache. A new desktop picture found by desktop_ only re-emits the signal.
 */
#include "ZorvApp/present/BackgroundStore.h"

#include "ZorvApp/base/QtBridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

namespace zorv {

namespace {

QString saveFailure(const QString& reason)
{
    return QStringLiteral("Couldn't save backgrounds: ") + reason;
}

} // namespace

BackgroundStore& BackgroundStore::shared()
{
    // The store is made on first use and never deleted. It is moved to the application's thread
    // because the queued emissions run in this object's thread, and the move makes them reach
    // observers on the main thread even when a worker calls shared() first.
    static BackgroundStore* store = [] {
        auto* made = new BackgroundStore(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Zorv/Backgrounds"));
        if (auto* app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *store;
}

BackgroundStore::BackgroundStore(QString folder, QObject* parent)
    : QObject(parent)
    , file_(folder)
    , images_(folder)
    , notices_(this)
{
    // Reloads before emitting, so observers that call library() see the other process's change.
    connect(&notices_, &BackgroundNotices::otherProcessChanged, this, [this] {
        loadFromDisk();
        emit backgroundsChanged();
    });
    // A new desktop picture found off the main thread: told there, as a change of the library is.
    desktop_.changed = [store = QPointer<BackgroundStore>(this)] {
        // Queued through the application object rather than this store and checked through
        // QPointer, so the emission happens on the main thread and is skipped once the store is
        // gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [store] {
                if (store)
                    emit store->backgroundsChanged();
            },
            Qt::QueuedConnection);
    };
}

BackgroundStore::~BackgroundStore() = default;

BackgroundLibrary BackgroundStore::library()
{
    // The mutex is held across the first read, so concurrent first callers read the file only
    // once.
    std::lock_guard guard(mutex_);
    if (!cached_)
        cached_ = file_.read(false);
    return *cached_;
}

Expected<BackgroundLibrary, QString> BackgroundStore::loadCheckedFromDisk()
{
    // The file is read outside the mutex, so library() on other threads doesn't wait for the disk;
    // only a successful read replaces the cache.
    auto library = file_.readChecked();
    if (library) {
        std::lock_guard guard(mutex_);
        cached_ = *library;
    }
    return library;
}

BackgroundLibrary BackgroundStore::loadFromDisk()
{
    BackgroundLibrary library = file_.read(true);
    std::lock_guard guard(mutex_);
    cached_ = library;
    return library;
}

void BackgroundStore::forgetCachedLibrary()
{
    std::lock_guard guard(mutex_);
    cached_.reset();
}

Expected<BackgroundStore::Written, QString> BackgroundStore::save(const BackgroundLibrary& library)
{
    // The edit lock covers both the write and the cache update. Unlike the user edits below, a
    // lock failure here returns its text without the "Couldn't save" prefix.
    const auto lock = lockForEdit();
    if (!lock)
        return Unexpected { lock.error() };
    auto written = file_.write(library);
    if (!written)
        return written;
    {
        std::lock_guard guard(mutex_);
        cached_ = library;
    }
    announce();
    return written;
}

void BackgroundStore::announce()
{
    // Without a bus this returns at once; otherwise it blocks until the bus answers a ping or 2 s
    // pass.
    BackgroundNotices::post();
    // Queued, so observers see the change after save() has returned, on the main thread.
    QMetaObject::invokeMethod(
        this, [this] { emit backgroundsChanged(); }, Qt::QueuedConnection);
}

void BackgroundStore::watchOtherProcesses()
{
    notices_.watch();
}

Expected<std::unique_ptr<BackgroundStore::EditLock>, QString> BackgroundStore::lockForEdit()
{
    return file_.lock(lockWait);
}

Expected<std::unique_ptr<BackgroundStore::EditLock>, QString> BackgroundStore::lockForUserEdit()
{
    // Another writer may hold the lock for as long as it hangs: the main thread must go on
    // drawing and answering the user meanwhile.
    return file_.lock(isMainThread() ? std::chrono::milliseconds(0) : lockWait);
}

Expected<BackgroundStore::Written, QString> BackgroundStore::edit(const std::function<void(BackgroundLibrary&)>& change)
{
    const auto lock = lockForUserEdit();
    if (!lock)
        return Unexpected { saveFailure(lock.error()) };
    // Re-read under the lock rather than taken from the cache, so a change another process saved
    // since its last notice isn't overwritten.
    BackgroundLibrary library = loadFromDisk();
    change(library);
    auto saved = save(library);
    if (!saved)
        return Unexpected { saveFailure(saved.error()) };
    return saved;
}

Expected<CustomBackground, QString> BackgroundStore::importImage(const QString& path)
{
    // The image is copied before the lock is taken, so a failed copy leaves the library untouched
    // and needs no cleanup.
    auto copied = images_.copy(path, std::nullopt);
    if (!copied)
        return copied;
    const CustomBackground& background = *copied;
    auto lock = lockForUserEdit();
    std::optional<QString> failure;
    if (!lock) {
        failure = lock.error();
    } else {
        BackgroundLibrary library = loadFromDisk();
        library.add(background);
        if (const auto saved = save(library); !saved)
            failure = saved.error();
    }
    if (failure) {
        // Not in the library, so nothing would ever use or delete the copy.
        images_.remove(background);
        return Unexpected { saveFailure(*failure) };
    }
    return copied;
}

Expected<BackgroundStore::Written, QString> BackgroundStore::deleteBackground(const std::string& id)
{
    const auto lock = lockForUserEdit();
    if (!lock)
        return Unexpected { saveFailure(lock.error()) };
    BackgroundLibrary library = loadFromDisk();
    // Captured before removal so its image file can be judged once the save has succeeded; an
    // unknown id still saves the unchanged library and deletes no file.
    const std::optional<CustomBackground> removed = library.background(id);
    library.remove(id);
    auto saved = save(library);
    if (!saved)
        return Unexpected { saveFailure(saved.error()) };
    // Only now that no entry names it; a file another entry still shows stays.
    if (!removed)
        return saved;
    if (const std::string* file = removed->content.imageFile(); file && !library.usesImageFile(*file))
        images_.remove(*removed);
    return saved;
}

BackgroundFill BackgroundStore::fill(const Presentation::Backdrop& backdrop)
{
    // Resolved against the cache, which reads the file only when nothing is cached.
    return backdrop.fill(library());
}

} // namespace zorv
