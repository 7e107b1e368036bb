#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistorySettings.h"
#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "core/image/ImageScaling.h"
#include "core/util/Uuid.h"
#include "platform/image/PngEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace zorv {

namespace {

// What the store keeps beyond its files, for this process. The files are the history; this is
// only what a process knows about the writes and readings it started and the entries its
// editors show.
struct ProcessState {
    // File times are coarse (a kernel tick, then milliseconds in QDateTime), so entries this
    // process adds within one tick would tie; their order of adding breaks the tie exactly. Any
    // thread.
    std::mutex addMutex;
    std::unordered_map<std::string, std::uint64_t> addOrder;
    std::uint64_t nextAdded = 0;
    // The rest is the main thread's.
    // Image writes still running, by entry id.
    std::map<std::string, std::shared_future<void>> pendingWrites;
    // The text readings of entries, by id, so an entry that goes takes its reading with it.
    std::map<std::string, std::weak_ptr<std::atomic<bool>>> readings;
    // Recognised texts stored.
    std::uint64_t storedTexts = 0;
    // Why readings failed, each logged once: without the engine every entry fails the same way.
    std::set<QString> readingFailures;
    // Entries open in editors, counted.
    std::map<std::string, int> retained;
    // Raised at quit: images still being encoded for new entries stop. Any thread.
    std::atomic<bool> stopEncoding { false };
};

ProcessState& processState()
{
    static ProcessState state;
    return state;
}

void noteAdded(const std::string& id)
{
    ProcessState& s = processState();
    std::lock_guard lock(s.addMutex);
    s.addOrder[id] = ++s.nextAdded;
}

std::optional<std::uint64_t> addedOrderOf(const std::string& id)
{
    ProcessState& s = processState();
    std::lock_guard lock(s.addMutex);
    const auto it = s.addOrder.find(id);
    return it == s.addOrder.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
}

constexpr const char* kMeta = "meta.json";
constexpr const char* kOriginal = "original.png";
constexpr const char* kThumbnail = "thumb.png";

std::map<std::string, std::shared_future<void>>& pendingWrites()
{
    return processState().pendingWrites;
}

std::map<std::string, std::weak_ptr<std::atomic<bool>>>& readings()
{
    return processState().readings;
}

std::map<std::string, int>& retained()
{
    return processState().retained;
}

// Drops or stops the text reading of an entry that goes.
void cancelReading(const std::string& id)
{
    auto& live = readings();
    const auto found = live.find(id);
    if (found == live.end())
        return;
    if (const std::shared_ptr<std::atomic<bool>> cancel = found->second.lock())
        *cancel = true;
    live.erase(found);
}

// Queues the reading of the entry's text for the search. The text is stored when it comes, ""
// for none: the mark that the entry was read, so that a reading a quit cut short, or one that
// failed, is queued again at the next start.
void queueReading(const std::string& id, const HistoryStore::RecognizeText& recognizeText)
{
    std::erase_if(readings(), [](const auto& reading) { return reading.second.expired(); });
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    readings()[id] = cancel;
    // The reading reads the stored image when its turn comes rather than holding this one:
    // on a busy machine readings fall behind the captures, and each would hold a screen.
    HistoryStore::TextSource source = [read = HistoryStore::reading(id)](const std::atomic<bool>& cancelled) {
        ImageFile::Options options;
        options.cancel = &cancelled;
        Expected<LoadedCapture, ImageFile::Error> loaded = read(options);
        return loaded ? std::move(loaded->capture.image) : QImage();
    };
    recognizeText(std::move(source), std::move(cancel), [id](HistoryStore::RecognizedText text) {
        if (text) {
            HistoryStore::storeRecognizedText(id, *text);
            return;
        }
        if (processState().readingFailures.insert(text.error()).second)
            logLine(QStringLiteral("couldn't read the text of captures for the history search (they are read again at "
                                   "the next start): ")
                + text.error());
    });
}

void postChanged()
{
    emit HistoryNotifier::shared().historyChanged();
}

// Far above any real entry's metadata (edits and recognised text included).
constexpr qint64 kMaxMetaBytes = 16 * 1024 * 1024;
// Far above the PNG of the largest capture a screen gives.
constexpr qint64 kMaxOriginalBytes = 1024LL * 1024 * 1024;

std::optional<HistoryMeta> readMeta(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kMeta);
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxMetaBytes);
    if (document.status == OwnFiles::Document::Status::refused)
        logLine(QStringLiteral("skipped the history entry %1: %2").arg(path, document.error));
    if (!document.ok())
        return std::nullopt;
    const QByteArray& bytes = document.bytes;
    auto meta = HistoryMeta::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!meta)
        return std::nullopt;
    return std::move(*meta);
}

