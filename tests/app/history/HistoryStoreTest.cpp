/*
 * Tests HistoryStore, which keeps each capture as a folder named by an upper-case UUID under
 * rootFolder, holding meta.json, original.png and thumb.png. add writes the metadata at once and
 * the images in the background, posting HistoryNotifier::historyChanged for each step. entries,
 * loadEntry, prune, remove, update and project read or change those folders, and a text reading
 * passed to add fills in recognizedText later. The fixture points Settings at a temporary file and
 * empties the root before and after each test. Helpers rewrite stored dates to fix the listing
 * order, age files with utimensat, and count main-thread fsyncs through AtomicFile's system-call
 * hook.
 */
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"

#include "support/TestEnvironment.h"
#include "support/app/FailingCalls.h"
#include "support/qt/LogLines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A solid fill with the top-left pixel a different red, so a flipped or rotated copy doesn't
// compare equal to the original.
QImage picture(int width, int height, QColor colour = QColor(30, 140, 220))
{
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(colour);
    image.setPixelColor(0, 0, QColor(250, 10, 10));
    return image;
}

// The open isn't checked, so a missing file shows up later as a failed decode or comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class HistoryStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a file in a per-test temporary folder, and defaults are cleared and
        // registered again so a limit set by one test doesn't reach the next.
        Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
        QDir(HistoryStore::rootFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // Background image writes are waited for first, or they could put files back into the
        // folder just removed.
        HistoryStore::waitForPendingWrites();
        QDir(HistoryStore::rootFolder()).removeRecursively();
    }

    std::string add(QSize size = { 64, 40 }, double scale = 2, const HistoryStore::RecognizeText& recognize = {})
    {
        // Without a progress hook or pruned count; on failure the test is marked failed and "" is
        // returned so the caller can go on.
        const std::optional<std::string> id
            = HistoryStore::add({ picture(size.width(), size.height()), scale, std::nullopt }, {}, recognize);
        EXPECT_TRUE(id);
        return id.value_or("");
    }

    // Adds `count` entries one second apart in their stored dates, oldest first.
    std::vector<std::string> addDated(int count)
    {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            const std::string id = add();
            // meta.json must be on disk before it is read back and rewritten.
            HistoryStore::waitForPendingWrites();
            const QString meta = *HistoryStore::folder(id) + "/meta.json";
            QByteArray bytes = readAll(meta);
            auto decoded = HistoryMeta::decode(bytes.toStdString());
            // Dates i seconds apart from one base fix the listing order even when the adds fall
            // within the same second.
            decoded->createdAt = Date {} + std::chrono::hours(24 * 365 * 50) + std::chrono::seconds(i);
            QFile file(meta);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(QByteArray::fromStdString(*decoded->encoded()));
            ids.push_back(id);
        }
        return ids;
    }

    std::vector<std::string> listedIDs()
    {
        std::vector<std::string> ids;
        for (const HistoryEntry& entry : HistoryStore::entries())
            ids.push_back(entry.id);
        return ids;
    }

    test::TempDir settingsFolder;
    // log refers into this object's lines, so logLines_ must stay declared before it.
    std::unique_ptr<test::LogLines> logLines_ = std::make_unique<test::LogLines>();
    QStringList& log = logLines_->lines;
};

TEST_F(HistoryStoreTest, AnEntryIsAnUpperCaseUuidFolderWithItsMetadataAndImages)
{
    QSignalSpy changed(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged);
    const std::string id = add({ 300, 120 }, 2);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << id;
    EXPECT_EQ(changed.count(), 1); // at once

    const QString folder = HistoryStore::rootFolder() + "/" + QString::fromStdString(id);
    const QByteArray meta = readAll(folder + "/meta.json");
    const QJsonObject object = QJsonDocument::fromJson(meta).object();
    // QJsonObject::keys comes back sorted, so this fixes the exact set of six fields, not their
    // written order.
    EXPECT_EQ(object.keys(), (QStringList { "annotations", "createdAt", "id", "pixelHeight", "pixelWidth", "scale" }));
    EXPECT_EQ(object["id"].toString().toStdString(), id);
    EXPECT_EQ(object["pixelWidth"].toInt(), 300);
    EXPECT_EQ(object["pixelHeight"].toInt(), 120);
    EXPECT_EQ(object["scale"].toDouble(), 2);
    // The raw text is checked too: indented JSON whose first key, annotations, holds an array.
    EXPECT_TRUE(meta.startsWith("{\n  \"annotations\" : [")) << meta.toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, test::kPatience)); // again with the images
    QImage original;
    ASSERT_TRUE(original.load(folder + "/original.png"));
    // Comparing with a fresh picture(300, 120) checks every pixel after the PNG round trip, the
    // marked corner included.
    EXPECT_EQ(original.convertToFormat(QImage::Format_RGBX8888), picture(300, 120));
    QImage thumb;
    ASSERT_TRUE(thumb.load(folder + "/thumb.png"));
    // 300 × 120 scaled until its longer side is 160 gives 160 × 64.
    EXPECT_EQ(thumb.size(), QSize(160, 64));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(HistoryStoreTest, AListedEntryCanBeOpenedAtOnce)
{
    const std::string id = add({ 2000, 1200 });
    const auto loaded = HistoryStore::loadEntry(id); // no wait for the background writes
    ASSERT_TRUE(loaded);
    // The full image must come back even though original.png may still be in its background write.
    EXPECT_EQ(loaded->capture.image.size(), QSize(2000, 1200));
    EXPECT_EQ(loaded->capture.scale, 2);
    EXPECT_EQ(loaded->capture.historyID, id);
    // An entry that was never edited loads with a default EditorState.
    EXPECT_EQ(loaded->edits, EditorState {});
}

