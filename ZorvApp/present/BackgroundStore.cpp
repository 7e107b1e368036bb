#include "ZorvApp/present/BackgroundStore.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "core/background/BackgroundImage.h"
#include "core/background/DesktopPicture.h"
#include "core/util/Uuid.h"
#include "platform/image/HeifDecoder.h"
#include "platform/image/SvgDocument.h"
#include "platform/process/ProcessRunner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>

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
        struct stat info { };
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
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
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
    FileLock(std::string path, std::chrono::milliseconds wait)
        : path_(std::move(path))
    {
        int& depth = heldLocks[path_];
        if (depth++ > 0) {
            held_ = true;
            return;
        }
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd_ < 0) {
            error_ = QStringLiteral("Couldn't open %1: %2")
                         .arg(QString::fromStdString(path_), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // Another writer holds it only for one read-change-write, so a long wait means one that
        // hangs: then this edit fails, since writing without the lock could lose the other's.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = QStringLiteral("Couldn't lock %1: %2")
                             .arg(QString::fromStdString(path_), QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error_ = QStringLiteral("Another program has been changing the backgrounds for too long; nothing was "
                                        "changed. Try again.");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        held_ = true;
    }

    ~FileLock() override
    {
        if (--heldLocks[path_] == 0) {
            heldLocks.erase(path_);
            if (fd_ >= 0)
                ::close(fd_); // releases the lock
        }
    }

    bool held() const { return held_; }
    const QString& error() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
    QString error_;
};

// Far beyond any real library (names are limited), small enough to read at once.
constexpr qint64 kMaxLibraryBytes = 32 * 1024 * 1024;

// The library file's bytes; nothing when it is missing, or is no regular file of sane size
// (then `problem` says why, and it counts as existing).
std::optional<std::string> readAll(const QString& path, bool* exists, QString* problem = nullptr)
{
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxLibraryBytes);
    *exists = document.status != OwnFiles::Document::Status::missing;
    if (!document.ok()) {
        if (problem)
            *problem = document.error;
        return std::nullopt;
    }
    return document.bytes.toStdString();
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
    QString problem;
    const auto bytes = readAll(libraryPath(), &exists, &problem);
    BackgroundLibrary library;
    if (!problem.isEmpty())
        logLine(QStringLiteral("couldn't read the backgrounds library: ") + problem);
    if (bytes) {
        auto decoded = BackgroundLibrary::decode(*bytes);
        if (decoded)
            library = std::move(decoded.value());
        else
            logLine(QStringLiteral("couldn't read the backgrounds library: %1")
                        .arg(QString::fromStdString(decoded.error())));
    }
    std::lock_guard guard(mutex_);
    cached_ = library;
    return library;
}

