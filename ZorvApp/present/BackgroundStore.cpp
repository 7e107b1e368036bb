#include "ZorvApp/present/BackgroundStore.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "core/background/BackgroundImage.h"
#include "core/background/DesktopPicture.h"
#include "core/util/Uuid.h"
#include "platform/image/HeifDecoder.h"
#include "platform/process/ProcessRunner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorv {

namespace {

constexpr char kNoticePath[] = "/zod/uruva/zorv";
constexpr char kNoticeInterface[] = "zod.uruva.zorv";
constexpr char kNoticeMember[] = "backgroundsChanged";

QString ownPID()
{
    return QString::number(::getpid());
}

// The session bus when one can be reached without starting anything: the address in the
// environment, else the standard socket in the runtime folder. No bus, no notice, no waiting.
std::optional<QDBusConnection> noticeBus()
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        struct stat info {};
        const QString socket = runtime + QStringLiteral("/bus");
        if (runtime.isEmpty() || ::stat(QFile::encodeName(socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return std::nullopt;
        address = QStringLiteral("unix:path=") + socket;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("zorv-backgrounds:") + address);
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

void postNotice()
{
    const auto bus = noticeBus();
    if (!bus)
        return;
    QDBusMessage notice = QDBusMessage::createSignal(kNoticePath, kNoticeInterface, kNoticeMember);
    notice << ownPID();
    bus->send(notice);
    // Messages leave in order: once the bus has answered this, the notice is out, even if the
    // process ends right after (the agent server ends when its input does).
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus->call(ping, QDBus::Block, 2000);
}

std::optional<QString> askDesktop()
{
    DesktopPicture::Environment environment;
    environment.home = qEnvironmentVariable("HOME").toStdString();
    environment.configHome = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    environment.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    ProcessRunner runner;
    const auto path = DesktopPicture::locate(environment, runner);
    if (!path)
        return std::nullopt;
    return QString::fromStdString(*path);
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// flock() is per open file, so a second lock from the same thread would wait for itself.
thread_local std::map<std::string, int> heldLocks;

class FileLock : public BackgroundStore::EditLock {
public:
    explicit FileLock(std::string path) : path_(std::move(path))
    {
        int& depth = heldLocks[path_];
        if (depth++ > 0)
            return;
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            logLine(QStringLiteral("couldn't open the backgrounds lock %1: %2")
                    .arg(QString::fromStdString(path_), QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        // Another writer holds it only for one read-change-write; one that hangs must not
        // hang this process too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
                logLine(QStringLiteral("couldn't lock the backgrounds library; going on without the lock"));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~FileLock() override
    {
        if (--heldLocks[path_] == 0) {
            heldLocks.erase(path_);
            if (fd_ >= 0)
                ::close(fd_); // releases the lock
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

std::optional<std::string> readAll(const QString& path, bool* exists)
{
    QFile file(path);
    *exists = file.exists();
    if (!*exists || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

BackgroundStore& BackgroundStore::shared()
{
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
    , desktopPicture(askDesktop)
    , folder_(std::move(folder))
{
}

BackgroundStore::~BackgroundStore() = default;

QString BackgroundStore::libraryPath() const
{
    return folder_ + QStringLiteral("/library.json");
}

BackgroundLibrary BackgroundStore::library()
{
    std::lock_guard guard(mutex_);
    if (!cached_) {
        bool exists = false;
        cached_ = BackgroundLibrary::load(readAll(libraryPath(), &exists));
    }
    return *cached_;
}

BackgroundLibrary BackgroundStore::loadFromDisk()
{
    bool exists = false;
    const auto bytes = readAll(libraryPath(), &exists);
    BackgroundLibrary library;
    if (bytes) {
        auto decoded = BackgroundLibrary::decode(*bytes);
        if (decoded)
            library = std::move(decoded.value());
        else
            logLine(QStringLiteral("couldn't read the backgrounds library: %1").arg(QString::fromStdString(decoded.error())));
    }
    std::lock_guard guard(mutex_);
    cached_ = library;
    return library;
}

void BackgroundStore::setAsideUnreadableFile()
{
    bool exists = false;
    const auto bytes = readAll(libraryPath(), &exists);
    if (!exists)
        return;
    if (!bytes)
        throw BackgroundStoreError("Couldn't read " + libraryPath().toStdString() + " to replace it.");
    const auto decoded = BackgroundLibrary::decode(*bytes);
    if (decoded)
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = libraryPath() + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = libraryPath() + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(libraryPath(), aside))
        throw BackgroundStoreError("Couldn't set aside the unreadable " + libraryPath().toStdString() + ".");
    logLine(QStringLiteral("set aside the unreadable backgrounds library as %1 (%2)")
            .arg(QFileInfo(aside).fileName(), QString::fromStdString(decoded.error())));
}

void BackgroundStore::save(const BackgroundLibrary& library)
{
    const auto lock = lockForEdit();
    if (!QDir().mkpath(folder_))
        throw BackgroundStoreError("Couldn't create the folder " + folder_.toStdString() + ".");
    const auto bytes = library.encoded();
    if (!bytes)
        throw BackgroundStoreError("Couldn't encode the backgrounds library.");
    setAsideUnreadableFile();

    const AtomicFile::Result written =
        AtomicFile::replace(libraryPath(), QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (!written.ok())
        throw BackgroundStoreError("Couldn't write " + libraryPath().toStdString() + ": " + written.error.toStdString());
    {
        std::lock_guard guard(mutex_);
        cached_ = library;
    }
    announce();
}

void BackgroundStore::announce()
{
    postNotice();
    // Queued, so observers see the change after save() has returned, on the main thread.
    QMetaObject::invokeMethod(this, [this] { emit backgroundsChanged(); }, Qt::QueuedConnection);
}

void BackgroundStore::watchOtherProcesses()
{
    if (watching_)
        return;
    auto bus = noticeBus();
    if (!bus)
        return;
    watching_ = bus->connect(QString(), kNoticePath, kNoticeInterface, kNoticeMember, this,
                             SLOT(otherProcessChanged(QDBusMessage)));
}

void BackgroundStore::otherProcessChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (!arguments.isEmpty() && arguments.first().typeId() == QMetaType::QString
        && arguments.first().toString() == ownPID())
        return; // our own save, already announced here
    loadFromDisk();
    emit backgroundsChanged();
}

void BackgroundStore::report(const QString& message)
{
    if (onError)
        onError(message);
    else
        logLine(message);
}

void BackgroundStore::edit(const std::function<void(BackgroundLibrary&)>& change)
{
    const auto lock = lockForEdit();
    BackgroundLibrary library = loadFromDisk();
    change(library);
    try {
        save(library);
    } catch (const std::exception& error) {
        report(QStringLiteral("Couldn't save backgrounds: ") + QString::fromStdString(error.what()));
    }
}

std::optional<CustomBackground> BackgroundStore::importImage(const QString& path)
{
    CustomBackground background;
    try {
        background = copyImage(path, std::nullopt);
    } catch (const std::exception& error) {
        report(QString::fromStdString(error.what()));
        return std::nullopt;
    }
    try {
        const auto lock = lockForEdit();
        BackgroundLibrary library = loadFromDisk();
        library.add(background);
        save(library);
    } catch (const std::exception& error) {
        // Not in the library, so nothing would ever use or delete the copy.
        removeFiles(background);
        report(QStringLiteral("Couldn't save backgrounds: ") + QString::fromStdString(error.what()));
        return std::nullopt;
    }
    return background;
}

void BackgroundStore::deleteBackground(const std::string& id)
{
    const auto lock = lockForEdit();
    BackgroundLibrary library = loadFromDisk();
    const auto removed = library.background(id);
    library.remove(id);
    try {
        save(library);
    } catch (const std::exception& error) {
        report(QStringLiteral("Couldn't save backgrounds: ") + QString::fromStdString(error.what()));
        return;
    }
    // Only now that no entry names it.
    if (removed)
        removeFiles(*removed);
}

CustomBackground BackgroundStore::copyImage(const QString& path, const std::optional<QString>& name)
{
    const QFileInfo source(path);
    const std::string fileName = source.fileName().toStdString();
    const std::string notAnImage = "Couldn't open " + fileName + " as an image. Use PNG, JPEG, HEIC, TIFF or SVG.";
    const QByteArray encodedPath = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encodedPath.constData(), &info) != 0)
        throw ImportError("There's no file at " + path.toStdString());
    // Only regular files: reading a pipe or a device could wait forever or never end.
    if (!S_ISREG(info.st_mode))
        throw ImportError(notAnImage);
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw ImportError(notAnImage);
    QFile input;
    if (!input.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ImportError(notAnImage);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        throw ImportError(notAnImage);

    {
        // The header is enough to tell an image and its size; nothing is decoded here.
        QImageReader reader(&input);
        QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) {
            // Qt has no HEIC reader here; libheif reads what Qt can't.
            const auto heif = HeifDecoder::size(input);
            size = heif ? *heif : QSize();
        }
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
            throw ImportError(notAnImage);
        if (size.width() > kMaxImportSide || size.height() > kMaxImportSide
            || static_cast<long long>(size.width()) * size.height() > kMaxImportPixels)
            throw ImportError(fileName + " is too large to use as a background (" + std::to_string(size.width())
                              + " \u00D7 " + std::to_string(size.height()) + " pixels).");
    }

    const std::string id = Uuid::generate().text();
    QString extension = source.suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("png");
    const std::string stored = id + "." + extension.toStdString();
    const auto target = imageURL(stored);
    if (!target)
        throw ImportError(notAnImage);
    if (!QDir().mkpath(folder_))
        throw BackgroundStoreError("Couldn't create the folder " + folder_.toStdString() + ".");

    QSaveFile copy(*target);
    bool copied = input.seek(0) && copy.open(QIODevice::WriteOnly);
    char chunk[1 << 16];
    while (copied) {
        const qint64 n = input.read(chunk, sizeof chunk);
        if (n < 0)
            copied = false;
        if (n <= 0)
            break;
        copied = copy.write(chunk, n) == n;
    }
    if (!copied || !copy.commit())
        throw BackgroundStoreError("Couldn't copy " + fileName + ": " + copy.errorString().toStdString());

    QString shown = name ? name->trimmed() : QString();
    if (shown.isEmpty())
        shown = source.completeBaseName();
    return {id, shown.toStdString(), CustomBackground::Content::image(stored)};
}

void BackgroundStore::removeFiles(const CustomBackground& background)
{
    const std::string* file = background.content.imageFile();
    if (!file)
        return;
    if (const auto path = imageURL(*file))
        QFile::remove(*path);
}

std::optional<QString> BackgroundStore::imageURL(const std::string& file) const
{
    const auto slash = file.find_last_of('/');
    const std::string last = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto path = BackgroundImage::pathInFolder(folder_.toStdString(), last);
    if (!path)
        return std::nullopt;
    return QString::fromStdString(*path);
}

std::optional<QString> BackgroundStore::wallpaperURL()
{
    {
        std::lock_guard guard(mutex_);
        if (wallpaper_ || askedDesktop_)
            return wallpaper_;
    }
    if (!onMainThread())
        return std::nullopt;
    return refreshWallpaper();
}

std::optional<QString> BackgroundStore::refreshWallpaper()
{
    std::optional<QString> found = desktopPicture ? desktopPicture() : std::nullopt;
    std::lock_guard guard(mutex_);
    wallpaper_ = found;
    askedDesktop_ = true;
    return found;
}

BackgroundFill BackgroundStore::fill(const Presentation::Backdrop& backdrop)
{
    return backdrop.fill(library());
}

std::unique_ptr<BackgroundStore::EditLock> BackgroundStore::lockForEdit()
{
    QDir().mkpath(folder_);
    return std::make_unique<FileLock>((libraryPath() + QStringLiteral(".lock")).toStdString());
}

} // namespace zorv
