/*
 * Exercises RecordingProject: how its Info record encodes to JSON and what decoding accepts, how
 * project folders are created and listed under the root, and how prune removes old folders while
 * sparing any folder held by a Hold in this process or in another process. It also covers saving
 * and loading the pointer track with its images, and the edits, last-output, thumbnail and
 * duration files. The fixture wipes the root folder and the history-limit setting before and after
 * each test. It also waits for the thumbnail pool, so background work from one test can't write
 * into the next. One test starts this same binary as a second process that holds a project open,
 * and talks to it over stdin and stdout.
 */
#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/recording/RecordingLock.h"
#include "support/JsonPadding.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono_literals;

// A fixed UTC instant used as every project's "created" value; its encoded form must match the
// text expected in the first Info test.
const Date kStopped = Date(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14).time_since_epoch()) + 17h + 16min;

// A short real video, made once per process.
QString sampleVideo()
{
    // The lambda runs once per process. The directory is a static too, so the temporary folder
    // outlives the lambda; as a plain local it would be deleted on return, taking the video with
    // it.
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sample.mp4"));
        // Two seconds of 640x360 at 30 fps: the 2 s is what the duration backfill must find, and
        // the frame size fixes the thumbnail size expected later.
        test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=30:duration=2 -pix_fmt yuv420p "
            + test::shellQuoted(file.toStdString()));
        return file;
    }();
    return path;
}

