/*
 * Drives the recording editor windows through their controller and checks the result on screen, in
 * the project's edits.json, in exported files, on the clipboard and in the temporary folder.
 * Project builds a temporary project folder holding a two-second ffmpeg test clip, saves its info,
 * waits for the video engine, and owns a RecordingEditors whose backend counts sounds and saves
 * into "saved". Edits are made through the timeline, inspector and style calls, then read back by
 * decoding edits.json. Exports are started with exportAs and waited on through isExporting. The
 * last tests hold up or enlarge the pointer track to show the window opens without it.
 */
#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"
#include "ZorvApp/recordingeditor/RecordingInspector.h"
#include "ZorvApp/recordingeditor/RecordingTimelineView.h"
#include "core/recording/RecordingCatalogPreset.h"
#include "core/recording/RecordingPreset.h"
#include "platform/engines/MediaEngine.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/qt/KeyPress.h"
#include "support/qt/LogLines.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <utility>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// The editors open once the video engine is in, which the main thread never waits for.
bool mediaEngineLoaded()
{
    // Shared so the flag outlives this function if the load callback fires after the wait gives
    // up.
    const auto loaded = std::make_shared<std::atomic<bool>>(false);
    loadMediaEngine([loaded](const std::optional<EngineError>&) { *loaded = true; });
    // Spins the event loop while waiting, so loading may finish on the main thread as well as
    // elsewhere.
    return QTest::qWaitFor([&] { return loaded->load(); }, test::kPatience);
}

// A recording project holding two seconds of a test pattern with sound, and the editors that
// open it, saving into "saved" beside it.
struct Project {
    // Declared before the editors so the folder exists for the whole life of the editors and their
    // saving.
    test::TempDir dir;
    RecordingProject project;
    int sounds = 0;
    // Initialised from backend() after dir and project, so the lambdas capturing this see built
    // members.
    RecordingEditors editors { backend() };

    RecordingEditors::Backend backend()
    {
        RecordingEditors::Backend backend;
        // Exports whose destination is asked for land in "saved", named "Recording"; the closing
        // test checks that folder stays empty.
        backend.saveTarget = [this] {
            return RecordingSaveTarget { QString::fromStdString((dir / "saved").string()), "Recording" };
        };
        // Counts sounds instead of playing them, so tests can check how many exports landed.
        backend.playSound = [this] { ++sounds; };
        backend.previews = &WorkerPools::current().presentRender();
        backend.thumbnails = &WorkerPools::current().thumbnails();
        return backend;
    }

    explicit Project(bool withVideo = true)
    {
        // The project lives in a subfolder of the temporary directory.
        const fs::path folder = dir / "20261215-020000-ABCDEF";
        fs::create_directories(folder);
        project.folder = QString::fromStdString(folder.string());
        if (withVideo)
            test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000 -t 2 -pix_fmt yuv420p -c:v libx264 -c:a aac "
                + test::shellQuoted((folder / "raw.mp4").string()));
        RecordingProject::Info info;
        info.fps = 30;
        // save reports an error as a value, so no value means the project info was written.
        EXPECT_FALSE(project.save(info, {}, {}));
        EXPECT_TRUE(mediaEngineLoaded());
    }
    ~Project()
    {
        // Iterates a copy, since closing an editor removes it from open() and would change the
        // list mid-loop.
        for (auto* editor : std::vector(editors.open()))
            editor->window()->close();
        // Lets the close events run before the temporary folder is removed.
        QTest::qWait(10);
    }

    RecordingEditorWindowController* only() const
    {
        // Null unless exactly one editor is open, so tests can assert that a second show reused
        // the first.
        return editors.open().size() == 1 ? editors.open().front() : nullptr;
    }
};

// A pointer track with one click, at 0.8 s.
CursorTrack oneClick()
{
    // The pointer moves from (100, 100) to (200, 150) over 1.5 s and clicks once at 0.8 s, where
    // it ends.
    CursorTrack track;
    track.samples = { { 0, 100, 100 }, { 1.5, 200, 150 } };
    track.clicks = { { 0.8, 200, 150 } };
    return track;
}