TEST_F(HistoryStoreTest, ListsOnlyValidEntriesNewestFirst)
{
    const std::vector<std::string> ids = addDated(3);
    const QString root = HistoryStore::rootFolder();
    // Things in the root that are not entries.
    QDir(root).mkpath("NOT-A-UUID");
    // Each of the next three is a UUID folder: one without meta.json, one whose meta.json names
    // ids[0] instead of its own folder, one whose meta.json doesn't decode.
    QDir(root).mkpath("0A1B2C3D-0000-4000-8000-000000000001"); // no meta.json
    QDir(root).mkpath("0A1B2C3D-0000-4000-8000-000000000002");
    QFile::copy(root + "/" + QString::fromStdString(ids[0]) + "/meta.json",
        root + "/0A1B2C3D-0000-4000-8000-000000000002/meta.json"); // names another id
    QDir(root).mkpath("0A1B2C3D-0000-4000-8000-000000000003");
    QFile broken(root + "/0A1B2C3D-0000-4000-8000-000000000003/meta.json");
    broken.open(QIODevice::WriteOnly);
    broken.write("{\"id\": 3}");
    broken.close();
    QFile stray(root + "/stray.txt");
    stray.open(QIODevice::WriteOnly);
    stray.close();

    // Only the three real entries are listed, newest stored date first.
    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[2], ids[1], ids[0] }));
    const std::vector<HistoryEntry> entries = HistoryStore::entries();
    EXPECT_EQ(entries[0].thumbnailPath, root + "/" + QString::fromStdString(ids[2]) + "/thumb.png");
    EXPECT_EQ(entries[0].meta.id, ids[2]);

    // Nothing of it is pruned either.
    Settings::setInt(SettingsKey::historyLimit, 1);
    // With a limit of 1 the two older real entries go; the folders and file above aren't entries,
    // so prune must leave them where they are.
    HistoryStore::prune();
    EXPECT_EQ(listedIDs(), std::vector<std::string> { ids[2] });
    for (const char* kept : { "NOT-A-UUID", "0A1B2C3D-0000-4000-8000-000000000001",
             "0A1B2C3D-0000-4000-8000-000000000002", "0A1B2C3D-0000-4000-8000-000000000003", "stray.txt" })
        EXPECT_TRUE(QFileInfo::exists(root + "/" + kept)) << kept;
}

// Sets a file's or folder's times back, as if a process killed long ago had left it.
void age(const QString& path)
{
    // Access and modification times both go to 1,000,000,000 seconds after the epoch, earlier than
    // the start time the test passes in; AT_SYMLINK_NOFOLLOW ages a link itself, not its target.
    struct timespec times[2] = { { 1'000'000'000, 0 }, { 1'000'000'000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(HistoryStoreTest, RemovesIncompleteEntriesNothingIsWriting)
{
    const QString root = HistoryStore::rootFolder();
    const std::string complete = add();
    HistoryStore::waitForPendingWrites();
    const QString metaOnly = root + "/0A1B2C3D-0000-4000-8000-00000000000A";
    const QString partOnly = root + "/0A1B2C3D-0000-4000-8000-00000000000B";
    const QString emptyOne = root + "/0A1B2C3D-0000-4000-8000-00000000000C";
    const QString recent = root + "/0A1B2C3D-0000-4000-8000-00000000000D";
    const QString notAnID = root + "/leftovers";
    const QString elsewhere = QString::fromStdString((settingsFolder / "elsewhere").string());
    const QString linked = root + "/0A1B2C3D-0000-4000-8000-00000000000E";
    // elsewhere lies outside the root and is reached only through the symlink named linked.
    for (const QString& folder : { metaOnly, partOnly, emptyOne, recent, notAnID, elsewhere })
        ASSERT_TRUE(QDir().mkpath(folder));
    test::writeFile((metaOnly + "/meta.json").toStdString(), "{}");
    test::writeFile((partOnly + "/.zorv-Ab12Cd.part").toStdString(), "half a png");
    test::writeFile((recent + "/meta.json").toStdString(), "{}");
    test::writeFile((notAnID + "/meta.json").toStdString(), "{}");
    test::writeFile((elsewhere + "/meta.json").toStdString(), "{}");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()), 0);
    // Every path but recent gets the old time, the link itself included.
    for (const QString& path : { metaOnly + "/meta.json", metaOnly, partOnly + "/.zorv-Ab12Cd.part", partOnly, emptyOne,
             notAnID + "/meta.json", notAnID, elsewhere + "/meta.json", elsewhere, linked })
        age(path);
    // The process "started" after the old ones were left, before the recent one was written.
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    // recent's folder is old, but its meta.json is touched to now, later than started, so it
    // counts as still being written.
    age(recent);
    struct timespec now[2] = { { 0, UTIME_NOW }, { 0, UTIME_NOW } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(recent + "/meta.json").constData(), now, 0), 0);

    // Three go: metaOnly, partOnly and emptyOne. recent is newer than started, leftovers has no
    // UUID name, and linked is a symlink whose target must stay untouched.
    EXPECT_EQ(HistoryStore::removeIncomplete(started), 3);
    for (const QString& gone : { metaOnly, partOnly, emptyOne }) {
        SCOPED_TRACE(gone.toStdString());
        EXPECT_FALSE(QFileInfo::exists(gone));
    }
    for (const QString& kept : { recent, notAnID, linked, elsewhere + "/meta.json",
             root + "/" + QString::fromStdString(complete) + "/original.png" }) {
        SCOPED_TRACE(kept.toStdString());
        EXPECT_TRUE(QFileInfo::exists(kept) || QFileInfo(kept).isSymLink());
    }
    EXPECT_EQ(listedIDs(), std::vector<std::string> { complete });
}