// Pixels are RGBA bytes, four per pixel, and only red and alpha are set. The red value works as a
// marker that tests read back from pixels[0], e.g. 50 or 3.
RgbaImage solid(int width, int height, std::uint8_t red)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = red;
        image.pixels[i + 3] = 255;
    }
    return image;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so callers can compare against empty
    // contents without checking for errors.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion inside a helper returns only from the helper; the calling test keeps
    // running with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class RecordingProjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The history-limit setting is removed so that prune falls back to its default (ten, per
        // the prune table) unless a test sets it.
        Settings::registerDefaults();
        QDir(RecordingProject::rootFolder()).removeRecursively();
        Settings::remove(SettingsKey::recordingHistoryLimit);
    }
    void TearDown() override
    {
        // Thumbnail jobs started by setLastOutput may still be running; waiting first keeps them
        // from writing into a root that is about to be wiped or reused.
        WorkerPools::current().thumbnails().waitForDone();
        QDir(RecordingProject::rootFolder()).removeRecursively();
        Settings::remove(SettingsKey::recordingHistoryLimit);
    }

    // A project folder of that name holding a "raw.mp4".
    static QString seed(const QString& name, bool withVideo = true)
    {
        // The "video" bytes aren't a real video; the tests rely only on a raw.mp4 being present.
        const QString folder = RecordingProject::rootFolder() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        if (withVideo)
            write(folder + QStringLiteral("/raw.mp4"), "video");
        return folder;
    }

    static QStringList names()
    {
        // Names sort by their leading timestamp, so this list runs oldest first and its last entry
        // is the newest project.
        return QDir(RecordingProject::rootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void waitForWorkers()
    {
        WorkerPools::current().thumbnails().waitForDone();
        // Signals posted from worker threads are queued; processing events delivers them, so the
        // QSignalSpy counts are current.
        QCoreApplication::processEvents();
    }
};

TEST(RecordingProjectInfo, WritesCompactJsonInOrderAndReadsItBack)
{
    // Duration is left unknown, and the encoded text then has no "duration" key at all.
    RecordingProject::Info info { 60, true, false, kStopped, std::nullopt };
    EXPECT_EQ(info.encoded(),
        std::optional<std::string>(
            R"({"fps":60,"showsCursor":true,"showsClicks":false,"created":"2026-12-14T17:16:00Z"})"));
    EXPECT_EQ(RecordingProject::Info::decode(*info.encoded()), info);
    info.duration = 12.5;
    EXPECT_EQ(RecordingProject::Info::decode(*info.encoded()), info);
    // JSON has no infinity, so an infinite duration makes encoding fail instead of writing a
    // document that can't be read back.
    info.duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(info.encoded());
}

TEST(RecordingProjectInfo, TakesADurationNoRecordingCanHaveForUnknown)
{
    struct Row {
        const char* name;
        const char* duration;
        std::optional<double> expected;
    };
    // A duration outside 0 to 604800 seconds (7 × 86400, one week) doesn't reject the document;
    // decode still succeeds and only the duration becomes unknown. Both ends of the range are
    // accepted.
    const Row rows[] = {
        { "huge", "1e308", std::nullopt },
        { "negative", "-5", std::nullopt },
        { "past_a_week", "604801", std::nullopt },
        { "a_week", "604800", 604800.0 },
        { "zero", "0", 0.0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto info = RecordingProject::Info::decode(
            std::string(
                R"({"fps":30,"showsCursor":true,"showsClicks":true,"created":"2026-12-14T17:16:00Z","duration":)")
            + row.duration + "}");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->duration, row.expected);
    }
}

TEST(RecordingProjectInfo, RefusesDocumentsMissingARequiredKeyOrOfTheWrongType)
{
    // Unlike an out-of-range duration, a missing required key, a wrong type, a non-object or
    // broken JSON makes decode fail as a whole.
    const struct Row {
        const char* name;
        const char* text;
    } rows[] = {
        { "no_created", R"({"fps":30,"showsCursor":true,"showsClicks":true})" },
        { "no_fps", R"({"showsCursor":true,"showsClicks":true,"created":"2026-12-14T17:16:00Z"})" },
        { "fps_as_text", R"({"fps":"30","showsCursor":true,"showsClicks":true,"created":"2026-12-14T17:16:00Z"})" },
        { "bad_date", R"({"fps":30,"showsCursor":true,"showsClicks":true,"created":"yesterday"})" },
        { "duration_as_text",
            R"({"fps":30,"showsCursor":true,"showsClicks":true,"created":"2026-12-14T17:16:00Z","duration":"2"})" },
        { "array", "[1,2]" },
        { "not_json", "{" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(RecordingProject::Info::decode(row.text));
    }
}

TEST_F(RecordingProjectTest, CreatesNamedFoldersAndListsOnlyRecordingsNewestFirst)
{
    const Expected<RecordingProject, QString> first = RecordingProject::create();
    const Expected<RecordingProject, QString> second = RecordingProject::create();
    ASSERT_TRUE(first && second);
    // Each new folder is empty, and its name must pass isProjectName, the same pattern the seeded
    // names follow.
    EXPECT_NE(first->folder, second->folder); // same second, different random part
    for (const RecordingProject* project : { &*first, &*second }) {
        const QString name = QFileInfo(project->folder).fileName();
        EXPECT_TRUE(RecordingProject::isProjectName(name)) << name.toStdString();
        EXPECT_TRUE(QDir(project->folder).isEmpty());
    }
    // all() counts a folder only once it holds raw.mp4.
    EXPECT_TRUE(RecordingProject::all().empty()); // no "raw.mp4" yet

    seed(QStringLiteral("20200101-000000-AAAAAA"));
    write(first->file("raw.mp4"), "video");
    write(second->file("raw.mp4"), "video");
    seed(QStringLiteral("20990101-000000-BBBBBB"), false);
    seed(QStringLiteral(".hidden"));
    write(RecordingProject::rootFolder() + QStringLiteral("/stray.txt"), "x");

    // Expected: the two new projects and the 2020 one. BBBBBB has no video, ".hidden" isn't a
    // project name, and stray.txt is a file.
    const std::vector<RecordingProject> listed = RecordingProject::all();
    ASSERT_EQ(listed.size(), 3u);
    // The list runs newest first by name, so the 2020 folder, older than anything made now, comes
    // last.
    EXPECT_GT(QFileInfo(listed[0].folder).fileName(), QFileInfo(listed[1].folder).fileName());
    EXPECT_EQ(QFileInfo(listed[2].folder).fileName(), QStringLiteral("20200101-000000-AAAAAA"));
}

TEST_F(RecordingProjectTest, CreateFailsWhenTheRootCantBeMade)
{
    // A regular file sits where the root folder should be, so create can't make it. The file is
    // deleted afterwards so later tests can create the root.
    QDir().mkpath(QFileInfo(RecordingProject::rootFolder()).path());
    write(RecordingProject::rootFolder(), "a file where the folder goes");
    EXPECT_FALSE(RecordingProject::create());
    QFile::remove(RecordingProject::rootFolder());
}

TEST_F(RecordingProjectTest, PruneKeepsTheLimitClampedAndRemovesOnlyOldProjectFolders)
{
    // The limit is clamped to between 1 and 100 and defaults to ten when unset; e.g. 250 with 102
    // seeded keeps 100, and 0 or -5 keeps one.
    const struct Row {
        const char* name;
        std::optional<std::int64_t> limit;
        int seeded;
        int kept;
    } rows[] = {
        { "default_ten", std::nullopt, 12, 10 },
        { "zero_keeps_one", 0, 3, 1 },
        { "negative_keeps_one", -5, 3, 1 },
        { "above_hundred_keeps_hundred", 250, 102, 100 },
        { "under_the_limit", 5, 3, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture clears the root only once per test, so each row starts from an empty root
        // here.
        QDir(RecordingProject::rootFolder()).removeRecursively();
        if (row.limit)
            Settings::setInt(SettingsKey::recordingHistoryLimit, *row.limit);
        else
            Settings::remove(SettingsKey::recordingHistoryLimit);
        for (int i = 0; i < row.seeded; ++i)
            seed(QStringLiteral("20260101-%1-ABCDEF").arg(i, 6, 10, QLatin1Char('0')));
        RecordingProject::prune();
        const QStringList left = names();
        ASSERT_EQ(left.size(), row.kept);
        // The newest stay.
        EXPECT_EQ(left.last(), QStringLiteral("20260101-%1-ABCDEF").arg(row.seeded - 1, 6, 10, QLatin1Char('0')));
    }
}

TEST_F(RecordingProjectTest, PruneLeavesStraysLinksAndProjectsInUse)
{
    // With a limit of one, only 000004 counts as kept; everything else that survives does so for
    // its own reason.
    Settings::setInt(SettingsKey::recordingHistoryLimit, 1);
    QTemporaryDir outside;
    write(outside.filePath(QStringLiteral("keep.txt")), "mine");
    seed(QStringLiteral("20260101-000001-AAAAAA"));
    // This folder has no raw.mp4, yet the last prune in this test removes it once unheld, so prune
    // doesn't require the video.
    const QString saving = seed(QStringLiteral("20260101-000002-AAAAAA"), false);
    const QString open = seed(QStringLiteral("20260101-000003-AAAAAA"));
    seed(QStringLiteral("20260101-000004-AAAAAA"));
    // Stopped but not saved (a crash): the next start finishes it.
    const QString unfinished = seed(QStringLiteral("20260101-000001-BBBBBB"));
    // Of the project folders, only 000001-AAAAAA goes. BBBBBB, though just as old, survives
    // because of its recording.json.
    write(unfinished + QStringLiteral("/recording.json"), "{}");
    seed(QStringLiteral("notes"));
    write(RecordingProject::rootFolder() + QStringLiteral("/zzz.txt"), "stray");
    // A link named like an old project that points outside the root. The link itself stays, and so
    // does the file behind it.
    ASSERT_TRUE(
        QFile::link(outside.path(), RecordingProject::rootFolder() + QStringLiteral("/20250101-000000-AAAAAA")));

    // Not const, so that assigning an empty Hold below can release it.
    RecordingProject::Hold hold(saving);
    // An editor holds its project under whatever spelling of the folder it was opened with.
    const RecordingProject::Hold editor(
        open + QStringLiteral("/../") + QFileInfo(open).fileName() + QStringLiteral("/."));
    QSignalSpy changed(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed);
    RecordingProject::prune();

    EXPECT_EQ(names(),
        QStringList({ "20250101-000000-AAAAAA", "20260101-000001-BBBBBB", "20260101-000002-AAAAAA",
            "20260101-000003-AAAAAA", "20260101-000004-AAAAAA", "notes", "zzz.txt" }));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))));
    // One change signal for this prune, which removed exactly one folder.
    EXPECT_EQ(changed.count(), 1);

    // Once the save is over, the next prune takes it.
    hold = RecordingProject::Hold();
    EXPECT_FALSE(RecordingProject::isHeld(saving));
    RecordingProject::prune();
    EXPECT_FALSE(QFileInfo::exists(saving));
}

