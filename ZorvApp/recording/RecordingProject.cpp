/*
 * Keeps recordings on disk, one folder each under rootFolder, named by a timestamp and six hex
 * characters and holding raw.mp4, info.json, cursor.json with cursor-N.png images, edits.json,
 * output.json, exports.json and thumb.png. Folders are made with mkdir or moved in without
 * replacing anything, listed by name newest first, and pruned past a settings limit, sparing those
 * held here, locked by another copy or with an unfinished save. A process-wide map, guarded by a
 * mutex, counts the Holds on each folder and shares one RecordingLock among them, dropping the
 * lock file with the last hold when asked. Thumbnails and durations are made on a worker, and
 * changes are announced on the main thread through RecordingProjectNotifier.
 */
#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/PngData.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingLock.h"
#include "core/json/Json.h"
#include "core/json/JsonWriter.h"
#include "platform/process/ProcessHeap.h"
#include "platform/recording/VideoProbe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace zorv {
namespace {

// Read cap for the small JSON files here (info, output and exports): 1 MiB.
constexpr qint64 kMaxSmallFile = 1024 * 1024;
// Decoding budget for each pointer shape image: 4 MiB.
constexpr qint64 kMaxCursorShapeBytes = 1024 * 1024 * 4;
// The thumbnail is asked for at this size from the frame half a second into the video.
constexpr PixelSize kThumbnailSize { 360, 240 };
constexpr double kThumbnailTime = 0.5;

// Folders in use, counted, with the lock that keeps other copies off them; any thread.
struct Held {
    // Live Hold objects on this folder; the entry is erased when it drops to zero.
    int count = 0;
    // Shared by every hold of the folder; null when another copy has the lock.
    std::shared_ptr<RecordingLock> lock;
    // The lock file goes with the last hold: it was made for the holds, or their work is over.
    bool dropsLockFile = false;
};

// Keyed by normalised path, so two spellings of one folder share an entry.
struct Holds {
    std::mutex mutex;
    std::map<QString, Held> folders;
};

Holds& holds()
{
    // A function-local static: made on first use, thread-safe in its construction.
    static Holds held;
    return held;
}

std::string_view view(const QByteArray& bytes)
{
    // A view into `bytes`, valid only while they live.
    return { bytes.constData(), static_cast<std::size_t>(bytes.size()) };
}

// Writes through the one atomic writer; the reason when it failed.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes)
{
    const AtomicFile::Result written = AtomicFile::replace(path, bytes);
    if (written.ok())
        return std::nullopt;
    // The reason is prefixed with the file's name only, as in "info.json: …".
    return QFileInfo(path).fileName() + QStringLiteral(": ") + written.error;
}

void onWorker(std::function<void()> work)
{
    // All background work of this file runs on the thumbnail pool.
    WorkerPools::current().thumbnails().start(std::move(work));
}

} // namespace

// --- Info ---------------------------------------------------------------------------------

std::optional<std::string> RecordingProject::Info::encoded() const
{
    // Keys in a fixed order; duration is left out while unknown. Nothing when the JSON writer
    // fails.
    json::OrderedJson out = json::OrderedJson::object();
    out["fps"] = fps;
    out["showsCursor"] = showsCursor;
    out["showsClicks"] = showsClicks;
    out["created"] = json::formatISO8601(created);
    if (duration)
        out["duration"] = *duration;
    return json::tryWrite(out);
}