AtomicFile::Result writeMeta(const QString& folder, const HistoryMeta& meta)
{
    const auto encoded = meta.encoded();
    if (!encoded)
        return { AtomicFile::Status::failed, QString::fromStdString(encoded.error()) };
    return AtomicFile::replace(folder + QLatin1Char('/') + QLatin1String(kMeta), QByteArray::fromStdString(*encoded));
}

// The entry's image writes still running; none when all are done. Main thread.
std::shared_future<void> writesOf(const std::string& id)
{
    auto& pending = pendingWrites();
    const auto found = pending.find(id);
    return found != pending.end() ? found->second : std::shared_future<void>();
}

void waitForWrites(const std::string& id)
{
    if (const std::shared_future<void> writes = writesOf(id); writes.valid())
        writes.wait();
}

// Writes "original.png" and "thumb.png"; the log texts of what failed. Worker thread.
QStringList writeImages(const QString& folder, const QImage& image, double scale, const PendingPng& fullPng)
{
    QStringList errors;
    // Pruned (or deleted) before its images were written: nothing is left to write them into.
    auto gone = [&] { return !QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kMeta)); };
    const std::atomic<bool>& stop = processState().stopEncoding;
    const std::optional<QByteArray> png = fullPng.valid() ? fullPng.get() : PngData::encode(image, scale, &stop);
    if (!png && stop) {
        // Its picture is still where it came from; the entry, never listed without its image,
        // goes at the next start.
        errors << QStringLiteral("the history image of %1 wasn't written before the quit; the entry is removed at "
                                 "the next start")
                      .arg(QFileInfo(folder).fileName());
    } else if (!png) {
        errors << QStringLiteral("failed to save history image: the image couldn't be encoded");
    } else if (gone()) {
        return errors;
    } else {
        const AtomicFile::Result original
            = AtomicFile::replace(folder + QLatin1Char('/') + QLatin1String(kOriginal), *png);
        if (!original.ok())
            errors << QStringLiteral("failed to save history image: ") + original.error;
    }
    if (errors.isEmpty() && !gone()) {
        if (const std::optional<QByteArray> thumbnail = HistoryStore::thumbnailPNG(image)) {
            const AtomicFile::Result thumb
                = AtomicFile::replace(folder + QLatin1Char('/') + QLatin1String(kThumbnail), *thumbnail);
            if (!thumb.ok())
                errors << QStringLiteral("failed to save history image: ") + thumb.error;
        }
    }
    return errors;
}

} // namespace

HistoryNotifier& HistoryNotifier::shared()
{
    static HistoryNotifier notifier;
    // The recording projects' changes are the history's too (the history lists recordings).
    static const bool forwarding = [] {
        QObject::connect(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed, &notifier,
            &HistoryNotifier::historyChanged);
        return true;
    }();
    (void)forwarding;
    return notifier;
}

QString HistoryStore::rootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zorv/History");
}

std::optional<QString> HistoryStore::folder(const std::string& id)
{
    if (!Uuid::parse(id))
        return std::nullopt;
    return rootFolder() + QLatin1Char('/') + QString::fromStdString(id);
}

double HistoryStore::loadedScale(double stored)
{
    return std::isfinite(stored) && stored >= 0.5 && stored <= 8 ? stored : 2.0;
}

std::optional<std::string> HistoryStore::add(
    const Capture& capture, PendingPng fullPng, const RecognizeText& recognizeText, int* pruned)
{
    return addWithEdits(capture, std::move(fullPng), recognizeText, pruned, nullptr);
}