TEST_F(HistoryStoreTest, AQuitStopsAnOpenedPicturesEncodeAndTheNextStartRemovesItsEntry)
{
    // Every PNG thread is held, so the entry's encode is still waiting for its strips when the
    // quit comes.
    PngWorkers& png = WorkerPools::current().png();
    std::mutex mutex;
    std::condition_variable changed;
    // Every PNG worker is parked on the condition variable; holding counts how many have entered.
    int holding = 0;
    bool released = false;
    std::jthread holder([&] {
        // One task per worker, each waiting until released is set under the mutex.
        png.runOnEach(png.size(), [&](PngScratch&) {
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
    });
    {
        std::unique_lock lock(mutex);
        // Waits at most kPatience milliseconds for every worker to be held.
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::milliseconds(test::kPatience), [&] { return holding == png.size(); }));
    }
    test::LogLines log;
    const std::string id = add({ 1200, 900 });
    // The quit comes while the entry's encode can't run; only then are the workers freed.
    HistoryStore::stopEncodingForQuit();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    holder.join();
    HistoryStore::waitForPendingWrites();

    const QString folder = *HistoryStore::folder(id);
    EXPECT_FALSE(QFileInfo::exists(folder + "/original.png"));
    EXPECT_TRUE(listedIDs().empty()) << "an entry without its image is never shown";
    // Exactly one log line reports the entry left unwritten.
    EXPECT_EQ(log.lines.filter("wasn't written before the quit").size(), 1) << log.lines.join('\n').toStdString();

    // The next start: the half-made entry goes, and entries are written whole again.
    HistoryStore::resetProcessState();
    // After resetProcessState, a start time two seconds ahead makes the half-made folder older
    // than the start, so it counts as left by an earlier process and is removed.
    EXPECT_EQ(HistoryStore::removeIncomplete(QDateTime::currentDateTime().addSecs(2)), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    const std::string next = add();
    HistoryStore::waitForPendingWrites();
    EXPECT_EQ(listedIDs(), std::vector<std::string> { next });
}

TEST_F(HistoryStoreTest, SaysHowManyEntriesAnAddPushedOut)
{
    Settings::setInt(SettingsKey::historyLimit, 2);
    for (int i = 0; i < 2; ++i)
        add();
    HistoryStore::waitForPendingWrites();
    int pruned = -1;
    // Limit 2 with two entries: the third add pushes one out; after raising the limit to 5, the
    // next add pushes out none.
    ASSERT_TRUE(HistoryStore::add({ picture(8, 8), 2, std::nullopt }, {}, {}, &pruned));
    EXPECT_EQ(pruned, 1);
    Settings::setInt(SettingsKey::historyLimit, 5);
    ASSERT_TRUE(HistoryStore::add({ picture(8, 8), 2, std::nullopt }, {}, {}, &pruned));
    EXPECT_EQ(pruned, 0);
}

TEST_F(HistoryStoreTest, ReopensEntriesLargerThanQtsOwnAllocationLimit)
{
    // A wide scrolling capture: more than Qt's default 128 MB once decoded.
    const int previousLimit = QImageReader::allocationLimit();
    // The allocation limit is in megabytes; 1899 × 20024 × 4 = 152,102,304 bytes, about 145 MiB,
    // which is above 128.
    QImageReader::setAllocationLimit(128);
    const std::string id = add({ 1899, 20024 });
    HistoryStore::waitForPendingWrites();
    const auto loaded = HistoryStore::loadEntry(id);
    // Read before restoring, to check that loadEntry left the process-wide limit as it found it.
    const int limitAfter = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(previousLimit);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->capture.image.size(), QSize(1899, 20024));
    EXPECT_EQ(limitAfter, 128) << "nothing changes the process-wide limit";
}

TEST_F(HistoryStoreTest, EntriesBeforeTheFirstCaptureAreNone)
{
    EXPECT_TRUE(HistoryStore::entries().empty());
}