// fps, showsCursor, showsClicks and created must all be present with exact types, or the whole
// info is rejected. A duration that is not a finite number rejects it too, while a finite one out
// of range only stays unknown.
std::optional<RecordingProject::Info> RecordingProject::Info::decode(std::string_view text)
{
    const std::optional<json::Json> value = json::parse(text);
    if (!value || !value->is_object())
        return std::nullopt;
    const auto fps = value->find("fps");
    const auto cursor = value->find("showsCursor");
    const auto clicks = value->find("showsClicks");
    const auto created = value->find("created");
    if (fps == value->end() || !fps->is_number_integer() || cursor == value->end() || !cursor->is_boolean()
        || clicks == value->end() || !clicks->is_boolean() || created == value->end() || !created->is_string())
        return std::nullopt;
    const std::optional<Date> date = json::parseISO8601(created->get<std::string>());
    if (!date)
        return std::nullopt;
    const std::int64_t rate = fps->get<std::int64_t>();
    // Keeps fps within 0 to 1000, so the narrowing to int cannot overflow.
    if (rate < 0 || rate > 1000)
        return std::nullopt;
    Info info { static_cast<int>(rate), cursor->get<bool>(), clicks->get<bool>(), *date, std::nullopt };
    if (const auto duration = value->find("duration"); duration != value->end()) {
        if (!duration->is_number() || !std::isfinite(duration->get<double>()))
            return std::nullopt;
        // A duration no recording can have is not known: it is measured again, never shown.
        if (const double seconds = duration->get<double>(); seconds >= 0 && seconds <= kMaxDuration)
            info.duration = seconds;
    }
    return info;
}

// --- the folder list ------------------------------------------------------------------------

QString RecordingProject::rootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zorv/Recordings");
}

bool RecordingProject::isProjectName(const QString& name)
{
    // Eight digits, a dash, six digits, a dash and six of 0-9A-F: the shape newProject gives its
    // names.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9A-F]{6}$"));
    return pattern.match(name).hasMatch();
}

namespace {

// Makes a new project folder with `make` (true when made, false with errno set); a name that is
// taken draws its six characters again.
Expected<RecordingProject, QString> newProject(const std::function<bool(const QString& folder)>& make)
{
    const QString root = RecordingProject::rootFolder();
    // mkpath can succeed where something other than a folder stands, so the path is checked to be
    // a folder.
    if (!QDir().mkpath(root) || !QFileInfo(root).isDir())
        return Unexpected(QStringLiteral("couldn't create the folder ") + root);
    // One stamp for every attempt; only the six-character suffix is drawn again.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString why;
    // At most 8 names are tried; any error other than a taken name stops at once, and the last
    // error's text goes into the message.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The first six characters of an uppercased UUID without braces are hex digits, which
        // matches isProjectName.
        const QString name
            = stamp + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
        const QString folder = QDir(root).filePath(name);
        if (make(folder))
            return RecordingProject { folder };
        why = QString::fromLocal8Bit(std::strerror(errno));
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    return Unexpected(QStringLiteral("couldn't create a recording folder in ") + root + QStringLiteral(": ") + why);
}

} // namespace

Expected<RecordingProject, QString> RecordingProject::create()
{
    // mkdir fails with EEXIST on a taken name rather than reusing the folder; 0777 is reduced by
    // the umask.
    return newProject([](const QString& folder) { return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0; });
}

// Moves the spool folder into the root under a fresh name; RENAME_NOREPLACE makes a taken name
// fail with EEXIST instead of replacing what is there.
Expected<RecordingProject, QString> RecordingProject::adopt(const QString& spool)
{
    const QByteArray from = QFile::encodeName(spool);
    return newProject([&](const QString& folder) {
        return ::renameat2(
                   AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(folder).constData(), RENAME_NOREPLACE)
            == 0;
    });
}

std::vector<RecordingProject> RecordingProject::all()
{
    std::vector<RecordingProject> projects;
    const QDir root(rootFolder());
    // By name descending, so the newest timestamps come first; only our folders with a raw.mp4
    // file are listed.
    const QFileInfoList items = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QFileInfo& item : items) {
        if (!OwnFiles::isOwnFolder(item.filePath())
            || !QFileInfo(item.filePath() + QStringLiteral("/raw.mp4")).isFile())
            continue;
        projects.push_back({ item.filePath() });
    }
    return projects;
}