// Run only by the test below, in a process of its own: another copy of the program with the
// project named by ZORV_HELD_PROJECT open in its recording editor, until its input closes.
TEST(RecordingProjectOtherCopy, DISABLED_KeepsAProjectOpenAsItsEditorDoes)
{
    // The parent passes the folder in the environment; an empty value means the test was run
    // outside its parent.
    const QString folder = qEnvironmentVariable("ZORV_HELD_PROJECT");
    ASSERT_FALSE(folder.isEmpty());
    const RecordingProject::Hold editor(folder);
    // The marker starts with a newline so the parent finds it on a line of its own, clear of
    // gtest's own output.
    std::fputs("\nproject open\n", stdout);
    std::fflush(stdout);
    char byte = 0;
    // read returns 0 at end of input, once the parent closes the pipe, or -1 on error; either ends
    // the wait, and the Hold is released on return.
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
}

TEST_F(RecordingProjectTest, PruneLeavesAProjectAnotherCopyHasOpen)
{
    Settings::setInt(SettingsKey::recordingHistoryLimit, 1);
    const QString open = seed(QStringLiteral("20260101-000001-AAAAAA"));
    const QString newest = seed(QStringLiteral("20260101-000002-AAAAAA"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sharding, filter, output, shuffle and repeat settings inherited from the parent's gtest run
    // would change which tests the child runs or where it reports, so they are dropped, as is
    // ZORV_TEST_ROOT.
    for (const char* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_OUTPUT",
             "GTEST_SHUFFLE", "GTEST_REPEAT", "ZORV_TEST_ROOT" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("ZORV_HELD_PROJECT"), open);
    QProcess otherCopy;
    otherCopy.setProcessEnvironment(environment);
    // The child is this same executable, narrowed to the one test. Its name starts with DISABLED_,
    // so it runs only with the extra flag.
    otherCopy.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=RecordingProjectOtherCopy.*", "--gtest_also_run_disabled_tests" });
    QByteArray said;
    // The guard only ends a hung run.
    QDeadlineTimer guard(test::kPatience);
    // Each round waits at most a second for output, so the child's exit and the guard are
    // rechecked often.
    while (!said.contains("\nproject open\n") && otherCopy.state() != QProcess::NotRunning && !guard.hasExpired()) {
        otherCopy.waitForReadyRead(1000);
        said += otherCopy.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("\nproject open\n")) << said.toStdString();

    // open is the older of two with a limit of one, so only the other process's hold spares it.
    RecordingProject::prune();
    EXPECT_EQ(names(), QStringList({ QFileInfo(open).fileName(), QFileInfo(newest).fileName() }));

    // Once that copy has closed it, the next prune takes it.
    otherCopy.closeWriteChannel();
    ASSERT_TRUE(otherCopy.waitForFinished(test::kPatience));
    said += otherCopy.readAll();
    EXPECT_EQ(otherCopy.exitCode(), 0) << said.toStdString();
    // gtest's summary line confirms that the child ran exactly one test and that it passed.
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test.")) << said.toStdString();
    // The released hold leaves no lock file behind in the folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(open).filePath(QLatin1String(RecordingLock::kFile))));
    RecordingProject::prune();
    EXPECT_EQ(names(), QStringList { QFileInfo(newest).fileName() });
}

TEST_F(RecordingProjectTest, AnEditorKeepsOtherCopiesOffAProjectAfterItsSaveHasEnded)
{
    const QString folder = seed(QStringLiteral("20260101-000001-AAAAAA"));
    const QString lockFile = QDir(folder).filePath(QLatin1String(RecordingLock::kFile));
    // Another copy's attempt: a lock of its own on the folder, which a lock held here keeps off.
    const auto otherCopyCanTake = [&] { return RecordingLock::take(folder).hasValue(); };

    auto taken = RecordingLock::take(folder);
    ASSERT_TRUE(taken);
    std::shared_ptr<RecordingLock> saveLock = std::move(*taken);
    // The save's Hold shares its lock, while the editor's Hold is made without one.
    auto save = std::make_unique<RecordingProject::Hold>(folder, saveLock);
    auto editor = std::make_unique<RecordingProject::Hold>(folder);
    EXPECT_FALSE(otherCopyCanTake());

    // The save is delivered and lets go of everything it had; the editor is still open.
    save->dropLockFile();
    save.reset();
    saveLock.reset();
    EXPECT_TRUE(QFileInfo(lockFile).isFile());
    EXPECT_FALSE(otherCopyCanTake());

    // With the last Hold gone, the lock file is deleted and the folder can be taken again.
    editor.reset();
    EXPECT_FALSE(QFileInfo::exists(lockFile)); // no lock file stays behind
    EXPECT_TRUE(otherCopyCanTake());
}

TEST_F(RecordingProjectTest, SavesInfoTrackAndImagesAndLoadsThePointerBack)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    CursorTrack track;
    track.samples = { { 0, 10, 20 }, { 0.5, 30, 40 } };
    track.clicks = { { 0.25, 30, 40 } };
    track.shapes = { { 16, 16, 1, 1 }, { 24, 24, 12, 12 } };
    // Each shape change pairs a time with an index into shapes, which is also the index of its
    // picture in images.
    track.shapeChanges = { { 0, 0 }, { 0.4, 1 } };
    track.scale = 2;
    const std::vector<RgbaImage> images = { solid(64, 64, 200), solid(96, 96, 50) };
    const RecordingProject::Info info { 30, true, true, kStopped, 2.0 };

    EXPECT_EQ(project->save(info, track, images), std::nullopt);
    EXPECT_EQ(project->info(), info);
    // cursor.json is written compact, on a single line.
    EXPECT_FALSE(contents(project->file("cursor.json")).contains('\n'));
    const RecordingProject::Cursor cursor = project->loadCursor();
    EXPECT_EQ(cursor.track, track);
    ASSERT_EQ(cursor.images.size(), 2u);
    EXPECT_EQ(cursor.images[1].width, 96);
    EXPECT_EQ(cursor.images[1].pixels[0], 50);

    // A picture gone later: the shapes go, samples and clicks stay.
    QFile::remove(project->cursorImageFile(1));
    RecordingProject::Cursor partial = project->loadCursor();
    EXPECT_TRUE(partial.track.shapes.empty());
    EXPECT_TRUE(partial.track.shapeChanges.empty());
    EXPECT_TRUE(partial.images.empty());
    EXPECT_EQ(partial.track.samples, track.samples);
    EXPECT_EQ(partial.track.clicks, track.clicks);

    // A log that doesn't decode: an empty track of scale 1.
    write(project->file("cursor.json"), "{\"samples\":");
    const RecordingProject::Cursor broken = project->loadCursor();
    EXPECT_EQ(broken.track, CursorTrack {});
    EXPECT_TRUE(broken.images.empty());
    // A folder that doesn't exist loads the same empty track.
    EXPECT_EQ(RecordingProject { "/nowhere" }.loadCursor().track, CursorTrack {});
}

TEST_F(RecordingProjectTest, AHugePointerShapeIsRefusedUnread)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    CursorTrack track;
    track.samples = { { 0, 10, 20 } };
    track.shapes = { { 16, 16, 1, 1 } };
    track.shapeChanges = { { 0, 0 } };
    ASSERT_EQ(project->save({ 30, true, true, kStopped, 2.0 }, track, { solid(32, 32, 200) }), std::nullopt);
    ASSERT_EQ(project->loadCursor().images.size(), 1u);
    // No pointer is this large: a planted one costs nothing to refuse.
    QImage planted(2048, 2048, QImage::Format_ARGB32);
    planted.fill(Qt::red);
    ASSERT_TRUE(planted.save(project->cursorImageFile(0), "PNG"));
    const RecordingProject::Cursor cursor = project->loadCursor();
    EXPECT_TRUE(cursor.images.empty());
    EXPECT_TRUE(cursor.track.shapes.empty());
    EXPECT_EQ(cursor.track.samples, track.samples);
}