std::optional<std::string> HistoryStore::addWithEdits(const Capture& capture, PendingPng fullPng,
    const RecognizeText& recognizeText, int* pruned, const EditorState* edits)
{
    if (capture.image.isNull()) {
        logLine(QStringLiteral("failed to save history entry: the capture holds no image"));
        return std::nullopt;
    }
    const std::string id = Uuid::generate().text();
    const QString path = *folder(id);
    if (!QDir().mkpath(path)) {
        logLine(QStringLiteral("failed to save history entry: couldn't create the folder ") + path);
        return std::nullopt;
    }

    HistoryMeta meta;
    meta.id = id;
    meta.createdAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    meta.scale = capture.scale;
    meta.pixelWidth = capture.image.width();
    meta.pixelHeight = capture.image.height();
    if (edits)
        edits->applyTo(meta);
    const AtomicFile::Result written = writeMeta(path, meta);
    if (!written.ok()) {
        logLine(QStringLiteral("failed to save history entry: ") + written.error);
        // The folder is new and ours: without its metadata it would stay behind unlisted for good.
        OwnFiles::removeOwnFolder(path);
        return std::nullopt;
    }
    noteAdded(id);

    const QImage image = capture.image;
    const double scale = capture.scale;
    // A quit right after a capture still leaves its images whole: the pools' owner waits for them.
    // The entry's pixels go once written, however long its readings wait for their turn.
    pendingWrites()[id] = startTask(WorkerPools::current().historyWriter(), [path, image, scale, fullPng, id] {
        const QStringList errors = writeImages(path, image, scale, fullPng);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [errors, id] {
                for (const QString& error : errors)
                    logLine(error);
                pendingWrites().erase(id);
                postChanged();
            },
            Qt::QueuedConnection);
    });

    const int removed = prune();
    if (pruned)
        *pruned = removed;

    if (recognizeText)
        queueReading(id, recognizeText);
    postChanged();
    return id;
}

std::shared_future<void> HistoryStore::imagesWritten(const std::string& id)
{
    return writesOf(id);
}

std::vector<HistoryEntry> HistoryStore::entries()
{
    struct Found {
        HistoryEntry entry;
        QDateTime written;
        std::optional<std::uint64_t> added;
    };
    std::vector<Found> found;
    const QDir root(rootFolder());
    const QFileInfoList items = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& item : items) {
        const std::string name = item.fileName().toStdString();
        // A link planted among the entries is no entry of ours.
        if (!Uuid::parse(name) || !OwnFiles::isOwnFolder(item.filePath()))
            continue;
        // An entry whose image never arrived (the process was killed mid-capture) is no entry,
        // unless its image is still being written.
        if (!pendingWrites().count(name)
            && !QFileInfo(item.filePath() + QLatin1Char('/') + QLatin1String(kOriginal)).isFile())
            continue;
        std::optional<HistoryMeta> meta = readMeta(item.filePath());
        if (!meta || meta->id != name)
            continue;
        const QFileInfo metaFile(item.filePath() + QLatin1Char('/') + QLatin1String(kMeta));
        const QDateTime born = metaFile.birthTime();
        const QDateTime written = born.isValid() ? born : metaFile.lastModified();
        HistoryEntry entry { name, meta->createdAt, std::move(*meta),
            item.filePath() + QLatin1Char('/') + QLatin1String(kThumbnail) };
        found.push_back({ std::move(entry), written, addedOrderOf(name) });
    }
    // Dates keep whole seconds only: within one second, the entry whose metadata was created
    // later is the newer one, so the capture just taken is never taken for an older one.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.entry.createdAt != b.entry.createdAt)
            return a.entry.createdAt > b.entry.createdAt;
        if (a.added && b.added)
            return *a.added > *b.added;
        return a.written.isValid() && b.written.isValid() && a.written > b.written;
    });
    std::vector<HistoryEntry> result;
    result.reserve(found.size());
    for (Found& f : found)
        result.push_back(std::move(f.entry));
    return result;
}

std::optional<LoadedCapture> HistoryStore::loadEntry(const std::string& id)
{
    Expected<LoadedCapture, ImageFile::Error> loaded = reading(id)({});
    if (!loaded)
        return std::nullopt;
    return std::move(loaded).value();
}