TEST(RecordingEditorWindow, OneEditorPerFolderWhateverTheSpelling)
{
    Project p;
    p.editors.show(p.project, std::nullopt);
    // The same folder spelled with "/../" and a trailing slash must find the open editor, and its
    // output path is then ignored.
    RecordingProject respelt { p.project.folder + "/../" + QFileInfo(p.project.folder).fileName() + "/" };
    p.editors.show(respelt, QStringLiteral("/elsewhere/ignored.mp4"));
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(p.editors.isOpen(p.project.folder + "/."));
    EXPECT_TRUE(editor->window()->isVisible());
    // Asked for again while minimized, the one editor comes back.
    editor->window()->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->window()->isMinimized(); }, test::kPatience));
    p.editors.show(p.project, std::nullopt);
    EXPECT_EQ(p.only(), editor);
    EXPECT_FALSE(editor->window()->isMinimized());
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("Edit Recording — Not saved yet"));
    EXPECT_EQ(editor->timeLabel()->text(), QStringLiteral("0:00 / 0:02"));
    EXPECT_NEAR(editor->duration(), 2.0, 0.1);
    // The first picture arrives, drawn through the renderer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->preview()->frame().isNull(); }, test::kPatience));
    // Playing runs the clock to the trim end and stops there by itself.
    editor->togglePlay();
    // Playing must move the clock to the end of the two-second clip and stop there with no further
    // call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->timeLabel()->text() == "0:02 / 0:02"; }, test::kPatience))
        << editor->timeLabel()->text().toStdString();

    editor->window()->close();
    // Closing the window removes the editor, so the folder counts as closed.
    EXPECT_FALSE(p.editors.isOpen(p.project.folder));
    // Closing writes the edits, with the trim end the recording's length.
    const auto edits = RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString()));
    ASSERT_TRUE(edits);
    ASSERT_TRUE(edits.value().trimEnd);
    EXPECT_NEAR(*edits.value().trimEnd, 2.0, 0.1);
}

TEST(RecordingEditorWindow, CtrlWClosesItAsItClosesTheOtherWindows)
{
    Project p;
    p.editors.show(p.project, std::nullopt);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window(), test::kPatience));
    // A trim change before Ctrl+W must still be saved when the shortcut closes the window.
    editor->timeline()->onTrimChange(0.5, 1.5);
    // Held through QPointer because closing may delete the window; the check below accepts deleted
    // or hidden.
    const QPointer<QMainWindow> window = editor->window();
    test::pressKey(window, Qt::CTRL | Qt::Key_W);
    EXPECT_TRUE(p.editors.open().empty());
    EXPECT_FALSE(p.editors.isOpen(p.project.folder));
    EXPECT_TRUE(!window || !window->isVisible());
    const auto edits = RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString()));
    ASSERT_TRUE(edits);
    EXPECT_EQ(edits.value().trimEnd, 1.5);
}

TEST(RecordingEditorWindow, AnUnreadableRecordingOpensNoWindow)
{
    // Runs once with no raw.mp4 and once with a file that isn't a video; both must open nothing
    // and log why.
    for (const bool present : { false, true }) {
        SCOPED_TRACE(present ? "damaged raw.mp4" : "no raw.mp4");
        Project p(false);
        if (present)
            test::writeFile((fs::path(p.project.folder.toStdString()) / "raw.mp4"), "not a video");
        test::LogLines log;
        p.editors.show(p.project, std::nullopt);
        EXPECT_TRUE(p.editors.open().empty());
        EXPECT_FALSE(p.editors.isOpen(p.project.folder));
        ASSERT_FALSE(log.lines.isEmpty());
        EXPECT_TRUE(log.lines.last().startsWith("Zorvik: couldn't open recording project: "));
    }
}