TEST_F(RecordingProjectTest, APlantedHugePointerTrackIsRefusedUnparsed)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    CursorTrack track;
    track.samples = { { 0, 10, 20 }, { 0.5, 30, 40 } };
    track.clicks = { { 0.25, 30, 40 } };
    ASSERT_EQ(project->save({ 30, true, true, kStopped, 2.0 }, track, {}), std::nullopt);
    const QByteArray real = contents(project->file("cursor.json"));
    // Trailing spaces keep the JSON valid, so the first two rows differ only in size: exactly
    // kMaxCursorBytes is accepted and one byte more is refused. The third row is refused on its
    // count of values.
    const qint64 most = RecordingProject::kMaxCursorBytes;
    const std::size_t mostValues = CursorTrack::limits.maxValues;
    struct Row {
        const char* name;
        QByteArray bytes;
        bool refused;
    };
    const Row rows[] = {
        { "at_the_byte_limit", real + QByteArray(most - real.size(), ' '), false },
        { "a_byte_beyond", real + QByteArray(most - real.size() + 1, ' '), true },
        { "a_value_beyond", QByteArray::fromStdString(test::paddedToValues(real.toStdString(), mostValues + 1)), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write(project->file("cursor.json"), row.bytes);
        // Collects the log lines written while this row's loader runs.
        test::LogLines log;
        const RecordingProject::Cursor cursor = project->loadCursor();
        EXPECT_EQ(cursor.tooLarge, row.refused);
        if (row.refused) {
            // The recording plays without its pointer: an empty track, and a line saying why.
            EXPECT_EQ(cursor.track, CursorTrack {});
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_TRUE(log.lines[0].startsWith("Zorvik: left the pointer track ")) << log.lines[0].toStdString();
        } else {
            EXPECT_EQ(cursor.track, track);
            EXPECT_TRUE(log.lines.isEmpty());
        }
    }
}