void RecordingProject::prune()
{
    const QDir root(rootFolder());
    if (!root.exists())
        return;
    // The setting is clamped to 1 through 100, so at least the newest recording always stays.
    const std::int64_t limit = Settings::clampedInt(SettingsKey::recordingHistoryLimit, 1, 100);
    // Only folders that look like ours count and go: a stray file or someone's folder of notes
    // would otherwise use up the limit and push every new recording out, or be deleted.
    QStringList names;
    for (const QFileInfo& item : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (isProjectName(item.fileName()) && OwnFiles::isOwnFolder(item.filePath()))
            names << item.fileName();
    // Names begin with the timestamp, so descending order is newest first and everything from
    // index `limit` on is older: with a limit of 20 and 25 folders, the last 5 are candidates.
    std::sort(names.begin(), names.end(), std::greater<>());
    for (qsizetype i = limit; i < names.size(); ++i) {
        const QString folder = root.filePath(names[i]);
        // Nor one whose save was cut short: the next start finishes it.
        if (isHeld(folder) || QFileInfo(QDir(folder).filePath(QLatin1String(RecordingFiles::kFactsFile))).isFile())
            continue;
        // Nor one another copy of the program has open or is saving; held until it is gone.
        const auto lock = RecordingLock::take(folder);
        // The lock lives to the end of this iteration, so it is still held while the folder is
        // removed.
        if (!lock)
            continue;
        if (!OwnFiles::removeOwnFolder(folder))
            logLine(QStringLiteral("couldn't remove the old recording ") + folder);
    }
    // Posted whether or not anything was removed.
    RecordingProjectNotifier::post();
}

// --- holds ----------------------------------------------------------------------------------

QString RecordingProject::normalisedFolder(const QString& folder)
{
    // The canonical path resolves links but is empty for a path that doesn't exist, which then
    // falls back to the cleaned absolute path.
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// An empty folder makes an inert hold. The first hold on a folder receives or takes the lock;
// later ones only add to the count.
RecordingProject::Hold::Hold(const QString& folder, std::shared_ptr<RecordingLock> lock)
    : folder_(folder.isEmpty() ? QString() : normalisedFolder(folder))
{
    if (folder_.isEmpty())
        return;
    std::lock_guard guard(holds().mutex);
    Held& held = holds().folders[folder_];
    ++held.count;
    if (held.lock)
        return;
    // A handed-in lock leaves dropsLockFile false: its file stays after the last hold unless
    // dropLockFile asks otherwise. A lock taken here was made for the holds, so its file goes with
    // them.
    if (lock) {
        held.lock = std::move(lock);
    } else if (auto taken = RecordingLock::take(folder_)) {
        held.lock = std::move(*taken);
        held.dropsLockFile = true;
    }
    // Else another copy has it, or a lock of this process not yet handed to a hold (a save that
    // has yet to begin, which then hands it in).
}

// With other holds on the folder, removal waits for the last hold's destructor; otherwise it
// happens now, through this process's lock when there is one, or else by removing whatever lock
// file is there.
void RecordingProject::Hold::dropLockFile()
{
    if (folder_.isEmpty())
        return;
    std::lock_guard guard(holds().mutex);
    Held& held = holds().folders[folder_];
    if (held.count > 1) {
        held.dropsLockFile = true;
        return;
    }
    if (held.lock)
        held.lock->removeOwnFile(folder_);
    else
        RecordingLock::removeFile(folder_);
    held.dropsLockFile = false;
}

RecordingProject::Hold::Hold(Hold&& other) noexcept
    : folder_(std::exchange(other.folder_, QString()))
{
}

RecordingProject::Hold& RecordingProject::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        // This hold's old folder is released by the temporary's destructor before the other's is
        // taken.
        Hold gone(std::move(*this));
        folder_ = std::exchange(other.folder_, QString());
    }
    return *this;
}

// The last hold removes the lock file while the lock is still held, then erases the entry, freeing
// the shared lock unless someone else still has it.
RecordingProject::Hold::~Hold()
{
    if (folder_.isEmpty())
        return;
    std::lock_guard guard(holds().mutex);
    const auto it = holds().folders.find(folder_);
    if (it == holds().folders.end() || --it->second.count > 0)
        return;
    // Removed while still held, so that no other copy takes a stale lock file.
    if (it->second.dropsLockFile && it->second.lock)
        it->second.lock->removeOwnFile(folder_);
    holds().folders.erase(it);
}