void BackgroundStore::setAsideUnreadableFile()
{
    bool exists = false;
    QString problem;
    const auto bytes = readAll(libraryPath(), &exists, &problem);
    if (!exists)
        return;
    if (!bytes)
        throw BackgroundStoreError(
            "Couldn't read " + libraryPath().toStdString() + " to replace it: " + problem.toStdString() + ".");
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

    const AtomicFile::Result written
        = AtomicFile::replace(libraryPath(), QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (!written.ok())
        throw BackgroundStoreError(
            "Couldn't write " + libraryPath().toStdString() + ": " + written.error.toStdString());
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
    QMetaObject::invokeMethod(
        this, [this] { emit backgroundsChanged(); }, Qt::QueuedConnection);
}

void BackgroundStore::watchOtherProcesses()
{
    if (watching_)
        return;
    auto bus = noticeBus();
    if (!bus)
        return;
    watching_ = bus->connect(
        QString(), kNoticePath, kNoticeInterface, kNoticeMember, this, SLOT(otherProcessChanged(QDBusMessage)));
}

void BackgroundStore::otherProcessChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (!arguments.isEmpty() && arguments.first().typeId() == QMetaType::QString
        && arguments.first().toString() == ownPID())
        return; // our own save, already announced here
    // Anyone on the session bus can send these: a burst costs one reload, not one each.
    if (reloadPending_)
        return;
    reloadPending_ = true;
    QTimer::singleShot(kReloadDelayMs, this, [this] {
        reloadPending_ = false;
        loadFromDisk();
        emit backgroundsChanged();
    });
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
    try {
        const auto lock = lockForEdit();
        BackgroundLibrary library = loadFromDisk();
        change(library);
        save(library);
    } catch (const BackgroundStoreError& error) {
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
    std::unique_ptr<EditLock> lock;
    BackgroundLibrary library;
    std::optional<CustomBackground> removed;
    try {
        lock = lockForEdit();
        library = loadFromDisk();
        removed = library.background(id);
        library.remove(id);
        save(library);
    } catch (const BackgroundStoreError& error) {
        report(QStringLiteral("Couldn't save backgrounds: ") + QString::fromStdString(error.what()));
        return;
    }
    // Only now that no entry names it; a file another entry still shows stays.
    if (!removed)
        return;
    if (const std::string* file = removed->content.imageFile(); file && !library.usesImageFile(*file))
        removeFiles(*removed);
}

CustomBackground BackgroundStore::copyImage(const QString& path, const std::optional<QString>& name)
{
    const QFileInfo source(path);
    const std::string fileName = source.fileName().toStdString();
    const std::string notAnImage = "Couldn't open " + fileName + " as an image. Use PNG, JPEG, HEIC, TIFF or SVG.";
    // Read once, whole: what is checked below is exactly what is stored, even while another
    // program rewrites the file. Only regular files: a pipe or a device could wait forever.
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxImportBytes);
    if (document.status == OwnFiles::Document::Status::missing)
        throw ImportError("There's no file at " + path.toStdString());
    if (!document.ok())
        throw ImportError(notAnImage);
    QByteArray bytes = document.bytes;
    const auto tooLarge = [&](QSize size) {
        return ImportError(fileName + " is too large to use as a background (" + std::to_string(size.width())
            + " \u00D7 " + std::to_string(size.height()) + " pixels).");
    };

    QString extension = source.suffix().toLower();
    if (extension == QLatin1String("svg") || extension == QLatin1String("svgz") || SvgDocument::looksLikeSvg(bytes)) {
        // Stored as plain, checked SVG text, whatever form it came in.
        const auto text = SvgDocument::prepare(bytes);
        if (!text && text.error() == SvgDocument::Error::tooLarge)
            throw ImportError(fileName + " is too large to use as a background.");
        if (!text && text.error() == SvgDocument::Error::external)
            throw ImportError(fileName + " refers to other files. Use an SVG that holds everything it shows.");
        if (!text)
            throw ImportError(notAnImage);
        const QSvgRenderer svg(*text);
        const QSizeF size = svg.defaultSize();
        if (!svg.isValid() || size.width() <= 0 || size.height() <= 0)
            throw ImportError(notAnImage);
        bytes = *text;
        extension = QStringLiteral("svg");
    } else {
        // Sized from the header first, so that nothing too large is ever decoded.
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        QImageReader reader(&input);
        QSize size = reader.size();
        const bool qtReads = reader.canRead() && size.isValid();
        if (!qtReads) {
            // Qt has no HEIC reader here; libheif reads what Qt can't.
            input.seek(0);
            const auto heif = HeifDecoder::size(input);
            size = heif ? *heif : QSize();
        }
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
            throw ImportError(notAnImage);
        if (size.width() > kMaxImportSide || size.height() > kMaxImportSide
            || static_cast<long long>(size.width()) * size.height() > kMaxImportPixels)
            throw tooLarge(size);
        // A header can be whole while the rest is cut off or damaged: the image must decode.
        if (!ImageFile::decode(bytes))
            throw ImportError(notAnImage);
    }

    const std::string id = Uuid::generate().text();
    if (extension.isEmpty())
        extension = QStringLiteral("png");
    const std::string stored = id + "." + extension.toStdString();
    const auto target = imageURL(stored);
    if (!target || !BackgroundImage::isImportedFileName(stored))
        throw ImportError(notAnImage);
    if (!QDir().mkpath(folder_))
        throw BackgroundStoreError("Couldn't create the folder " + folder_.toStdString() + ".");
    const AtomicFile::Result written = AtomicFile::create(*target, bytes);
    if (!written.ok())
        throw BackgroundStoreError("Couldn't copy " + fileName + ": "
            + (written.error.isEmpty() ? std::string("the name is taken") : written.error.toStdString()));

    QString shown = name ? name->trimmed() : QString();
    if (shown.isEmpty())
        shown = source.completeBaseName();
    return { id, shown.toStdString(), CustomBackground::Content::image(stored) };
}

void BackgroundStore::removeFiles(const CustomBackground& background)
{
    const std::string* file = background.content.imageFile();
    // Only a copy this store made: never the library, a set-aside library or anything else.
    if (!file || !BackgroundImage::isImportedFileName(*file))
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
    auto lock = std::make_unique<FileLock>((libraryPath() + QStringLiteral(".lock")).toStdString(), lockWait);
    if (!lock->held())
        throw BackgroundStoreError(lock->error().toStdString());
    return lock;
}

} // namespace zorv