TEST_F(HistoryStoreTest, PrunesToTheClampedLimit)
{
    struct Row {
        const char* name;
        std::int64_t limit;
        std::size_t kept;
    };
    // A limit of 0 or below still keeps one entry, and a limit above the count keeps all four.
    const Row rows[] = { { "zero_keeps_one", 0, 1 }, { "negative_keeps_one", -4, 1 }, { "three", 3, 3 },
        { "more_than_there_are", 5000, 4 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(HistoryStore::rootFolder()).removeRecursively();
        // A high limit while the four are added, so nothing is pruned before the row's own limit
        // is set.
        Settings::setInt(SettingsKey::historyLimit, 1000);
        const std::vector<std::string> ids = addDated(4);
        Settings::setInt(SettingsKey::historyLimit, row.limit);
        HistoryStore::prune();
        // The newest `kept` ids, newest first, the order listedIDs gives.
        const std::vector<std::string> expected(ids.rbegin(), ids.rbegin() + static_cast<long>(row.kept));
        EXPECT_EQ(listedIDs(), expected);
    }
}

TEST_F(HistoryStoreTest, TheSixthCaptureRemovesTheOldestAndSurvivesItself)
{
    // All within the same second: the newest must still be the one kept.
    std::vector<std::string> ids;
    // Relies on the registered default limit keeping five: six adds leave five, and the newest
    // survives though all six share one second.
    for (int i = 0; i < 6; ++i)
        ids.push_back(add());
    HistoryStore::waitForPendingWrites();
    const std::vector<std::string> listed = listedIDs();
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed.front(), ids.back());
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), ids.front()) == listed.end());
}

TEST_F(HistoryStoreTest, PruningSparesEntriesOpenInAnEditor)
{
    const std::vector<std::string> ids = addDated(4);
    // retain marks ids[0] as open in an editor; with a limit of 2 it survives beside the two
    // newest, and it is pruned once released.
    HistoryStore::retain(ids[0]);
    Settings::setInt(SettingsKey::historyLimit, 2);
    HistoryStore::prune();
    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[3], ids[2], ids[0] }));
    HistoryStore::release(ids[0]);
    HistoryStore::prune();
    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[3], ids[2] }));
}

TEST_F(HistoryStoreTest, AFailedAddLeavesNothingBehind)
{
    struct Row {
        const char* name;
        std::function<void()> breakIt;
        Capture capture;
        QString logStart;
    };
    const Row rows[] = {
        { "root_blocked_by_a_file",
            [] {
                // A plain file takes the root folder's path, so no entry folder can be made under
                // it.
                QDir().mkpath(QFileInfo(HistoryStore::rootFolder()).path());
                QFile file(HistoryStore::rootFolder());
                file.open(QIODevice::WriteOnly);
            },
            { picture(8, 8), 1, std::nullopt }, "Zorvik: failed to save history entry: couldn't create the folder " },
        { "metadata_not_encodable", [] {}, { picture(8, 8), std::nan(""), std::nullopt },
            "Zorvik: failed to save history entry: " },
        { "no_image", [] {}, { QImage(), 1, std::nullopt }, "Zorvik: failed to save history entry: " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        row.breakIt();
        EXPECT_FALSE(HistoryStore::add(row.capture));
        // Each failure logs exactly one line and leaves the root, if it exists at all, without
        // entries.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(row.logStart)) << log[0].toStdString();
        const QFileInfo root(HistoryStore::rootFolder());
        if (root.isDir()) {
            EXPECT_TRUE(QDir(root.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        }
        // Takes away the file the first row put in the root's place.
        QFile::remove(HistoryStore::rootFolder());
    }
}

// An entry folder as a crash or a planted link may leave it: metadata naming `id`, dated one
// second after `ids`' newest, in `folder`.
void writeEntryMeta(const QString& folder, const std::string& id, const std::string& datedLike, int secondsLater)
{
    // Copies a real entry's metadata, changing only its id and moving its date by secondsLater
    // seconds.
    auto meta = HistoryMeta::decode(readAll(*HistoryStore::folder(datedLike) + "/meta.json").toStdString());
    ASSERT_TRUE(meta);
    meta->id = id;
    meta->createdAt += std::chrono::seconds(secondsLater);
    QDir().mkpath(folder);
    test::writeFile((folder + "/meta.json").toStdString(), *meta->encoded());
}

TEST_F(HistoryStoreTest, PruningNeverFollowsALinkedEntryFolder)
{
    const std::vector<std::string> ids = addDated(2);
    // Elsewhere, a folder that looks like an entry, linked in among them as the oldest one.
    test::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.path().string());
    const std::string linkedID = "0A1B2C3D-0000-4000-8000-0000000000AA";
    // Ten seconds older than ids[0], so prune would remove it first if it took the link for an
    // entry.
    writeEntryMeta(outside, linkedID, ids[0], -10);
    QFile::copy(*HistoryStore::folder(ids[0]) + "/original.png", outside + "/original.png");
    test::writeFile(elsewhere / "precious.txt", "keep");
    // The link sits in the root under a UUID name and points at the temporary folder.
    std::filesystem::create_directory_symlink(elsewhere.path(), HistoryStore::folder(linkedID)->toStdString());

    // The linked folder isn't listed, though its metadata and image look valid.
    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[1], ids[0] }));
    Settings::setInt(SettingsKey::historyLimit, 1);
    HistoryStore::prune();
    // Neither prune nor an explicit remove may delete through the link: precious.txt and meta.json
    // outside must survive.
    HistoryStore::remove(linkedID);
    EXPECT_EQ(test::readFile(elsewhere / "precious.txt"), "keep");
    EXPECT_TRUE(QFileInfo::exists(outside + "/meta.json"));
    EXPECT_EQ(listedIDs(), std::vector<std::string> { ids[1] });
}