// True while any Hold exists for the folder, even one that got no lock.
bool RecordingProject::isHeld(const QString& folder)
{
    std::lock_guard lock(holds().mutex);
    return holds().folders.count(normalisedFolder(folder)) > 0;
}

// --- files ----------------------------------------------------------------------------------

QString RecordingProject::infoFile() const
{
    return file("info.json");
}

QString RecordingProject::file(const char* name) const
{
    // Only a path; the file need not exist.
    return QDir(folder).filePath(QLatin1String(name));
}

QString RecordingProject::cursorImageFile(std::size_t index) const
{
    // cursor-0.png, cursor-1.png and so on, numbered among the stored shapes.
    return QDir(folder).filePath(QStringLiteral("cursor-%1.png").arg(index));
}

// info.json first; its failure stops everything. Then the pointer images and cursor.json, whose
// error is returned; an image that fails is only logged.
std::optional<QString> RecordingProject::save(
    const Info& info, const CursorTrack& track, const std::vector<RgbaImage>& images) const
{
    const std::optional<std::string> infoText = info.encoded();
    if (!infoText)
        return QStringLiteral("info.json: a value can't be written as JSON");
    if (std::optional<QString> error = writeFile(infoFile(), QByteArray::fromStdString(*infoText)))
        return error;

    // The images first, so the stored track names only shapes whose picture is on disk; each one
    // written takes the next free number, so the numbers stay those of the stored shapes.
    std::vector<bool> written(track.shapes.size(), false);
    std::size_t next = 0;
    // Example: three shapes where image 1 can't be written: cursor-0.png gets image 0,
    // cursor-1.png gets image 2, and `written` is {true, false, true}. Shapes beyond the images
    // given are left false as well.
    for (std::size_t i = 0; i < images.size() && i < track.shapes.size(); ++i) {
        const std::optional<QByteArray> png
            = images[i].isEmpty() ? std::nullopt : PngData::encode(wrapImage(images[i], false), 1.0);
        const std::optional<QString> error
            = png ? writeFile(cursorImageFile(next), *png) : std::optional(QStringLiteral("couldn't encode it"));
        if (error) {
            logLine(QStringLiteral("couldn't write pointer image %1: ").arg(i) + *error);
            continue;
        }
        written[i] = true;
        ++next;
    }
    // The track is stored whole only when every shape got a file; otherwise it is passed the
    // written flags.
    const CursorTrack stored = next == track.shapes.size() ? track : track.withShapesKept(written);
    const std::optional<std::string> cursorText = stored.encoded();
    if (!cursorText)
        return QStringLiteral("cursor.json: a value can't be written as JSON");
    return writeFile(file("cursor.json"), QByteArray::fromStdString(*cursorText));
}

void RecordingProject::saveEdits(const RecordingEdits& edits) const
{
    // Failures here are logged and not returned.
    const std::optional<std::string> text = edits.encoded();
    if (!text) {
        logLine(QStringLiteral("couldn't encode the recording edits"));
        return;
    }
    if (const std::optional<QString> error = writeFile(file("edits.json"), QByteArray::fromStdString(*text)))
        logLine(QStringLiteral("couldn't save the recording edits: ") + *error);
}

void RecordingProject::setLastOutput(const QString& output) const
{
    const QString path = QFileInfo(output).absoluteFilePath();
    // output.json holds the absolute path as raw UTF-8, not as JSON.
    if (const std::optional<QString> error = writeFile(file("output.json"), path.toUtf8()))
        logLine(QStringLiteral("couldn't record the last output: ") + *error);
    stampExport(path);
    const bool gif = QFileInfo(output).suffix().toLower() == QLatin1String("gif");
    // A GIF is not read for a still, so its thumbnail comes from raw.mp4.
    makeThumbnail(gif ? file("raw.mp4") : output);
}