HistoryStore::EntryReading HistoryStore::reading(const std::string& id)
{
    return [id, path = folder(id), writes = writesOf(id)](
               const ImageFile::Options& options) -> Expected<LoadedCapture, ImageFile::Error> {
        if (!path)
            return Unexpected(ImageFile::Error::unreadable);
        if (writes.valid())
            writes.wait();
        const std::optional<HistoryMeta> meta = readMeta(*path);
        if (!meta)
            return Unexpected(ImageFile::Error::unreadable);
        auto image = ImageFile::read(*path + QLatin1Char('/') + QLatin1String(kOriginal), options);
        if (!image)
            return Unexpected(image.error());
        return LoadedCapture { Capture { std::move(image).value(), loadedScale(meta->scale), id },
            EditorState::of(*meta) };
    };
}

std::optional<std::pair<Capture, EditorState>> HistoryStore::load(const std::string& id)
{
    std::optional<LoadedCapture> loaded = loadEntry(id);
    if (!loaded)
        return std::nullopt;
    return std::pair<Capture, EditorState> { std::move(loaded->capture), std::move(loaded->edits) };
}

bool HistoryStore::update(const std::string& id, const EditorState& edits)
{
    const std::optional<QString> path = folder(id);
    if (!path)
        return false;
    std::optional<HistoryMeta> meta = readMeta(*path);
    if (!meta)
        return false;
    edits.applyTo(*meta);
    const AtomicFile::Result written = writeMeta(*path, *meta);
    if (!written.ok()) {
        logLine(QStringLiteral("couldn't save the edits of history entry %1: %2")
                    .arg(QString::fromStdString(id), written.error));
        return false;
    }
    postChanged();
    return true;
}

void HistoryStore::storeRecognizedText(const std::string& id, const std::string& text)
{
    const std::optional<QString> path = folder(id);
    if (!path)
        return;
    std::optional<HistoryMeta> meta = readMeta(*path);
    if (!meta)
        return;
    meta->recognizedText = text;
    if (writeMeta(*path, *meta).ok())
        ++processState().storedTexts;
}

int HistoryStore::readUnread(const RecognizeText& recognizeText)
{
    if (!recognizeText)
        return 0;
    int queued = 0;
    for (const HistoryEntry& entry : entries()) {
        if (!entry.meta.recognizedText && !readings().count(entry.id)) {
            queueReading(entry.id, recognizeText);
            ++queued;
        }
    }
    return queued;
}

std::uint64_t HistoryStore::recognizedTextCount()
{
    return processState().storedTexts;
}

void HistoryStore::remove(const std::string& id)
{
    const std::optional<QString> path = folder(id);
    if (!path)
        return;
    cancelReading(id);
    waitForWrites(id);
    OwnFiles::removeOwnFolder(*path);
    postChanged();
}

int HistoryStore::prune()
{
    const std::vector<HistoryEntry> all = entries();
    const auto limit = static_cast<std::size_t>(HistorySettings::historyLimit());
    int removed = 0;
    if (all.size() <= limit)
        return removed;
    for (std::size_t i = limit; i < all.size(); ++i) {
        const std::string& id = all[i].id;
        if (retained().count(id))
            continue;
        const std::optional<QString> path = folder(id);
        // Only what is still an entry goes: a folder that lost its metadata meanwhile stays.
        if (!path || !QFileInfo::exists(*path + QLatin1Char('/') + QLatin1String(kMeta)))
            continue;
        cancelReading(id);
        if (OwnFiles::removeOwnFolder(*path))
            ++removed;
    }
    return removed;
}