TEST(RecordingEditorWindow, CommittedChangesReachEditsJsonAtOnce)
{
    Project p;
    p.editors.show(p.project, std::nullopt);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(editor->timeline()->duration(), 2.0, 0.1);
    EXPECT_NEAR(editor->timeline()->trimEnd(), 2.0, 0.1);
    // The strip fills with pictures of the whole recording.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->timeline()->thumbnails().size() == 16; }, test::kPatience));
    editor->timeline()->onTrimChange(0.5, 1.5);
    auto edits = RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString()));
    ASSERT_TRUE(edits);
    EXPECT_EQ(edits.value().trimStart, 0.5);
    EXPECT_EQ(edits.value().trimEnd, 1.5);
    // Trimmed to 0.5 through 1.5 s, the label shows one second as the length.
    EXPECT_EQ(editor->timeLabel()->text().section(" / ", 1), QStringLiteral("0:01"));

    RecordingStyle style = editor->edits().style;
    style.autoZoom = true;
    editor->styleChanged(style);
    edits = RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString()));
    ASSERT_TRUE(edits);
    EXPECT_TRUE(edits.value().style.autoZoom);
    // Auto zoom on a project with no pointer clicks has nothing to zoom to, so the saved zoom list
    // stays empty.
    EXPECT_TRUE(edits.value().zooms.empty()); // no clicks in this recording
}

TEST(RecordingEditorWindow, TheInspectorEditsTheSelectedZoomAndTheDepthRescalesEveryZoom)
{
    Project p;
    p.editors.show(p.project, std::nullopt);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    ZoomSegment first { Uuid::generate(), 0.2, 0.8, 2.0, 0.5, 0.5 };
    ZoomSegment second { Uuid::generate(), 1.0, 1.6, 1.5, 0.5, 0.5 };
    editor->timeline()->onZoomsChange({ first, second });
    const auto stored
        = [&] { return RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString())).value(); };
    EXPECT_TRUE(stored().zoomsEdited);
    ASSERT_EQ(stored().zooms.size(), 2u);

    editor->timeline()->onSelectZoom(second);
    // Only the selected zoom, the second one, takes the new scale of 2.5.
    editor->selectedZoomChanged(2.5);
    EXPECT_EQ(stored().zooms[1].scale, 2.5);

    RecordingStyle style = editor->edits().style;
    style.zoomDepth = 3.0;
    // Changing the zoom depth sets every zoom to 3.0, and the inspector's copy of the selected
    // zoom follows.
    editor->styleChanged(style);
    for (const ZoomSegment& zoom : stored().zooms)
        EXPECT_EQ(zoom.scale, 3.0);
    ASSERT_TRUE(editor->inspector()->selectedZoom());
    EXPECT_EQ(editor->inspector()->selectedZoom()->scale, 3.0);

    // Removing it from the inspector lets the selection go.
    editor->selectedZoomChanged(std::nullopt);
    ASSERT_EQ(stored().zooms.size(), 1u);
    EXPECT_EQ(stored().zooms[0].id, first.id);
    EXPECT_FALSE(editor->inspector()->selectedZoom());
    EXPECT_FALSE(editor->timeline()->selectedZoomID());
    EXPECT_EQ(editor->timeline()->zooms().size(), 1u);
}