namespace {

constexpr std::size_t kMaxExportStamps = 32;

// Path, size in bytes and modification time in milliseconds, which together tell whether the file
// is unchanged since it was stamped.
json::OrderedJson exportStamp(const QFileInfo& info)
{
    json::OrderedJson stamp = json::OrderedJson::object();
    stamp["path"] = info.absoluteFilePath().toStdString();
    stamp["size"] = static_cast<double>(info.size());
    stamp["modified"] = static_cast<double>(info.lastModified().toMSecsSinceEpoch());
    return stamp;
}

} // namespace

std::vector<json::Json> RecordingProject::exportStamps() const
{
    std::vector<json::Json> stamps;
    // A missing, refused or invalid file gives no stamps; entries that are not objects are
    // skipped.
    const OwnFiles::Document document = OwnFiles::readDocument(file("exports.json"), kMaxSmallFile);
    if (!document.ok())
        return stamps;
    const std::optional<json::Json> value = json::parse(view(document.bytes));
    if (!value || !value->is_array())
        return stamps;
    for (const json::Json& stamp : *value)
        if (stamp.is_object())
            stamps.push_back(stamp);
    return stamps;
}

void RecordingProject::stampExport(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return;
    json::OrderedJson list = json::OrderedJson::array();
    std::vector<json::Json> stamps = exportStamps();
    // Keeps at most 31 old stamps so that with the new one there are 32: from 32 stored, 32 - 32 +
    // 1 = 1, the oldest, goes.
    if (stamps.size() >= kMaxExportStamps)
        stamps.erase(stamps.begin(), stamps.begin() + static_cast<long>(stamps.size() - kMaxExportStamps + 1));
    const std::string wanted = info.absoluteFilePath().toStdString();
    for (const json::Json& stamp : stamps)
        if (stamp.value("path", std::string()) != wanted)
            list.push_back(json::OrderedJson::parse(stamp.dump()));
    list.push_back(exportStamp(info));
    const std::optional<std::string> text = json::tryWrite(list);
    if (!text)
        return;
    if (const std::optional<QString> error = writeFile(file("exports.json"), QByteArray::fromStdString(*text)))
        logLine(QStringLiteral("couldn't record the last output: ") + *error);
}

// True only when path, size and modification time all equal one stamp, so a file changed since its
// export no longer counts.
bool RecordingProject::madeByExport(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    // Parsed again so the fresh stamp has the same type as the stored ones it is compared with.
    const json::Json now = json::Json::parse(exportStamp(info).dump());
    const std::vector<json::Json> stamps = exportStamps();
    return std::any_of(stamps.begin(), stamps.end(), [&](const json::Json& stamp) { return stamp == now; });
}

void RecordingProject::makeThumbnail(const QString& video) const
{
    const QString target = file("thumb.png");
    // Only copies of the two paths go to the worker, so it does not rely on this project.
    onWorker([video, target] {
        const auto make = [&] {
            const std::optional<RgbaImage> still = VideoProbe::frame(nativePath(video), kThumbnailTime, kThumbnailSize);
            if (!still)
                return;
            const std::optional<QByteArray> png = PngData::encode(wrapImage(*still, true), 1.0);
            if (!png)
                return;
            if (const std::optional<QString> error = writeFile(target, *png))
                logLine(QStringLiteral("couldn't write the recording's thumbnail: ") + *error);
            // Posted after any attempt to write; nothing is posted when no frame or no PNG came
            // out.
            RecordingProjectNotifier::post();
        };
        make();
        // Often the last of a save's work: what decoding took goes back now rather than at the
        // next quiet spell.
        trimHeap();
    });
}

void RecordingProject::backfillDuration() const
{
    // A copy goes to the worker, which reads info.json again there.
    const RecordingProject project = *this;
    onWorker([project] {
        std::optional<Info> stored = project.info();
        // Nothing to do without info or when a duration is already known.
        if (!stored || stored->duration)
            return;
        const std::optional<double> seconds = VideoProbe::duration(nativePath(project.file("raw.mp4")));
        if (!seconds)
            return;
        stored->duration = *seconds;
        if (const std::optional<std::string> text = stored->encoded())
            if (const std::optional<QString> error = writeFile(project.infoFile(), QByteArray::fromStdString(*text)))
                logLine(QStringLiteral("couldn't update the recording's facts: ") + *error);
        RecordingProjectNotifier::post();
    });
}