TEST_F(RecordingProjectTest, APointerImageThatCantBeWrittenDropsOnlyItsShape)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    // The second picture can't be encoded.
    CursorTrack track;
    track.samples = { { 0, 1, 1 } };
    // Three shapes whose second picture, an empty RgbaImage, can't be encoded. Save still succeeds
    // and logs the failure.
    track.shapes = { { 16, 16, 0, 0 }, { 20, 20, 0, 0 }, { 24, 24, 0, 0 } };
    track.shapeChanges = { { 0, 0 }, { 1, 1 }, { 2, 2 } };
    test::LogLines log;
    EXPECT_EQ(project->save({ 30, true, true, kStopped, std::nullopt }, track,
                  { solid(64, 64, 1), RgbaImage {}, solid(96, 96, 3) }),
        std::nullopt);
    EXPECT_TRUE(log.lines.join('\n').contains("pointer image 1")) << log.lines.join('\n').toStdString();

    // Only two picture files are written, so after the failure the indices close up and no file 2
    // exists.
    EXPECT_FALSE(QFileInfo::exists(project->cursorImageFile(2)));
    const RecordingProject::Cursor cursor = project->loadCursor();
    ASSERT_EQ(cursor.track.shapes.size(), 2u);
    ASSERT_EQ(cursor.images.size(), 2u);
    EXPECT_EQ(cursor.images[1].pixels[0], 3); // the third picture took the second place
    EXPECT_EQ(cursor.track.shapes[1].width, 24);
    // The change at time 1 pointed to the dropped shape and is removed; the one at time 2 now
    // points to index 1.
    EXPECT_EQ(cursor.track.shapeChanges, (std::vector<CursorTrack::ShapeChange> { { 0, 0 }, { 2, 1 } }));
}