// Zooming on clicks, turned on by hand or by a preset, replaces the zooms made by hand; one undo
// brings them back with the look they went with, and redo replaces them again.
TEST(RecordingEditorWindow, UndoBringsBackHandMadeZoomsAClickZoomReplaced)
{
    Project p;
    const CursorTrack track = oneClick();
    RecordingProject::Info info;
    info.fps = 30;
    ASSERT_EQ(p.project.save(info, track, {}), std::nullopt);
    // The Widescreen preset must itself turn on auto zoom, so applying it replaces the hand-made
    // zooms like the first row.
    const auto widescreen = std::find_if(RecordingPreset::catalog().begin(), RecordingPreset::catalog().end(),
        [](const RecordingCatalogPreset& entry) { return entry.preset.name == "Widescreen"; });
    ASSERT_NE(widescreen, RecordingPreset::catalog().end());
    ASSERT_TRUE(widescreen->preset.style.autoZoom);
    struct Row {
        const char* name;
        std::function<RecordingStyle(RecordingStyle)> change;
        std::function<void(RecordingEditorWindowController&)> undo;
        std::function<void(RecordingEditorWindowController&)> redo;
    };
    // Each row changes the style one way, then undoes and redoes through a different shortcut or
    // the undo action.
    const Row rows[] = {
        { "zoom_in_on_clicks_then_ctrl_z_and_ctrl_y",
            [](RecordingStyle style) {
                style.autoZoom = true;
                return style;
            },
            [](RecordingEditorWindowController& editor) {
                QTest::keyClick(editor.preview(), Qt::Key_Z, Qt::ControlModifier);
            },
            [](RecordingEditorWindowController& editor) {
                QTest::keyClick(editor.preview(), Qt::Key_Y, Qt::ControlModifier);
            } },
        { "preset_then_undo_action_and_ctrl_shift_z", [&](RecordingStyle) { return widescreen->preset.style; },
            [](RecordingEditorWindowController& editor) { editor.undoAction()->trigger(); },
            [](RecordingEditorWindowController& editor) {
                QTest::keyClick(editor.preview(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        p.editors.show(p.project, std::nullopt);
        auto* editor = p.only();
        ASSERT_NE(editor, nullptr);
        // Auto zoom needs the pointer's clicks, and the key presses need the window active, so
        // both are awaited before editing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasCursor(); }, test::kPatience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->window()->isActiveWindow(); }, test::kPatience));
        const std::vector<ZoomSegment> byHand { { Uuid::generate(), 0.1, 0.5, 1.5, 0.2, 0.2 },
            { Uuid::generate(), 1.2, 1.9, 2.5, 0.7, 0.7 } };
        editor->timeline()->onZoomsChange(byHand);
        const RecordingEdits handEdits = editor->edits();
        const RecordingStyle handStyle = editor->edits().style;
        const auto stored = [&] {
            return RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString())).value();
        };

        // The replaced zooms come from the single click at 0.8 s, so they differ from the two made
        // by hand and aren't empty.
        editor->styleChanged(row.change(handStyle));
        const RecordingEdits replaced = editor->edits();
        ASSERT_NE(replaced.zooms, byHand);
        ASSERT_FALSE(replaced.zooms.empty());
        EXPECT_TRUE(editor->undoAction()->isEnabled());

        row.undo(*editor);
        // One undo must restore the edits, the timeline, the inspector's style and the saved file
        // together.
        EXPECT_EQ(editor->edits(), handEdits);
        EXPECT_EQ(editor->timeline()->zooms(), byHand);
        EXPECT_EQ(editor->inspector()->style(), handStyle);
        EXPECT_EQ(stored(), handEdits);

        row.redo(*editor);
        EXPECT_EQ(editor->edits(), replaced);
        EXPECT_EQ(editor->timeline()->zooms(), replaced.zooms);
        EXPECT_EQ(stored(), replaced);
        editor->window()->close();
        QTest::qWait(10);
        // The next row starts from the hand-made zooms again.
        p.project.saveEdits(RecordingEdits {});
    }
}

// Exports MP4 then GIF next to an earlier output; the earlier file is never overwritten.
TEST(RecordingEditorWindow, ExportsLandBesideTheLastOutputAndOnTheClipboard)
{
    Project p;
    const fs::path out = p.dir / "out";
    fs::create_directories(out);
    const QString previous = QString::fromStdString((out / "Recording.mp4").string());
    test::writeFile(previous.toStdString(), "the earlier export");
    // Passing an earlier export names it in the window title and places new exports in its folder.
    p.editors.show(p.project, previous);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("Edit Recording — Recording.mp4"));

    editor->exportAs(RecordingFormat::mp4);
    EXPECT_TRUE(editor->isExporting());
    // A second export while one runs is ignored.
    editor->exportAs(RecordingFormat::mp4); // a second press while exporting does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, test::kPatience));

    const QString placed = editor->project().lastExport().value_or(QString());
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_EQ(QFileInfo(placed).absolutePath(), QString::fromStdString(out.string()));
    // The earlier file went to the trash or kept its bytes under its name.
    if (placed == previous) {
        const fs::path trashed = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Trash/files";
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(trashed))
            kept = kept || test::readFile(entry.path()) == "the earlier export";
        EXPECT_TRUE(kept);
    } else {
        EXPECT_EQ(test::readFile(previous.toStdString()), "the earlier export");
    }
    const auto video = test::streamOf(test::probeMedia(placed.toStdString()), "video");
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    // A finished export puts its one file on the clipboard as a local file URL.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->urls().size(), 1);
    EXPECT_EQ(copied->urls().front().toLocalFile(), placed);

    editor->exportAs(RecordingFormat::gif);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, test::kPatience));
    const QString gif = editor->project().lastExport().value_or(QString());
    EXPECT_EQ(QFileInfo(gif).suffix(), QStringLiteral("gif"));
    // The GIF keeps the MP4's base name, swapping only the suffix.
    EXPECT_EQ(QFileInfo(gif).completeBaseName(), QFileInfo(placed).completeBaseName());
    EXPECT_EQ(test::streamOf(test::probeMedia(gif.toStdString()), "video").value("codec_name", ""), "gif");
    // Each export that landed sounded, through the sound it was handed.
    EXPECT_EQ(p.sounds, Settings::boolValue(SettingsKey::playSound) ? 2 : 0);

    // Nothing is left in the recordings' temporary folder.
    EXPECT_TRUE(QDir(RecordingFiles::tempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A stray "output.json" may name any file; only what this recording's exports made is replaced.
TEST(RecordingEditorWindow, AFileTheExportsDidntMakeIsNeverTrashed)
{
    Project p;
    const fs::path videos = p.dir / "Videos";
    fs::create_directories(videos);
    const QString wedding = QString::fromStdString((videos / "wedding.mp4").string());
    test::writeFile(wedding.toStdString(), "the wedding");
    // output.json simply holds a path; pointing it at a file no export made must not make that
    // file replaceable.
    test::writeFile(p.project.file("output.json").toStdString(), wedding.toStdString());
    ASSERT_EQ(p.project.lastExport(), wedding);
    EXPECT_FALSE(p.project.madeByExport(wedding));

    p.editors.show(p.project, std::nullopt);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    editor->exportAs(RecordingFormat::mp4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, test::kPatience));

    EXPECT_EQ(test::readFile(wedding.toStdString()), "the wedding");
    const QString placed = editor->project().lastExport().value_or(QString());
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_NE(placed, wedding);
    // The export lands beside the named file under a numbered name rather than over it.
    EXPECT_EQ(QFileInfo(placed).fileName(), QStringLiteral("wedding 2.mp4"));
    EXPECT_TRUE(p.project.madeByExport(placed));

    // Once the user changes the exported file, it is theirs too.
    test::writeFile(placed.toStdString(), "edited by hand");
    // Changing an exported file's contents makes it no longer count as made by an export.
    EXPECT_FALSE(p.project.madeByExport(placed));
    // A link to a file is never ours either.
    const fs::path link = videos / "link.mp4";
    fs::create_symlink(placed.toStdString(), link);
    EXPECT_FALSE(p.project.madeByExport(QString::fromStdString(link.string())));
}

TEST(RecordingEditorWindow, CancelledExportLeavesNoFileAndNoChange)
{
    Project p;
    p.editors.show(p.project, std::nullopt);
    auto* editor = p.only();
    ASSERT_NE(editor, nullptr);
    test::LogLines log;
    editor->exportAs(RecordingFormat::mp4);
    // Cancelled at once, the export must leave no last export, no title change and no failure log.
    editor->cancelExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, test::kPatience));
    EXPECT_FALSE(editor->project().lastExport());
    EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("Edit Recording — Not saved yet"));
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("export failed")) << line.toStdString();
    EXPECT_TRUE(QDir(RecordingFiles::tempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Quitting ends every editor: an export under way is cancelled and joined, its files go, and
// its completion never reaches the editor that is gone.
TEST(RecordingEditorWindow, ClosingAllEditorsCancelsTheExportAndLeavesNoFile)
{
    // Runs for MP4 and GIF, as each export must clean up its temporary file.
    for (const RecordingFormat format : { RecordingFormat::mp4, RecordingFormat::gif }) {
        SCOPED_TRACE(std::string(rawValue(format)));
        Project p;
        p.editors.show(p.project, std::nullopt);
        QPointer<RecordingEditorWindowController> editor = p.only();
        ASSERT_NE(editor, nullptr);
        test::LogLines log;
        editor->exportAs(format);
        ASSERT_TRUE(editor->isExporting());
        // Under way: its file is being written in the temporary folder.
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !QDir(RecordingFiles::tempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
            test::kPatience));

        // Closing all editors must cancel and wait for the export before returning, so the editor
        // is gone and the temporary folder is empty right away.
        p.editors.closeAll();
        EXPECT_TRUE(editor.isNull());
        EXPECT_TRUE(p.editors.open().empty());
        EXPECT_TRUE(QDir(RecordingFiles::tempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Gives any completion queued before the close time to arrive; none must set a last
        // export, save a file or sound.
        QTest::qWait(50); // a completion posted before the end finds nobody
        EXPECT_FALSE(p.project.lastExport());
        EXPECT_TRUE(QDir(QString::fromStdString((p.dir / "saved").string())).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(p.sounds, 0);
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains("export failed")) << line.toStdString();
    }
}

// The pointer track is read on a worker after the window opens: held up here, the window is
// there and answering before it arrives, and an auto zoom asked for meanwhile is made from its
// clicks once they are known.
TEST(RecordingEditorWindow, ThePointerTrackArrivesAfterTheWindowOpens)
{
    Project p;
    const CursorTrack track = oneClick();
    RecordingProject::Info info;
    info.fps = 30;
    ASSERT_EQ(p.project.save(info, track, {}), std::nullopt);

    // A one-thread pool kept busy by a blocked task; used for thumbnails, it also holds up the
    // pointer track, as the hasCursor checks show.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::promise<void> gate;
    // Whatever fails below, the worker is let go before the pool waits for it.
    struct Open {
        std::promise<void>& gate;
        bool opened = false;
        void now()
        {
            // The exchange allows set_value only once, as a promise cannot be set twice.
            if (!std::exchange(opened, true))
                gate.set_value();
        }
        ~Open() { now(); }
    } open { gate };
    // The future is shared because the pool needs a copyable task and a plain future cannot be
    // copied.
    pool.start([held = gate.get_future().share()] { held.wait(); });
    RecordingEditors::Backend backend = p.backend();
    backend.thumbnails = &pool;
    RecordingEditors editors(backend);
    editors.show(p.project, std::nullopt);
    ASSERT_EQ(editors.open().size(), 1u);
    RecordingEditorWindowController* editor = editors.open().front();
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_FALSE(editor->hasCursor());
    bool answered = false;
    // A zero-delay timer that runs shows the event loop still answers while the track is held up.
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, test::kPatience));
    EXPECT_FALSE(editor->hasCursor());

    RecordingStyle style = editor->edits().style;
    style.autoZoom = true;
    editor->styleChanged(style);
    // Auto zoom asked for before the clicks are known gives no zooms yet; they are made once the
    // track arrives.
    EXPECT_TRUE(editor->edits().zooms.empty()) << "no clicks are known yet";

    open.now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasCursor(); }, test::kPatience));
    EXPECT_EQ(editor->cursor().track, track);
    EXPECT_FALSE(editor->cursor().tooLarge);
    EXPECT_FALSE(editor->edits().zooms.empty());
    const auto stored = RecordingEdits::decode(test::readFile(p.project.file("edits.json").toStdString()));
    ASSERT_TRUE(stored);
    // The zooms made on arrival are also saved to edits.json.
    EXPECT_EQ(stored.value().zooms, editor->edits().zooms);
    editor->window()->close();
}