int HistoryStore::removeIncomplete(const QDateTime& startedAt)
{
    int removed = 0;
    const QDir root(rootFolder());
    const QFileInfoList items = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& item : items) {
        const std::string name = item.fileName().toStdString();
        // Links and folders of others are no entries of ours; they stay.
        if (!Uuid::parse(name) || !OwnFiles::isOwnFolder(item.filePath()) || pendingWrites().count(name))
            continue;
        const QDir folder(item.filePath());
        if (QFileInfo(folder.filePath(QLatin1String(kOriginal))).isFile())
            continue;
        // Anything changed since this process started may still be being written by another.
        bool stale = item.lastModified() < startedAt;
        const QFileInfoList contents
            = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& content : contents)
            stale = stale && !content.isDir() && content.lastModified() < startedAt;
        if (stale && OwnFiles::removeOwnFolder(item.filePath()))
            ++removed;
    }
    if (removed > 0)
        logLine(QStringLiteral("removed %1 incomplete history entries left by an interrupted capture").arg(removed));
    return removed;
}

std::optional<ZorvProject> HistoryStore::project(const std::string& id)
{
    const std::optional<QString> path = folder(id);
    if (!path)
        return std::nullopt;
    waitForWrites(id);
    std::optional<HistoryMeta> meta = readMeta(*path);
    if (!meta)
        return std::nullopt;
    // A regular file of sane size only: a FIFO put in its place must not hang the export.
    const OwnFiles::Document original
        = OwnFiles::readDocument(*path + QLatin1Char('/') + QLatin1String(kOriginal), kMaxOriginalBytes);
    const QByteArray& png = original.bytes;
    if (!original.ok() || png.isEmpty())
        return std::nullopt;
    return ZorvProject(std::move(*meta), png.toStdString());
}

std::optional<LoadedCapture> HistoryStore::importProject(const ZorvProject& project)
{
    const auto image = ImageFile::decode(QByteArray::fromStdString(project.imagePNG));
    if (!image)
        return std::nullopt;
    return importProject(project, *image);
}

std::optional<LoadedCapture> HistoryStore::importProject(
    const ZorvProject& project, const QImage& image, int* pruned, const RecognizeText& recognizeText)
{
    if (image.isNull())
        return std::nullopt;
    const double scale = loadedScale(project.meta.scale);
    const EditorState edits = EditorState::of(project.meta);
    Capture capture { image, scale, std::nullopt };
    // The edits go with the entry's first metadata: a second write would cost the main thread
    // another fsync.
    capture.historyID = addWithEdits(capture, {}, recognizeText, pruned, &edits);
    return LoadedCapture { std::move(capture), edits };
}

std::optional<QByteArray> HistoryStore::thumbnailPNG(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Not Qt's own conversion: on a large image it takes the GUI thread pool painting waits for.
    const QImage rgba = straightRgba(image);
    const PixelSize size = thumbnailSize({ rgba.width(), rgba.height() }, thumbnailMaxSide);
    const RgbaImage small
        = downscale(rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()), rgba.width(), rgba.height(), size);
    if (small.isEmpty())
        return std::nullopt;
    PngOptions options;
    options.threads = 1;
    const std::vector<std::uint8_t> png
        = encodePng(small.pixels.data(), small.rowBytes(), small.width, small.height, options);
    if (png.empty())
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

void HistoryStore::retain(const std::string& id)
{
    ++retained()[id];
}

void HistoryStore::release(const std::string& id)
{
    auto& counts = retained();
    if (const auto found = counts.find(id); found != counts.end() && --found->second <= 0)
        counts.erase(found);
}

void HistoryStore::stopEncodingForQuit()
{
    processState().stopEncoding = true;
}

bool HistoryStore::hasPendingWrites()
{
    return !pendingWrites().empty();
}

void HistoryStore::waitForPendingWrites()
{
    for (const auto& [id, write] : pendingWrites())
        write.wait();
    // The writes' own ends (log lines, notices) are queued to this thread.
    QCoreApplication::sendPostedEvents();
}

void HistoryStore::resetProcessState()
{
    waitForPendingWrites();
    ProcessState& s = processState();
    for (const auto& [id, reading] : s.readings)
        if (const std::shared_ptr<std::atomic<bool>> cancel = reading.lock())
            *cancel = true;
    s.readings.clear();
    s.pendingWrites.clear();
    s.retained.clear();
    s.storedTexts = 0;
    s.readingFailures.clear();
    s.stopEncoding = false;
    std::lock_guard lock(s.addMutex);
    s.addOrder.clear();
    s.nextAdded = 0;
}

} // namespace zorv