TEST_F(RecordingProjectTest, SaveStopsWithTheReasonWhenInfoCantBeWritten)
{
    // The folder under the root was never created, so writing info.json, the first step, fails.
    const RecordingProject missing { RecordingProject::rootFolder() + QStringLiteral("/20260101-000000-GONE00") };
    const std::optional<QString> error = missing.save({ 30, true, true, kStopped, std::nullopt }, {}, {});
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("info.json"))) << error->toStdString();
    // Save stops at the first failure, so cursor.json is never written.
    EXPECT_FALSE(QFileInfo::exists(missing.file("cursor.json")));
}

TEST_F(RecordingProjectTest, EditsAndLastOutputAreWrittenWholeAndKeptOnFailure)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    RecordingEdits edits;
    edits.trimStart = 1.5;
    project->saveEdits(edits);
    // edits.json holds the whole encoded edits, which decode back equal.
    const auto stored = RecordingEdits::decode(contents(project->file("edits.json")).toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, edits);

    // A missing source makes no thumbnail and posts nothing, but the path is recorded.
    const QString output = QDir(project->folder).filePath(QStringLiteral("../gone.mp4"));
    QSignalSpy changed(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed);
    project->setLastOutput(output);
    waitForWorkers();
    EXPECT_EQ(contents(project->file("output.json")), QFileInfo(output).absoluteFilePath().toUtf8());
    EXPECT_FALSE(QFileInfo::exists(project->file("thumb.png")));
    EXPECT_EQ(changed.count(), 0);
    // lastExport returns nothing when the recorded file doesn't exist.
    EXPECT_EQ(project->lastExport(), std::nullopt); // the file isn't there

    // Writing into a folder that went away changes nothing and doesn't crash.
    const RecordingProject gone { project->folder + QStringLiteral("-gone") };
    gone.saveEdits(edits);
    gone.setLastOutput(output);
    waitForWorkers();
    EXPECT_FALSE(QFileInfo::exists(gone.folder));
}