TEST_F(HistoryStoreTest, EntriesWithoutTheirImageAreNeitherListedNorCounted)
{
    const std::vector<std::string> ids = addDated(3);
    // Newer captures whose process was killed before their image was written.
    const QString root = HistoryStore::rootFolder();
    const std::string broken[] = { "0A1B2C3D-0000-4000-8000-0000000000B1", "0A1B2C3D-0000-4000-8000-0000000000B2" };
    // Ten and eleven seconds newer than ids[2], with meta.json but no original.png.
    for (int i = 0; i < 2; ++i)
        writeEntryMeta(root + "/" + QString::fromStdString(broken[i]), broken[i], ids[2], 10 + i);

    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[2], ids[1], ids[0] }));
    Settings::setInt(SettingsKey::historyLimit, 3);
    // With a limit of 3 nothing goes, because the imageless folders don't count toward the limit.
    HistoryStore::prune();
    EXPECT_EQ(listedIDs(), (std::vector<std::string> { ids[2], ids[1], ids[0] }));

    // A capture being written right now is listed at once.
    const std::string fresh = add();
    EXPECT_EQ(listedIDs().front(), fresh);
}

TEST_F(HistoryStoreTest, MetadataThatIsNoSaneFileIsSkippedWithALogLine)
{
    const std::vector<std::string> ids = addDated(1);
    const QString root = HistoryStore::rootFolder();
    struct Row {
        const char* name;
        std::string id;
        std::function<void(const QString& meta)> make;
    };
    const Row rows[] = {
        { "fifo", "0A1B2C3D-0000-4000-8000-0000000000C1",
            [](const QString& meta) { ASSERT_EQ(::mkfifo(QFile::encodeName(meta).constData(), 0600), 0); } },
        { "huge", "0A1B2C3D-0000-4000-8000-0000000000C2",
            [](const QString& meta) {
                // A 64 MiB meta.json, far larger than any real metadata.
                QFile file(meta);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_TRUE(file.resize(64LL * 1024 * 1024)); // sparse: no disk needed
            } },
    };
    for (const Row& row : rows) {
        const QString folder = root + "/" + QString::fromStdString(row.id);
        QDir().mkpath(folder);
        // Each folder gets a real image, so only its metadata makes it unfit.
        QFile::copy(*HistoryStore::folder(ids[0]) + "/original.png", folder + "/original.png");
        row.make(folder + "/meta.json");
    }
    log.clear();
    // Only the sane entry is listed; each bad one must also leave a skip line, checked below.
    EXPECT_EQ(listedIDs(), std::vector<std::string> { ids[0] });
    // An image that is a FIFO is no image either.
    const QString original = *HistoryStore::folder(ids[0]) + "/original.png";
    QFile::remove(original);
    // With original.png now a FIFO, the entry can be neither loaded nor listed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(original).constData(), 0600), 0);
    EXPECT_FALSE(HistoryStore::loadEntry(ids[0]));
    EXPECT_TRUE(listedIDs().empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(HistoryStore::loadEntry(row.id));
        // Each skip line has to name the entry's id.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
            return line.startsWith("Zorvik: skipped the history entry ")
                && line.contains(QString::fromStdString(row.id));
        })) << log.join("\n").toStdString();
    }
}

TEST_F(HistoryStoreTest, ACaptureOnAFullDiskLeavesNoEntryBehind)
{
    {
        // Within FullDisk's scope the add must fail, its last log line must carry the no-space
        // error, and the root must be left empty, hidden files included.
        test::FullDisk full;
        EXPECT_FALSE(HistoryStore::add({ picture(8, 8), 1, std::nullopt }));
    }
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.back(), "Zorvik: failed to save history entry: No space left on device");
    EXPECT_TRUE(
        QDir(HistoryStore::rootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(HistoryStoreTest, LoadsTheStoredScaleWithinItsRange)
{
    struct Row {
        const char* name;
        double stored;
        double expected;
    };
    // Stored scales from 0.5 to 8 load unchanged; 0.25 and 9 lie outside that range and load as 2.
    const Row rows[] = { { "quarter", 0.25, 2 }, { "nine", 9, 2 }, { "half", 0.5, 0.5 }, { "eight", 8, 8 },
        { "one_and_a_half", 1.5, 1.5 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HistoryStore::loadedScale(row.stored), row.expected);
        const std::string id = add({ 20, 10 }, row.stored);
        const auto loaded = HistoryStore::loadEntry(id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->capture.scale, row.expected);
    }
    // An unknown id and a path-like one both load nothing.
    EXPECT_FALSE(HistoryStore::loadEntry("0A1B2C3D-0000-4000-8000-00000000FFFF"));
    EXPECT_FALSE(HistoryStore::loadEntry("../../etc"));
}

TEST_F(HistoryStoreTest, UpdateKeepsEverythingButTheEdits)
{
    const std::string id = add({ 50, 30 });
    HistoryStore::storeRecognizedText(id, "hello");
    QSignalSpy changed(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged);
    EditorState edits;
    edits.canvas = Rect { -10, -10, 70, 50 };
    edits.background = CanvasBackground::black;
    // update rewrites only the edit fields: recognizedText and pixelWidth must survive, and
    // exactly one change is posted.
    HistoryStore::update(id, edits);
    EXPECT_EQ(changed.count(), 1);
    const auto meta = HistoryMeta::decode(readAll(*HistoryStore::folder(id) + "/meta.json").toStdString());
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->canvas, edits.canvas);
    EXPECT_EQ(meta->background, CanvasBackground::black);
    EXPECT_EQ(meta->recognizedText, "hello");
    EXPECT_EQ(meta->pixelWidth, 50);
    EXPECT_EQ(HistoryStore::loadEntry(id)->edits, edits);

    // An entry that is gone: nothing written, nothing posted.
    HistoryStore::remove(id);
    changed.clear();
    // Once the entry is removed, update neither recreates its folder nor posts a change.
    HistoryStore::update(id, edits);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QDir(*HistoryStore::folder(id)).exists());
}