TEST(RecordingEditorWindow, AHugePointerTrackOpensTheRecordingWithoutIt)
{
    Project p;
    CursorTrack track;
    track.samples = { { 0, 100, 100 } };
    RecordingProject::Info info;
    info.fps = 30;
    ASSERT_EQ(p.project.save(info, track, {}), std::nullopt);
    // Planted: larger than any real track.
    {
        QFile file(p.project.file("cursor.json"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Grows cursor.json to one byte past the limit, so only its size, not its contents, can
        // turn it away.
        ASSERT_TRUE(file.resize(RecordingProject::kMaxCursorBytes + 1));
    }
    // A placeholder toast first, so the message check passes only if the editor showed its own.
    Toast::show("(no toast)");
    p.editors.show(p.project, std::nullopt);
    RecordingEditorWindowController* editor = p.only();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasCursor(); }, test::kPatience));
    EXPECT_TRUE(editor->cursor().tooLarge);
    // Too large a track is dropped: the editor holds an empty one and flags it rather than failing
    // to open.
    EXPECT_EQ(editor->cursor().track, CursorTrack {});
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), "Opened without the pointer: its track is too large");
    EXPECT_TRUE(Toast::panel()->isError());
    // The recording itself plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->preview()->frame().isNull(); }, test::kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