void RecordingProject::remove() const
{
    // Removes only when the folder's parent resolves to the root; the notice is posted either way.
    const QFileInfo info(folder);
    // Only a folder of ours directly inside the root.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(rootFolder()).canonicalFilePath())
        OwnFiles::removeOwnFolder(folder);
    RecordingProjectNotifier::post();
}

std::optional<RecordingProject::Info> RecordingProject::info() const
{
    // Nothing when the file is missing, refused or not a valid info.
    const OwnFiles::Document document = OwnFiles::readDocument(infoFile(), kMaxSmallFile);
    if (!document.ok())
        return std::nullopt;
    return Info::decode(view(document.bytes));
}

std::optional<QString> RecordingProject::lastExport() const
{
    const OwnFiles::Document document = OwnFiles::readDocument(file("output.json"), kMaxSmallFile);
    if (!document.ok())
        return std::nullopt;
    const QString path = QString::fromUtf8(document.bytes);
    // Rejects an empty path, bytes that don't survive a UTF-8 round trip, and a path that no
    // longer names a file.
    if (path.isEmpty() || path.toUtf8() != document.bytes || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

RecordingProject::Cursor RecordingProject::loadCursor() const
{
    Cursor cursor;
    const QString path = file("cursor.json");
    // tooLarge is set only here, for an oversized file or too many values; every other failure
    // gives an empty Cursor silently.
    const auto refuse = [&](const QString& why) {
        cursor.tooLarge = true;
        logLine(QStringLiteral("left the pointer track %1 unread: %2").arg(path, why));
        return cursor;
    };
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxCursorBytes);
    // A refusal counts as too large only when the file itself exceeds the cap; other refusals fall
    // through to the empty result.
    if (document.status == OwnFiles::Document::Status::refused && QFileInfo(path).size() > kMaxCursorBytes)
        return refuse(document.error);
    if (!document.ok())
        return cursor;
    Expected<CursorTrack, std::string> track = CursorTrack::decode(view(document.bytes));
    if (!track && track.error() == json::kTooLarge)
        return refuse(QStringLiteral("more than %1 values").arg(CursorTrack::limits.maxValues));
    if (!track)
        return cursor;
    cursor.track = std::move(*track);
    // A pointer's shape is a few hundred pixels a side at most: a planted huge one is refused unread.
    ImageFile::Options shapeLimits;
    shapeLimits.budgetBytes = kMaxCursorShapeBytes;
    // Images are read in order, stopping at the first missing or unreadable one.
    for (std::size_t i = 0; i < cursor.track.shapes.size(); ++i) {
        const Expected<QImage, ImageFile::Error> image = ImageFile::read(cursorImageFile(i), shapeLimits);
        if (!image || image->isNull())
            break;
        cursor.images.push_back(toRgbaImage(*image));
    }
    // Any shape without its image drops them all, so the track never names a picture that isn't
    // loaded.
    if (cursor.images.size() != cursor.track.shapes.size()) {
        cursor.track = cursor.track.withShapesKept({});
        cursor.images.clear();
    }
    return cursor;
}

// --- notice ---------------------------------------------------------------------------------

RecordingProjectNotifier& RecordingProjectNotifier::shared()
{
    static RecordingProjectNotifier notifier;
    return notifier;
}

void RecordingProjectNotifier::post()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Emitted directly on the main thread, and queued to the application's thread otherwise, so
    // listeners always see changed() there; with no application there is no notice.
    if (QThread::currentThread() == app->thread()) {
        emit shared().changed();
        return;
    }
    QMetaObject::invokeMethod(
        app, [] { emit shared().changed(); }, Qt::QueuedConnection);
}

} // namespace zorv