TEST_F(HistoryStoreTest, RemovesOnlyWellFormedIds)
{
    QSignalSpy changed(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged);
    // Malformed ids post nothing; a well-formed id posts a change even when its folder is already
    // gone.
    HistoryStore::remove("not a uuid");
    HistoryStore::remove("..");
    EXPECT_EQ(changed.count(), 0);
    HistoryStore::remove("0A1B2C3D-0000-4000-8000-00000000FFFF"); // well formed, already gone
    EXPECT_EQ(changed.count(), 1);
    const std::string id = add();
    HistoryStore::remove(id);
    EXPECT_TRUE(listedIDs().empty());
}

TEST_F(HistoryStoreTest, ProjectsExportAndImportAsNewEntries)
{
    const std::string id = add({ 40, 20 }, 2);
    HistoryStore::storeRecognizedText(id, "old text");
    EditorState edits;
    edits.background = CanvasBackground::white;
    HistoryStore::update(id, edits);

    // The project carries version 1, the full metadata, and the stored original.png byte for byte.
    const std::optional<ZorvProject> project = HistoryStore::project(id);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->version, 1);
    EXPECT_EQ(project->meta.id, id);
    EXPECT_EQ(project->meta.recognizedText, "old text");
    EXPECT_EQ(QByteArray::fromStdString(project->imagePNG), readAll(*HistoryStore::folder(id) + "/original.png"));

    // Import makes a new entry under a fresh id, keeping the edits but not the recognized text,
    // dated no earlier than the project.
    const auto imported = HistoryStore::importProject(*project);
    ASSERT_TRUE(imported);
    ASSERT_TRUE(imported->capture.historyID);
    EXPECT_NE(*imported->capture.historyID, id);
    EXPECT_EQ(imported->capture.image.size(), QSize(40, 20));
    EXPECT_EQ(imported->edits, edits);
    const auto meta = HistoryMeta::decode(
        readAll(*HistoryStore::folder(*imported->capture.historyID) + "/meta.json").toStdString());
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->recognizedText);
    EXPECT_EQ(meta->background, CanvasBackground::white);
    EXPECT_GE(meta->createdAt, project->meta.createdAt);

    // An image that doesn't decode makes the import fail.
    ZorvProject broken = *project;
    broken.imagePNG = "not a png";
    EXPECT_FALSE(HistoryStore::importProject(broken));
}

// Counts the files the main thread flushes to disk.
class MainThreadFsyncs : public AtomicFile::SystemCalls {
public:
    // The counter is shared so the test can still read it after AtomicFile has let this object go.
    explicit MainThreadFsyncs(std::shared_ptr<std::atomic<int>> count)
        : count_(std::move(count))
    {
    }
    int fsync(int fd) override
    {
        // Only fsyncs on the application's main thread are counted; each one still goes through to
        // the default call.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++*count_;
        return SystemCalls::fsync(fd);
    }

private:
    std::shared_ptr<std::atomic<int>> count_;
};

TEST_F(HistoryStoreTest, AProjectImportFlushesNoMoreOnTheMainThreadThanACapture)
{
    const std::string id = add({ 40, 20 }, 2);
    EditorState edits;
    edits.background = CanvasBackground::black;
    edits.canvas = Rect { -4, -4, 48, 28 };
    HistoryStore::update(id, edits);
    const std::optional<ZorvProject> project = HistoryStore::project(id);
    ASSERT_TRUE(project);
    const auto image = ImageFile::decode(QByteArray::fromStdString(project->imagePNG));
    ASSERT_TRUE(image);

    // Installs the counting hook, runs the work, waits for background writes so their fsyncs fall
    // inside, then restores the default with nullptr.
    const auto flushes = [&](const std::function<void()>& work) {
        auto count = std::make_shared<std::atomic<int>>(0);
        AtomicFile::setSystemCalls(std::make_unique<MainThreadFsyncs>(count));
        work();
        HistoryStore::waitForPendingWrites();
        AtomicFile::setSystemCalls(nullptr);
        return count->load();
    };
    std::optional<LoadedCapture> imported;
    // The overload given an already decoded image must flush on the main thread exactly as often
    // as a plain capture of the same size.
    const int importing = flushes([&] { imported = HistoryStore::importProject(*project, *image); });
    const int capturing = flushes([&] { add({ 40, 20 }, 2); });
    EXPECT_EQ(importing, capturing);
    ASSERT_TRUE(imported && imported->capture.historyID);
    const auto meta = HistoryMeta::decode(
        readAll(*HistoryStore::folder(*imported->capture.historyID) + "/meta.json").toStdString());
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->background, CanvasBackground::black);
    EXPECT_EQ(meta->canvas, edits.canvas);
    EXPECT_EQ(HistoryStore::loadEntry(*imported->capture.historyID)->edits, edits);
}