TEST_F(RecordingProjectTest, ThumbnailComesFromTheOutputOrFromRawForAGif)
{
    // A non-empty file shows that the video command ran before any test depends on it.
    ASSERT_TRUE(QFileInfo(sampleVideo()).size() > 0);
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    ASSERT_TRUE(QFile::copy(sampleVideo(), project->file("raw.mp4")));
    QSignalSpy changed(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed);

    project->setLastOutput(sampleVideo());
    waitForWorkers();
    QImage thumb(project->file("thumb.png"));
    // 360 wide keeps the 640x360 frame's shape: 360 × 360 / 640 = 202.5, which comes out as 203.
    EXPECT_EQ(thumb.size(), QSize(360, 203));
    EXPECT_EQ(changed.count(), 1);
    // The output exists, so lastExport returns its path.
    EXPECT_EQ(project->lastExport(), sampleVideo());

    // A GIF output takes its thumbnail from "raw.mp4": the GIF needn't even exist.
    QFile::remove(project->file("thumb.png"));
    // The extension is written in upper case and is still taken as a GIF.
    project->setLastOutput(QDir(project->folder).filePath(QStringLiteral("../out.GIF")));
    waitForWorkers();
    EXPECT_EQ(QImage(project->file("thumb.png")).size(), QSize(360, 203));
}

TEST_F(RecordingProjectTest, BackfillFillsAMissingDurationOnce)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    ASSERT_TRUE(QFile::copy(sampleVideo(), project->file("raw.mp4")));
    // The duration is saved as unknown, so the backfill has something to fill.
    ASSERT_EQ(project->save({ 30, false, true, kStopped, std::nullopt }, {}, {}), std::nullopt);
    QSignalSpy changed(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed);

    // The backfill runs on a worker, so the result and the signal appear only after
    // waitForWorkers.
    project->backfillDuration();
    waitForWorkers();
    const std::optional<RecordingProject::Info> filled = project->info();
    ASSERT_TRUE(filled && filled->duration);
    // The sample video lasts two seconds, so probing raw.mp4 must find close to 2.0.
    EXPECT_NEAR(*filled->duration, 2.0, 0.05);
    EXPECT_EQ(changed.count(), 1);

    // A second backfill, with the duration already known, must leave info.json byte for byte as it
    // was and post no signal.
    const QByteArray before = contents(project->infoFile());
    project->backfillDuration();
    waitForWorkers();
    EXPECT_EQ(contents(project->infoFile()), before);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RecordingProjectTest, RemoveDeletesOnlyFoldersOfOursInsideTheRoot)
{
    const Expected<RecordingProject, QString> project = RecordingProject::create();
    ASSERT_TRUE(project);
    QTemporaryDir outside;
    write(outside.filePath(QStringLiteral("keep.txt")), "mine");
    QSignalSpy changed(&RecordingProjectNotifier::shared(), &RecordingProjectNotifier::changed);

    // A folder outside the root is left untouched, but a change signal is still posted, which the
    // count of two below includes.
    RecordingProject { outside.path() }.remove();
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))));
    project->remove();
    EXPECT_FALSE(QFileInfo::exists(project->folder));
    EXPECT_EQ(changed.count(), 2); // posted either way
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