TEST_F(HistoryStoreTest, ThumbnailsKeepTheLongerSideWithin160)
{
    struct Row {
        const char* name;
        QSize size;
        QSize expected;
    };
    // The longer side is capped at 160 with the aspect kept: 3000 × 7 gives 160 × 1 from 7 × 160 /
    // 3000 ≈ 0.37, 3024 × 1964 gives 160 × 103 from 1964 × 160 / 3024 ≈ 103.9, and 100 × 50 isn't
    // enlarged.
    const Row rows[] = { { "small_stays", { 100, 50 }, { 100, 50 } }, { "thin_sliver", { 3000, 7 }, { 160, 1 } },
        { "retina", { 3024, 1964 }, { 160, 103 } } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto png = HistoryStore::thumbnailPNG(picture(row.size.width(), row.size.height()));
        ASSERT_TRUE(png);
        QImage thumb;
        ASSERT_TRUE(thumb.loadFromData(*png));
        EXPECT_EQ(thumb.size(), row.expected);
    }
    // A null image yields no PNG.
    EXPECT_FALSE(HistoryStore::thumbnailPNG(QImage()));
}

TEST_F(HistoryStoreTest, RecognisedTextArrivesLaterAndAReadingWithoutTextMarksTheEntryRead)
{
    std::vector<std::function<void(HistoryStore::RecognizedText)>> pending;
    // The recognizer only stores each done callback, so answers can come later and in any order.
    const HistoryStore::RecognizeText recognize
        = [&](HistoryStore::TextSource, std::shared_ptr<std::atomic<bool>>,
              std::function<void(HistoryStore::RecognizedText)> done) { pending.push_back(done); };
    const std::string withText = add({ 64, 40 }, 2, recognize);
    const std::string withoutText = add({ 64, 40 }, 2, recognize);
    const std::string deleted = add({ 64, 40 }, 2, recognize);
    ASSERT_EQ(pending.size(), 3u);
    // The third entry is deleted before its answer arrives, and that answer must not recreate its
    // folder.
    HistoryStore::remove(deleted);
    pending[0](std::string("Invoice 42"));
    pending[1](std::string(""));
    pending[2](std::string("too late"));

    auto metaOf = [](const std::string& id) {
        return HistoryMeta::decode(readAll(*HistoryStore::folder(id) + "/meta.json").toStdString());
    };
    EXPECT_EQ(metaOf(withText)->recognizedText, "Invoice 42");
    // An empty answer is stored as "", marking the entry read without text, which differs from
    // having no value.
    EXPECT_EQ(metaOf(withoutText)->recognizedText, "");
    EXPECT_FALSE(QDir(*HistoryStore::folder(deleted)).exists());
}

TEST_F(HistoryStoreTest, AReadingReadsTheStoredImageOnItsTurnAndGoesWithItsEntry)
{
    // Captures come faster than a busy machine reads: what waits holds no picture, and the
    // readings of entries pruned meanwhile are dropped unread.
    Settings::setInt(SettingsKey::historyLimit, 5);
    struct Reading {
        std::string id;
        HistoryStore::TextSource source;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    // Each capture's pixels count themselves out when their last holder lets them go.
    static std::atomic<int> released;
    released = 0;
    // pixels owns the buffers; each capture QImage only borrows one, and its cleanup counts the
    // release once no copy holds it.
    std::vector<std::unique_ptr<QImage>> pixels;
    std::vector<Reading> waiting;
    const HistoryStore::RecognizeText recognize
        = [&](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>> cancel,
              std::function<void(HistoryStore::RecognizedText)>) {
              waiting.push_back({ {}, std::move(source), std::move(cancel) });
          };
    for (int i = 0; i < 12; ++i) {
        pixels.push_back(std::make_unique<QImage>(picture(64 + i, 40)));
        QImage capture(
            pixels.back()->bits(), 64 + i, 40, pixels.back()->bytesPerLine(), QImage::Format_RGBX8888,
            [](void*) { ++released; }, nullptr);
        const std::optional<std::string> id = HistoryStore::add({ capture, 2, std::nullopt }, {}, recognize);
        ASSERT_TRUE(id);
        waiting.back().id = *id;
    }
    HistoryStore::waitForPendingWrites();
    ASSERT_EQ(waiting.size(), 12u);
    // All twelve captures must be let go once written while every reading still waits, so a
    // waiting reading holds no pixels.
    EXPECT_TRUE(QTest::qWaitFor([] { return released == 12; }, test::kPatience))
        << released << " of 12 captures let go once written, while their readings still wait";
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        // With a limit of 5, entries from index 12 − 5 = 7 on are kept; older readings were
        // cancelled by pruning, and their source yields a null image.
        const bool kept = i >= 7;
        const std::atomic<bool>& cancel = *waiting[i].cancel;
        EXPECT_EQ(cancel.load(), !kept) << "pruning drops the entry's reading";
        // The source reads the stored image back, so a kept reading gets its capture's width, 64 +
        // i.
        const QImage read = waiting[i].source(cancel);
        EXPECT_EQ(read.isNull(), !kept);
        if (kept) {
            EXPECT_EQ(read.size(), QSize(64 + static_cast<int>(i), 40)) << "the stored image is read";
        }
    }

    // Removing an entry cancels only its own reading; index 7's stays live.
    HistoryStore::remove(waiting.back().id);
    EXPECT_TRUE(*waiting.back().cancel) << "deleting an entry stops its reading";
    EXPECT_FALSE(*waiting[7].cancel);
}

TEST_F(HistoryStoreTest, ReadingsAQuitCutShortAreQueuedAgainAtTheNextStart)
{
    std::map<std::string, std::function<void(HistoryStore::RecognizedText)>> pending;
    std::vector<std::string> queued;
    const HistoryStore::RecognizeText recognize
        = [&](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>>,
              std::function<void(HistoryStore::RecognizedText)> done) {
              // The entry a reading is for, told by the image it reads.
              const QImage image = source(std::atomic<bool> { false });
              queued.push_back(std::to_string(image.width()));
              pending[std::to_string(image.width())] = done;
          };
    add({ 61, 40 }, 2, recognize);
    add({ 62, 40 }, 2, recognize);
    add({ 63, 40 }, 2, recognize);
    HistoryStore::waitForPendingWrites();
    ASSERT_EQ(pending.size(), 3u);
    // The 61 and 62 entries are answered, 62 with empty text; the 63 reading is left without an
    // answer.
    pending["61"](std::string("Invoice 42"));
    pending["62"](std::string(""));
    // The third reading never answers: the process quit in the middle of it.
    HistoryStore::resetProcessState();

    queued.clear();
    // Only the unanswered entry is queued again; once it has its answer, the next start queues
    // nothing.
    EXPECT_EQ(HistoryStore::readUnread(recognize), 1);
    EXPECT_EQ(queued, std::vector<std::string> { "63" });
    pending["63"](std::string("Total 7"));
    queued.clear();
    HistoryStore::resetProcessState();
    EXPECT_EQ(HistoryStore::readUnread(recognize), 0);
    EXPECT_TRUE(queued.empty());
}

// Without the text module (or its language data) every reading fails: that is no "read, without
// text", or the captures would never be found by their words once the module is back.
TEST_F(HistoryStoreTest, AReadingThatFailsMarksNothingAndIsReadAgainAtTheNextStart)
{
    test::LogLines log;
    const std::string noModule = "text recognition couldn't be loaded (couldn't load zorvik-text.so: not there)";
    std::map<std::string, std::function<void(HistoryStore::RecognizedText)>> pending;
    const HistoryStore::RecognizeText recognize
        = [&](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>>,
              std::function<void(HistoryStore::RecognizedText)> done) {
              // Readings are keyed by image width, read from the source as soon as they are
              // queued.
              pending[std::to_string(source(std::atomic<bool> { false }).width())] = done;
          };
    const std::string first = add({ 61, 40 }, 2, recognize);
    const std::string second = add({ 62, 40 }, 2, recognize);
    HistoryStore::waitForPendingWrites();
    ASSERT_EQ(pending.size(), 2u);
    // Both readings fail with the same error.
    pending["61"](Unexpected(QString::fromStdString(noModule)));
    pending["62"](Unexpected(QString::fromStdString(noModule)));

    for (const std::string& id : { first, second }) {
        const auto meta = HistoryMeta::decode(readAll(*HistoryStore::folder(id) + "/meta.json").toStdString());
        ASSERT_TRUE(meta);
        EXPECT_FALSE(meta->recognizedText) << "not marked as read";
    }
    // The shared reason is logged once for both failures, not once per entry.
    const QStringList said = log.lines.filter("couldn't read the text");
    ASSERT_EQ(said.size(), 1) << "the reason is told once:\n" << log.lines.join('\n').toStdString();
    EXPECT_TRUE(said.front().contains(QString::fromStdString(noModule))) << said.front().toStdString();

    // The next start, with the module back: both are read, and the search finds them by their words.
    HistoryStore::resetProcessState();
    pending.clear();
    // Both failed readings are queued again; after their answers the search for "invoice" finds
    // only the first, and a further start queues nothing.
    EXPECT_EQ(HistoryStore::readUnread(recognize), 2);
    ASSERT_EQ(pending.size(), 2u);
    pending["61"](std::string("Quarterly invoice"));
    pending["62"](std::string("Meeting notes"));
    std::vector<std::string> found;
    for (const HistoryEntry& entry : HistoryStore::entries())
        if (entry.meta.matches("invoice"))
            found.push_back(entry.id);
    EXPECT_EQ(found, std::vector<std::string> { first });
    HistoryStore::resetProcessState();
    EXPECT_EQ(HistoryStore::readUnread(recognize), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
