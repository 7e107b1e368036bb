/*
 * Drives editor windows through EditorWindowController with an EditorServices whose callbacks only
 * record what reaches them, then checks those records, the widgets and the settings. Each test
 * opens editors with openEditor, changes them through edit or the controller's own entry points,
 * and reads back copies, writes, toasts, saves and projects. The delayed history write-back is
 * checked in two ways: by waiting past kSyncDelayMs, or by forcing it with syncClipboard, flushAll
 * or closing the window. Settings live in a file in a fresh temporary folder for each test, and
 * TearDown closes every editor so that open() starts empty for the next test.
 */
#include "ZorvApp/editor/EditorWindowController.h"

#include "RenderProbes.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/SaveChooser.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/editor/EditorMenuBar.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/ZoomView.h"
#include "ZorvApp/kit/IconButton.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Editors opened with services that record what reaches them.
class EditorWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Points the settings at a file in this test's own folder before registering defaults, so
        // settings changed by one test are never seen by another.
        Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        // Every service lambda captures this, so the fixture must outlive each editor that uses
        // services; TearDown closing all editors keeps that rule.
        services.copyToClipboard = [this](const Capture& capture) { copies.push_back(capture); };
        // Counts every attempt, then fails with saveFailure while saveWorks is false; otherwise
        // answers with a fixed path.
        services.save = [this](const Capture&) -> Expected<QString, QString> {
            ++saves;
            if (!saveWorks)
                return Unexpected(saveFailure);
            return QString("/saved.png");
        };
        // Records the entry's id and state, and returns historyWorks as the outcome, so a test can
        // make the write-back fail.
        services.updateHistory = [this](const std::string& id, const EditorState& state) {
            writes.push_back({ id, state });
            return historyWorks;
        };
        // Error toasts get an "error: " prefix, so expectations can tell them from plain ones
        // within one list of strings.
        services.toast = [this](const QString& message, bool isError) {
            toasts.push_back((isError ? "error: " : "") + message.toStdString());
        };
        services.saveProject = [this](const std::string& id, QWidget*) { projects.push_back(id); };
        // The getter and setter share settingsLook, so a committed look is visible to the test and
        // is where the next editor opened starts.
        services.lastPresentation = [this] { return settingsLook; };
        services.setLastPresentation = [this](const Presentation& look) { settingsLook = look; };
    }

    void TearDown() override { closeAll(); }

    // Closes the front editor until none remain; the loop ends only because each close takes its
    // editor off open() before the next pass.
    static void closeAll()
    {
        while (!EditorWindowController::open().empty())
            EditorWindowController::open().front()->window()->close();
        // Processing deferred deletes afterwards lets Qt destroy the closed windows' objects
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows a capture of a plain image of the given size at scale 2 and returns the last open
    // editor; when the entry already has a window, show brings that one forward and no window is
    // added.
    EditorWindowController* openEditor(std::optional<std::string> id = "A", EditorState state = {},
        bool presenting = false, QSize size = QSize(400, 300))
    {
        EditorWindowController::show(
            services, Capture { test::plainImage(size.width(), size.height()), 2, id }, state, presenting);
        return EditorWindowController::open().back();
    }

    static Annotation box(double x = 20)
    {
        // A red rectangle from (x, 20) to (x + 60, 80) with width 6 and a fresh id on each call,
        // so repeated marks never share an id.
        return Annotation::make(Uuid::generate(), AnnotationKind::rectangle, { x, 20 }, Point { x + 60, 80 },
            RGBA { 1, 0, 0, 1 }, 6, 0, "", 0);
    }

    // One committed edit, as the canvas reports it.
    static void edit(EditorWindowController* editor, double x = 20)
    {
        // Adding to the document alone reports nothing; changed() is what the controller hears as
        // a committed edit, and it starts the write-back these tests watch.
        editor->canvas()->document().add(box(x));
        editor->canvas()->changed();
    }

    static Presentation look(double padding)
    {
        // Only the padding is set, so tests tell looks apart by their padding alone.
        Presentation p;
        p.padding = padding;
        return p;
    }

    // One call of updateHistory, kept in call order in writes.
    struct Write {
        std::string id;
        EditorState state;
    };
    test::TempDir settingsFolder;
    // What the editors this test opens use.
    EditorServices services;
    // Every capture handed to copyToClipboard, in order.
    std::vector<Capture> copies;
    std::vector<Write> writes;
    std::vector<std::string> toasts;
    // The history ids that saveProject was called with.
    std::vector<std::string> projects;
    // Counts save attempts, failed ones included.
    int saves = 0;
    // While false, save fails and gives saveFailure as its reason.
    bool saveWorks = true;
    QString saveFailure; // why a save that doesn't work fails
    bool historyWorks = true;
    // The settings' last look at the start; a newly presented editor is expected to start from
    // look(48) unless its entry carries its own look.
    Presentation settingsLook = look(48);
};

TEST_F(EditorWindowTest, OneWindowPerHistoryEntry)
{
    EditorWindowController* first = openEditor("A");
    // A second show for "A" adds no window, so openEditor's back() is the first editor again.
    openEditor("A");
    EXPECT_EQ(EditorWindowController::open().size(), 1U) << "the same entry brings the first forward";
    EXPECT_FALSE(first->isPresenting());

    // Showing "A" with presenting set turns Present mode on in the existing editor, and a later
    // plain show does not turn it off.
    EditorWindowController::show(services, Capture { test::plainImage(40, 40), 1, "A" }, EditorState {}, true);
    ASSERT_EQ(EditorWindowController::open().size(), 1U);
    EXPECT_TRUE(first->isPresenting()) << "Beautify switches the open editor to Present mode";
    EditorWindowController::show(services, Capture { test::plainImage(40, 40), 1, "A" }, EditorState {}, false);
    EXPECT_TRUE(first->isPresenting()) << "a plain reopening leaves Present mode on";

    // A capture with no history id can match no open window, so each one gets its own window: 1 +
    // 2 = 3 editors.
    openEditor(std::nullopt);
    openEditor(std::nullopt);
    EXPECT_EQ(EditorWindowController::open().size(), 3U) << "captures outside the history get a window each";

    // Closing and then processing deferred deletes drops the editor both from open() and from the
    // lookup by history id.
    first->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EditorWindowController::open().size(), 2U);
    EXPECT_EQ(EditorWindowController::forHistoryID("A"), nullptr);
}

// Nothing is shared between editors but what each was handed: one opened with other services
// reaches those, from its first retain to its last release, and the first keeps its own.
TEST_F(EditorWindowTest, EachEditorUsesTheServicesItWasOpenedWith)
{
    std::vector<std::string> otherCopies;
    std::vector<std::string> otherWrites;
    std::vector<std::string> otherEntries;
    // Holds only the services this test records; it has no save, toast or presentation services.
    EditorServices other;
    other.copyToClipboard = [&](const Capture& capture) { otherCopies.push_back(capture.historyID.value_or("")); };
    other.updateHistory = [&](const std::string& id, const EditorState&) {
        otherWrites.push_back(id);
        return true;
    };
    other.retainEntry = [&](const std::string& id) { otherEntries.push_back("retain " + id); };
    other.releaseEntry = [&](const std::string& id) { otherEntries.push_back("release " + id); };
    other.proposedName = [] { return QString("Other 2026"); };

    EditorWindowController* first = openEditor("A");
    // Opening "B" with other retains its entry through other.retainEntry, and the window title
    // comes from other.proposedName.
    EditorWindowController::show(other, Capture { test::plainImage(40, 40), 1, "B" }, EditorState {}, false);
    EditorWindowController* second = EditorWindowController::open().back();
    ASSERT_NE(first, second);
    EXPECT_EQ(otherEntries, std::vector<std::string> { "retain B" });
    EXPECT_EQ(second->window()->windowTitle(), "Other 2026");
    EXPECT_EQ(first->window()->windowTitle(), "Zorvik") << "no name service was handed to the first";

    // Each editor copies through the services it was opened with, so the fixture's copies stay
    // empty until the first editor copies.
    second->copyImage();
    EXPECT_EQ(otherCopies, std::vector<std::string> { "B" });
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(toasts.empty()) << "the second has no toast of the test's";
    first->copyImage();
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0].historyID, std::optional<std::string>("A"));

    // Reopening the first entry with the other services brings it forward with its own.
    EditorWindowController::show(other, Capture { test::plainImage(40, 40), 1, "A" }, EditorState {}, false);
    ASSERT_EQ(EditorWindowController::open().size(), 2U);
    // Both edits are flushed together: the first's write lands in the fixture's writes and the
    // second's in otherWrites.
    edit(first);
    edit(second);
    EditorWindowController::flushAll();
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].id, "A");
    EXPECT_EQ(otherWrites, std::vector<std::string> { "B" });

    // Closing the second editor releases "B" through other; nothing is released for "A", which
    // stays open.
    second->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(otherEntries, (std::vector<std::string> { "retain B", "release B" }));
}

TEST_F(EditorWindowTest, QuickEditsMakeOneWriteAfterTheLast)
{
    EditorWindowController* editor = openEditor();
    // A busy machine may stall longer than the delay between two edits, or before the test looks,
    // and then rightly writes in between: the checks of quiet hold where it didn't. Coarse timers
    // may fire up to a twentieth early.
    constexpr qint64 kSurelyWithin = EditorWindowController::kSyncDelayMs * 9 / 10;
    // Times each gap between the starts of two edits; longestGap keeps the largest of the nine
    // gaps.
    QElapsedTimer sinceEdit;
    qint64 longestGap = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            longestGap = std::max(longestGap, sinceEdit.elapsed());
        // Started first, so that what it measures is never less than the delay's own wait.
        sinceEdit.start();
        edit(editor, 10 + i);
        // 20 ms between edits keeps them well inside one delay, so in a quick run every edit
        // restarts the same wait.
        QTest::qWait(20);
    }
    // Quiet is checked only when every gap, and the time since the last edit, stayed under the
    // bound; otherwise a write in between is allowed.
    const bool quick = longestGap < kSurelyWithin;
    bool unwritten = writes.empty();
    const bool pending = editor->syncPending();
    if (quick && sinceEdit.elapsed() < kSurelyWithin) {
        EXPECT_TRUE(unwritten);
        EXPECT_TRUE(pending);
    }
    // Half a delay after the last edit, the restarted wait can't have run out yet.
    QTest::qWait(EditorWindowController::kSyncDelayMs / 2);
    unwritten = writes.empty();
    if (quick && sinceEdit.elapsed() < kSurelyWithin) {
        EXPECT_TRUE(unwritten) << "each edit restarts the delay";
    }
    // Waits for the write that carries all ten marks, however many writes came before it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !writes.empty() && writes.back().state.annotations.size() == 10U; }, test::kPatience));
    // The extra 100 ms gives a stray second write time to show up before the counts are checked.
    QTest::qWait(100);
    if (quick) {
        EXPECT_EQ(writes.size(), 1U);
        EXPECT_EQ(copies.size(), 1U) << "copyToClipboard is on by default";
    }
    EXPECT_EQ(writes.back().id, "A");
    // The entry gets the autoEdge background when nothing chose another one.
    EXPECT_EQ(writes.back().state.background, CanvasBackground::autoEdge);
    ASSERT_FALSE(copies.empty()) << "copyToClipboard is on by default";
    EXPECT_EQ(copies.back().historyID, std::optional<std::string>("A"));
    // Once the write has gone through, no edit is left waiting.
    EXPECT_FALSE(editor->isDirty());
}

TEST_F(EditorWindowTest, ClosingWritesAtOnceAndCancelsTheDelay)
{
    EditorWindowController* editor = openEditor();
    edit(editor);
    // Waits briefly so that the edit is still waiting in the delay when the window closes.
    QTest::qWait(100);
    editor->window()->close();
    // The close writes at once, before any deferred deletion or further turn of the event loop.
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].state.annotations.size(), 1U);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Waiting past a full delay after the window has gone shows that the cancelled timer never
    // makes a second write.
    QTest::qWait(EditorWindowController::kSyncDelayMs + 100);
    EXPECT_EQ(writes.size(), 1U);
    EXPECT_TRUE(EditorWindowController::open().empty());
}

TEST_F(EditorWindowTest, QuittingWritesEveryPendingEdit)
{
    EditorWindowController* first = openEditor("A");
    EditorWindowController* second = openEditor("B");
    edit(first);
    edit(second);
    // flushAll writes each editor's waiting edit without waiting for the delay, making one write
    // per editor.
    EditorWindowController::flushAll();
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_FALSE(first->syncPending());
    EXPECT_FALSE(second->isDirty());
}

TEST_F(EditorWindowTest, CaptureOutsideHistoryCopiesButNeverWritesHistory)
{
    // Copying is on, so the write-back still copies even though there is no entry to write to.
    Settings::setBool(SettingsKey::copyToClipboard, true);
    EditorWindowController* editor = openEditor(std::nullopt);
    edit(editor);
    // syncClipboard runs the write-back now instead of after the delay.
    editor->syncClipboard();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(copies.size(), 1U);
    // With no history id there is no project to save, so the service is never called.
    editor->saveProject();
    EXPECT_TRUE(projects.empty()) << "nothing to save a project from";
}

// The write-back's copy is made (flattened) off the main thread: the editor hands over a job
// that owns copies of the picture and the marks, so it draws the edit it was made for even when
// it runs after later edits and after the window has gone.
TEST_F(EditorWindowTest, TheWriteBackCopyIsFlattenedOffTheWindowFromItsOwnCopies)
{
    std::vector<EditorServices::MakeCapture> jobs;
    // Collects each job without running it, so the test decides when, and on which thread, it
    // runs.
    services.copyInBackground = [&](EditorServices::MakeCapture make) { jobs.push_back(std::move(make)); };
    Settings::setBool(SettingsKey::copyToClipboard, true);
    EditorWindowController* editor = openEditor("A");
    // The first edit, at x = 20, is flushed; the second, at x = 200, comes after the job exists
    // and is followed by the close.
    edit(editor, 20);
    editor->syncClipboard();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_TRUE(copies.empty()) << "nothing is flattened or copied on the main thread";
    edit(editor, 200);
    editor->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(EditorWindowController::open().empty());
    ASSERT_EQ(jobs.size(), 2U) << "closing hands over the last edit too";

    std::optional<Capture> made;
    // Runs the first job on a thread of its own after its editor is destroyed, so its picture can
    // only come from the job's own copies.
    std::thread worker([&] { made = jobs[0](); });
    worker.join();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->historyID, std::optional<std::string>("A"));
    EXPECT_EQ(made->image.size(), QSize(400, 300));
    // (20, 50) lies inside the first rectangle (x 20 to 80, y 20 to 80); (200, 50) lies only
    // inside the later one, so here it still shows the image's plain grey.
    EXPECT_TRUE(test::colourNear(made->image, 20, 50, Qt::red)) << "the edit it was made for";
    EXPECT_TRUE(test::colourNear(made->image, 200, 50, QColor(100, 100, 100))) << "not the later one";

    // The job handed over by the close carries the second edit, so (200, 50) is red in its
    // picture.
    std::thread last([&] { made = jobs[1](); });
    last.join();
    ASSERT_TRUE(made);
    EXPECT_TRUE(test::colourNear(made->image, 200, 50, Qt::red));
}

TEST_F(EditorWindowTest, FailedWriteBackIsToldOnceAndKeepsTheEdits)
{
    // updateHistory now returns false, so every write-back attempt is made and counted but fails.
    historyWorks = false;
    EditorWindowController* editor = openEditor();
    edit(editor, 10);
    editor->syncClipboard();
    edit(editor, 30);
    editor->syncClipboard();
    // Two failed writes give a single toast: the error is told once while the edits stay
    // unwritten.
    EXPECT_EQ(writes.size(), 2U);
    EXPECT_EQ(toasts, std::vector<std::string> { "error: Couldn't save your edits to the history" });
    EXPECT_TRUE(editor->isDirty()) << "the edits still wait to be written";
    EXPECT_EQ(editor->canvas()->document().items().size(), 2U);

    // The close retries with both marks and succeeds, so no second toast follows.
    historyWorks = true;
    editor->window()->close();
    ASSERT_EQ(writes.size(), 3U) << "closing tries once more";
    EXPECT_EQ(writes.back().state.annotations.size(), 2U);
    EXPECT_EQ(toasts.size(), 1U);
}

TEST_F(EditorWindowTest, EscCopiesSavesAndClosesAsTheSettingsSay)
{
    // Each row gives the Esc settings and whether the save service works, with the copies, saves
    // and toasts expected after Esc.
    struct Row {
        const char* name;
        bool copies;
        bool saves;
        bool saveWorks;
        std::size_t expectedCopies;
        int expectedSaves;
        std::vector<std::string> expectedToasts;
    };
    // In the last row the save fails with an empty reason, so the toast carries no reason part,
    // and the window closes anyway.
    const std::vector<Row> rows {
        { "defaults_copy_only", true, false, true, 1, 0, {} },
        { "neither", false, false, true, 0, 0, {} },
        { "copy_and_save", true, true, true, 1, 1, {} },
        { "failed_save_still_closes", false, true, false, 0, 1, { "error: Couldn't save the image" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Records are cleared for each row; the previous row's editor was closed by Esc, so
        // openEditor makes a new one.
        copies.clear();
        toasts.clear();
        writes.clear();
        saves = 0;
        saveWorks = row.saveWorks;
        Settings::setBool(SettingsKey::escCopies, row.copies);
        Settings::setBool(SettingsKey::escSaves, row.saves);
        // With copying on write-back turned off, Esc is the only source of copies, so
        // expectedCopies counts only what Esc copied.
        Settings::setBool(SettingsKey::copyToClipboard, false);
        EditorWindowController* editor = openEditor();
        edit(editor);
        editor->canvas()->setFocus();
        // Esc reaches the editor only while the canvas has focus; the window closes, and the
        // deferred deletes then clear open().
        QTest::keyClick(editor->canvas(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(EditorWindowController::open().empty());
        EXPECT_EQ(copies.size(), row.expectedCopies);
        EXPECT_EQ(saves, row.expectedSaves);
        EXPECT_EQ(toasts, row.expectedToasts);
        EXPECT_EQ(writes.size(), 1U) << "the close flushes the edit";
    }
}

TEST_F(EditorWindowTest, PresentModeSwitchesAndBackKeepingMarks)
{
    EditorWindowController* editor = openEditor();
    edit(editor);
    // The crop tool is chosen first, to show that entering Present ends the crop.
    editor->canvas()->setTool(Tool::crop);
    const std::vector<Annotation> marks = editor->canvas()->document().items();

    // Present hides the tool rail, the zoom view and the colour status, shows the preview, selects
    // segment 1 and starts from the settings' look.
    editor->setPresenting(true);
    EXPECT_TRUE(editor->isPresenting());
    EXPECT_EQ(*editor->canvas()->presentation(), look(48)) << "the settings' last look";
    EXPECT_TRUE(editor->rail()->isHidden());
    EXPECT_TRUE(editor->zoomView()->isHidden());
    EXPECT_TRUE(editor->colorStatus()->isHidden());
    EXPECT_FALSE(editor->previewWidget()->isHidden());
    EXPECT_EQ(editor->modeControl()->selectedSegment(), 1);
    EXPECT_TRUE(editor->sidebar()->isHidden()) << "no Present inspector: the picture takes the room";
    EXPECT_EQ(editor->noteStatus()->text(), "Clean capture. Markup is hidden.");
    EXPECT_TRUE(editor->sizeStatus()->text().startsWith("Output "));
    // validate() refreshes the menu items' checked and enabled states before they are read.
    editor->menuBar()->validate();
    EXPECT_TRUE(editor->menuBar()->item("Present")->isChecked());
    EXPECT_FALSE(editor->menuBar()->item("Rectangle")->isEnabled());
    EXPECT_FALSE(editor->menuBar()->item("Reset to Original Size")->isEnabled());

    // Leaving Present keeps the marks, returns to the select tool and puts the edit inspector back
    // in the sidebar.
    editor->setPresenting(false);
    EXPECT_FALSE(editor->isPresenting());
    EXPECT_EQ(editor->canvas()->document().items(), marks);
    EXPECT_EQ(editor->canvas()->tool(), Tool::select) << "entering Present ended the crop";
    EXPECT_FALSE(editor->rail()->isHidden());
    EXPECT_FALSE(editor->zoomView()->isHidden());
    EXPECT_TRUE(editor->previewWidget()->isHidden());
    EXPECT_TRUE(editor->noteStatus()->text().isEmpty());
    EXPECT_EQ(editor->sidebar()->content(), editor->editInspector());
    EXPECT_FALSE(editor->sidebar()->isHidden());
    EXPECT_EQ(editor->modeControl()->selectedSegment(), 0);

    // Forcing the write-back shows that the entry records the mode it was left in: editing, so no
    // presentation.
    editor->syncClipboard();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().state.annotations, marks);
    EXPECT_FALSE(writes.back().state.presentation) << "the entry learns the mode it was left in";
}

TEST_F(EditorWindowTest, HoveredLookIsShownButNeverWritten)
{
    // Opened presenting, which leaves a write-back pending; syncClipboard settles it so the counts
    // below start from a quiet editor.
    EditorWindowController* editor = openEditor("A", EditorState {}, true);
    editor->syncClipboard();
    const std::size_t written = writes.size();
    const std::size_t copied = copies.size();

    // A preview and its withdrawal change only what is shown: after a full delay nothing is
    // written or copied, nothing is pending, and the canvas is back to look(48).
    editor->previewPresentation(look(10));
    editor->previewPresentation(std::nullopt);
    QTest::qWait(EditorWindowController::kSyncDelayMs + 100);
    EXPECT_EQ(writes.size(), written);
    EXPECT_EQ(copies.size(), copied);
    EXPECT_FALSE(editor->syncPending());
    EXPECT_EQ(*editor->canvas()->presentation(), look(48));

    // A committed look goes to the settings, becomes the editor's last look and starts the delayed
    // write-back.
    editor->presentationChanged(look(12));
    EXPECT_EQ(settingsLook, look(12)) << "a committed look is the next editor's start";
    EXPECT_EQ(editor->lastPresentation(), look(12));
    EXPECT_TRUE(editor->syncPending()) << "only the committed look starts the write-back";
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() > written; }, test::kPatience));
    EXPECT_EQ(writes.back().state.presentation, look(12));
}

TEST_F(EditorWindowTest, PresentSidebarComesFromTheFactoryAndReportsThroughIt)
{
    std::function<void(const Presentation&)> change;
    std::function<void(const std::optional<Presentation>&)> preview;
    std::optional<Presentation> started;
    // Keeps the start look and both callbacks the editor hands over, so the test can act as the
    // inspector.
    services.makePresentSidebar = [&](const Presentation& start, auto onChange, auto onPreview) {
        started = start;
        change = std::move(onChange);
        preview = std::move(onPreview);
        // The editor shows the returned widget as its Present sidebar.
        return PresentSidebar { new QLabel("Present inspector"), {} };
    };
    // Opened presenting, so the factory is called while the window is built.
    EditorWindowController* editor = openEditor("A", EditorState {}, true);
    ASSERT_TRUE(change && preview);
    EXPECT_EQ(started, look(48));
    EXPECT_EQ(editor->sidebar()->content(), editor->presentSidebarWidget());
    EXPECT_FALSE(editor->sidebar()->isHidden());
    editor->syncClipboard();
    const std::size_t written = writes.size();

    // A preview through the callback writes nothing, even after the delay; a change is written
    // with its look.
    preview(look(3));
    QTest::qWait(EditorWindowController::kSyncDelayMs + 100);
    EXPECT_EQ(writes.size(), written) << "a preview is never written";
    change(look(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() > written; }, test::kPatience));
    EXPECT_EQ(writes.back().state.presentation, look(7));

    editor->setPresenting(false);
    EXPECT_EQ(editor->sidebar()->content(), editor->editInspector());
    editor->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the editor is destroyed, calling the kept callbacks must not reach the services, so
    // settingsLook stays at look(7).
    change(look(9));
    preview(std::nullopt);
    EXPECT_EQ(settingsLook, look(7)) << "callbacks outliving their editor do nothing";
}

// The Present inspector is half of a window's building, done on the main thread in one go: an
// editor opened to edit makes it only when first presented, and once.
TEST_F(EditorWindowTest, ThePresentSidebarIsMadeWhenFirstPresentedAndOnlyOnce)
{
    int made = 0;
    std::optional<Presentation> started;
    services.makePresentSidebar = [&](const Presentation& start, auto, auto) {
        ++made;
        started = start;
        return PresentSidebar { new QLabel("Present inspector"), {} };
    };
    // Opened to edit, so the factory isn't called at first.
    EditorWindowController* editor = openEditor("A");
    EXPECT_EQ(made, 0) << "not while only editing";
    EXPECT_EQ(editor->sidebar()->content(), editor->editInspector());

    // The first switch to Present makes the sidebar from the settings' look; later switches reuse
    // that same widget.
    editor->setPresenting(true);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(started, look(48)) << "starting from the last look, as one made with the window would";
    EXPECT_EQ(editor->sidebar()->content(), editor->presentSidebarWidget());
    EXPECT_FALSE(editor->sidebar()->isHidden());
    editor->setPresenting(false);
    editor->setPresenting(true);
    EXPECT_EQ(made, 1) << "kept for the window's life";
    EXPECT_EQ(editor->sidebar()->content(), editor->presentSidebarWidget());
}

// What the first window of a process builds only once (its symbols, its fonts' engines) is made
// ahead while a file is read, on later turns of the event loop and never in the call, so that
// the call holds the loop no longer than the window's building would.
TEST_F(EditorWindowTest, TheFirstWindowIsPreparedOnLaterTurnsAndOnce)
{
    // Once a process: in a fresh process of its own, whichever tests ran in this one before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child that EXPECT_EXIT starts; each failure prints its reason to stderr and
    // exits with code 1, and std::_Exit ends the child without running destructors or exit
    // handlers.
    const auto prepareInAFreshProcess = [this] {
        const auto fail = [](const char* why) {
            std::fputs(why, stderr);
            std::_Exit(1);
        };
        int done = 0;
        // The callback must not run inside the call, only on a later turn of the event loop.
        EditorWindowController::prepareFirstWindow([&] { ++done; });
        if (done != 0)
            fail("prepared within the call");
        if (!QTest::qWaitFor([&] { return done > 0; }, test::kPatience))
            fail("never prepared");
        int again = 0;
        // With everything already prepared, a second call runs its callback before it returns.
        EditorWindowController::prepareFirstWindow([&] { ++again; });
        if (again != 1)
            fail("a later call has nothing left to prepare and answers at once");
        // One more turn of the loop checks that no callback runs a second time.
        QCoreApplication::processEvents();
        if (done != 1 || again != 1)
            fail("prepared more than once");
        // An editor must still open once preparing is done.
        if (!openEditor("A"))
            fail("no editor after preparing");
        std::_Exit(0);
    };
    // Passes only if the child exits with code 0; any stderr text matches the empty pattern.
    EXPECT_EXIT(prepareInAFreshProcess(), testing::ExitedWithCode(0), "");
}

TEST_F(EditorWindowTest, BeautifyWritesTheChosenLookAfterTheDelay)
{
    // Opening presenting leaves a write-back pending; after the delay it writes the settings'
    // look, with padding 48.
    EditorWindowController* editor = openEditor("A", EditorState {}, true);
    EXPECT_TRUE(editor->isPresenting());
    EXPECT_TRUE(editor->syncPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !writes.empty(); }, test::kPatience));
    EXPECT_EQ(writes[0].state.presentation, look(48));

    // An entry whose state carries a look opens presenting, with that look rather than the
    // settings' 48.
    EditorState leftPresenting;
    leftPresenting.presentation = look(5);
    EditorWindowController* other = openEditor("B", leftPresenting);
    EXPECT_TRUE(other->isPresenting());
    EXPECT_EQ(other->lastPresentation(), look(5)) << "the entry's own look, not the settings'";
}

TEST_F(EditorWindowTest, SidebarFollowsTheSettingExceptWhileCropping)
{
    // With the setting hidden, the sidebar shows only while cropping and hides again for another
    // tool; toggling it from the menu shows it and clears the setting.
    EditorSettings::setSidebarHidden(true);
    EditorWindowController* editor = openEditor();
    EXPECT_TRUE(editor->sidebar()->isHidden());
    editor->chooseTool(ToolInfo::rawValue(Tool::crop));
    EXPECT_FALSE(editor->sidebar()->isHidden()) << "the crop controls live there";
    editor->chooseTool(ToolInfo::rawValue(Tool::arrow));
    EXPECT_TRUE(editor->sidebar()->isHidden());
    editor->menuBar()->validate();
    EXPECT_NE(editor->menuBar()->item("Show Sidebar"), nullptr);
    editor->toggleEditorSidebar();
    EXPECT_FALSE(editor->sidebar()->isHidden());
    EXPECT_FALSE(EditorSettings::sidebarHidden());
}

TEST_F(EditorWindowTest, MarkerButtonKeepsTheLastMarker)
{
    EditorWindowController* editor = openEditor();
    // Before any marker is chosen, the last marker is the issue marker.
    EXPECT_EQ(editor->lastMarkerTool(), Tool::markerIssue);
    editor->chooseTool(ToolInfo::rawValue(Tool::markerQuestion));
    EXPECT_EQ(editor->lastMarkerTool(), Tool::markerQuestion);
    EXPECT_TRUE(editor->markerButton()->isOn());
    EXPECT_EQ(editor->markerButton()->symbol(), "questionmark.circle");
    // Choosing a tool that is not a marker keeps the marker button's symbol and last marker and
    // only turns it off; exactly one tool button stays on.
    editor->chooseTool(ToolInfo::rawValue(Tool::rectangle));
    EXPECT_EQ(editor->lastMarkerTool(), Tool::markerQuestion);
    EXPECT_FALSE(editor->markerButton()->isOn());
    EXPECT_EQ(editor->markerButton()->symbol(), "questionmark.circle");
    int on = 0;
    for (IconButton* button : editor->toolButtons())
        on += button->isOn() ? 1 : 0;
    EXPECT_EQ(on, 1);
    // 99 matches no tool, so the tool stays rectangle.
    editor->chooseTool(99);
    EXPECT_EQ(editor->canvas()->tool(), Tool::rectangle) << "a tag that is no tool is ignored";
}

// A desktop without a colour emoji font shows a box for each emoji: the menu names its markers
// and shows their badges, drawn as the canvas draws them, in their own colours.
TEST_F(EditorWindowTest, TheMarkerMenuShowsEachMarkersBadgeWithoutAnEmoji)
{
    EditorWindowController* editor = openEditor();
    // Choosing the like marker makes it the checked item of the menu.
    editor->chooseTool(ToolInfo::rawValue(Tool::markerLike));
    const std::unique_ptr<QMenu> menu = editor->markerMenu();
    struct Row {
        const char* name;
        QString title;
        MarkerType type;
    };
    const Row rows[] = {
        { "issue", "Issue marker (1)", MarkerType::issue },
        { "question", "Question marker (2)", MarkerType::question },
        { "like", "Like marker (3)", MarkerType::like },
        { "idea", "Idea marker (4)", MarkerType::idea },
    };
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    // Badges are read at the style's small icon size, the size at which a menu draws them.
    const int side = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu.get());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        QAction* item = items[static_cast<qsizetype>(i)];
        EXPECT_EQ(item->text(), row.title);
        EXPECT_EQ(item->isChecked(), row.type == MarkerType::like);
        ASSERT_FALSE(item->icon().isNull());
        // Converting to ARGB32 lets the pixels be compared as plain QRgb values.
        const QImage badge = item->icon().pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(badge.isNull());
        EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0) << "a round badge leaves the corners clear";
        // Exact matches of the marker's colour must cover more than a fifth of the pixels: a 16 ×
        // 16 badge needs more than 256 / 5 = 51.
        const QRgb fill = toQColor(color(row.type)).rgba();
        qsizetype filled = 0;
        for (int y = 0; y < badge.height(); ++y)
            for (int x = 0; x < badge.width(); ++x)
                filled += badge.pixel(x, y) == fill ? 1 : 0;
        EXPECT_GT(filled, badge.width() * badge.height() / 5) << "the badge is filled with the marker's colour";
    }
}

TEST_F(EditorWindowTest, InspectorTellsTheToolOrTheSelection)
{
    EditorWindowController* editor = openEditor();
    EditInspector* inspector = editor->editInspector();
    // With nothing selected, the inspector describes the chosen tool, its hint and its shortcut.
    editor->chooseTool(ToolInfo::rawValue(Tool::counter));
    EXPECT_EQ(inspector->titleLabel()->text(), "Numbered badge");
    EXPECT_EQ(inspector->hintLabel()->text(), "Click to place the next number.");
    EXPECT_FALSE(inspector->shortcutBadge()->isHidden());

    edit(editor, 10);
    edit(editor, 100);
    editor->chooseTool(ToolInfo::rawValue(Tool::select));
    // Selecting both marks gives a count as the title, and selecting one gives its kind; both are
    // rectangles, so whichever id begin() yields gives "Rectangle".
    std::unordered_set<Uuid> both;
    for (const Annotation& mark : editor->canvas()->document().items())
        both.insert(mark.id);
    editor->canvas()->setSelectedIDs(both);
    EXPECT_EQ(inspector->titleLabel()->text(), "2 shapes");
    EXPECT_TRUE(inspector->shortcutBadge()->isHidden());
    editor->canvas()->setSelectedIDs({ *both.begin() });
    EXPECT_EQ(inspector->titleLabel()->text(), "Rectangle");

    struct Row {
        double points;
        int position;
    };
    // Each row pairs a stroke width with the segment expected for it: 4.5 gives 0, 8 gives 1 and
    // 10 gives 2.
    for (const Row& row : { Row { 8, 1 }, Row { 4.5, 0 }, Row { 10, 2 } }) {
        SCOPED_TRACE(row.points);
        editor->canvas()->setSelectedIDs({});
        editor->chooseTool(ToolInfo::rawValue(Tool::arrow));
        // onOptionsChange reports the new width, and the inspector's width control then follows
        // it.
        editor->canvas()->setStrokePoints(row.points);
        editor->canvas()->onOptionsChange();
        EXPECT_EQ(inspector->widthControl()->selectedSegment(), row.position);
    }
    editor->chooseTool(ToolInfo::rawValue(Tool::crop));
    EXPECT_EQ(inspector->titleLabel()->text(), "Crop");
    EXPECT_FALSE(inspector->cropSection()->isHidden());

    // Position 2, chosen while cropping, gives 10 points to the arrow chosen next; position 5 is
    // out of range and is ignored.
    editor->widthChosen(2);
    editor->chooseTool(ToolInfo::rawValue(Tool::arrow));
    EXPECT_DOUBLE_EQ(editor->canvas()->activeStrokePoints(), 10);
    editor->widthChosen(5);
    EXPECT_DOUBLE_EQ(editor->canvas()->activeStrokePoints(), 10) << "a stray position changes nothing";
}

TEST_F(EditorWindowTest, StylesSaveWithAFallbackNameAndIgnoreStrayPositions)
{
    // With two presets saved, a name of only whitespace becomes "Style 3", the next number, while
    // other names are trimmed.
    EditorSettings::setStylePresets({ { "One", RGBA { 1, 0, 0, 1 }, 3 }, { "Two", RGBA { 0, 0, 1, 1 }, 6 } });
    EditorWindowController* editor = openEditor();
    editor->saveStyleNamed(" \t ");
    editor->saveStyleNamed("  Review arrows\t");
    std::vector<StylePreset> styles = EditorSettings::stylePresets();
    ASSERT_EQ(styles.size(), 4U);
    EXPECT_EQ(styles[2].name, "Style 3");
    EXPECT_EQ(styles[3].name, "Review arrows");
    // Positions 7 and -1 lie outside the four presets and delete nothing; position 0 deletes
    // "One".
    editor->deleteStyle(7);
    editor->deleteStyle(-1);
    EXPECT_EQ(EditorSettings::stylePresets().size(), 4U);
    editor->deleteStyle(0);
    EXPECT_EQ(EditorSettings::stylePresets().front().name, "Two");
}

TEST_F(EditorWindowTest, TheStyleNameDialogShowsItsWholeTitleAndAFullField)
{
    EditorWindowController* editor = openEditor();
    const std::size_t before = EditorSettings::stylePresets().size();
    // Clicking the save-style button shows the name dialog, which is caught and checked for
    // fitting its title; it ends without saving a name.
    test::expectFitsItsTitle(
        test::shownDialog([editor] { editor->editInspector()->saveStyleButton()->click(); }), true);
    EXPECT_EQ(EditorSettings::stylePresets().size(), before) << "cancelled";
}

TEST_F(EditorWindowTest, CropShapeFitsTheRectangleInsideItself)
{
    EditorWindowController* editor = openEditor("A", EditorState {}, false, QSize(1200, 1200));
    editor->chooseTool(ToolInfo::rawValue(Tool::crop));
    editor->canvas()->setCropRect(Rect { 100, 100, 1000, 1000 });
    // Shape 0 is free: the rectangle is kept and no aspect is set.
    editor->cropAspectChanged(0);
    EXPECT_EQ(*editor->canvas()->cropRect(), (Rect { 100, 100, 1000, 1000 })) << "free leaves it";
    EXPECT_FALSE(editor->canvas()->cropAspect());
    // Shape 5 is 16:9. Fitting it inside 1000 × 1000 keeps the width, gives a height of 1000 × 9 /
    // 16 = 562.5 and centres it, moving y down by (1000 − 562.5) / 2 = 218.75.
    editor->cropAspectChanged(5);
    const Rect r = *editor->canvas()->cropRect();
    EXPECT_DOUBLE_EQ(r.width, 1000);
    EXPECT_DOUBLE_EQ(r.height, 562.5);
    EXPECT_DOUBLE_EQ(r.y, 100 + 218.75);
    // Shape 9 is unknown, so the 16:9 aspect stays.
    editor->cropAspectChanged(9);
    EXPECT_DOUBLE_EQ(*editor->canvas()->cropAspect(), 16.0 / 9.0) << "an unknown shape changes nothing";
}

TEST_F(EditorWindowTest, StatusBarTellsSizeZoomAndHoverColour)
{
    // The capture is 400 × 300 pixels taken at scale 2: the status bar tells its pixels.
    EditorWindowController* editor = openEditor("A", EditorState {}, false, QSize(400, 300));
    EXPECT_EQ(editor->sizeStatus()->text(), "400 \u00D7 300 px");
    EXPECT_TRUE(editor->zoomStatus()->text().endsWith('%'));
    EXPECT_EQ(editor->colorLabel()->text(), "Hover for a color \u00B7 Tab to copy");
    // The half alpha is left out of the hex shown: only red, green and blue appear.
    editor->canvas()->onHoverColor(RGBA { 1, 0, 0, 0.5 });
    EXPECT_EQ(editor->colorLabel()->text(), "#FF0000 \u00B7 Tab to copy");
}

TEST_F(EditorWindowTest, SaveAsProposesTheTemplatedNameAndKeepsFilesNobodyAgreedToReplace)
{
    test::TempDir folder;
    const QString root = QString::fromStdString(folder.path().string());
    // The encoder answers with fixed bytes and a suffix, from which the proposed name and the file
    // filter are built.
    services.encodeForExport = [](const Capture&) {
        return std::optional<EditorServices::Encoded>({ QByteArray("JPEG bytes"), "jpg" });
    };
    services.proposedName = [] { return QString("Screenshot 2026"); };
    QString proposed;
    QString filter;
    QString answer;
    // Records what the panel was offered and answers whatever answer holds; an empty string is
    // returned as a value, not as std::nullopt.
    services.dialogs.saveFile
        = [&](QWidget*, const QString&, const QString& name, const QString& types, const QString&) {
              proposed = name;
              filter = types;
              return std::optional<QString>(answer);
          };
    EditorWindowController* editor = openEditor();

    answer = root + "/chosen.jpg";
    // The bytes land at the chosen path, and the toast names the folder rather than the file.
    editor->saveImageAs();
    EXPECT_EQ(proposed, "Screenshot 2026.jpg");
    EXPECT_EQ(filter, "JPG image (*.jpg)");
    QFile written(answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "JPEG bytes");
    // Saved where the user chose, and said so.
    EXPECT_EQ(toasts, std::vector<std::string> { "Saved to " + root.toStdString() });
    toasts.clear();

    // A name the panel gave without the suffix was never agreed to replace the file it completes to.
    QFile kept(root + "/kept.jpg");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("mine");
    kept.close();
    // The panel answers "kept" without a suffix; it completes to kept.jpg, which already holds
    // "mine", so the save is refused with an error naming the completed file.
    answer = root + "/kept";
    editor->saveImageAs();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    EXPECT_EQ(toasts, std::vector<std::string> { "error: Couldn't save kept.jpg" });

    // An empty answer is taken as cancelled: no file is written and no toast is shown.
    answer.clear();
    toasts.clear();
    editor->saveImageAs();
    EXPECT_TRUE(toasts.empty()) << "cancelling does nothing";
}

// The padding items name the pixels they add, and the status bar then agrees with them.
TEST_F(EditorWindowTest, PaddingItemsNameThePixelsTheyAdd)
{
    EditorWindowController* editor = openEditor("A", EditorState {}, false, QSize(400, 300));
    // The capture is at scale 2, so the items name pixels: 24 points read as 48 px, and no item
    // names 24 px.
    QAction* padding = editor->menuBar()->item(QStringLiteral("24 px on all sides"));
    ASSERT_EQ(padding, nullptr) << "at scale 2, 24 points are 48 pixels";
    padding = editor->menuBar()->item(QStringLiteral("48 px on all sides"));
    ASSERT_NE(padding, nullptr);
    // 48 px on each side grows 400 × 300 to 400 + 2 × 48 = 496 by 300 + 2 × 48 = 396.
    padding->trigger();
    EXPECT_EQ(editor->sizeStatus()->text(), "496 \u00D7 396 px");

    QStringList inspectorItems;
    // The inspector's padding menu offers the same pixel names, from 48 to 192 px.
    for (QAction* entry : editor->editInspector()->paddingButton()->menu()->actions())
        inspectorItems << entry->text();
    EXPECT_EQ(inspectorItems, QStringList({ "48 px on all sides", "96 px on all sides", "192 px on all sides" }));
}

// A menu borrows the keyboard while it is open; the text being typed stays open under it, so
// the Edit menu's Cut, Copy and Paste act on the text and not on the image.
TEST_F(EditorWindowTest, OpeningTheEditMenuKeepsTheTextBeingTyped)
{
    EditorWindowController* editor = openEditor();
    // Menus and key focus need an active window, so the test waits for one before clicking.
    QApplication::setActiveWindow(editor->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window(), test::kPatience));
    CanvasView* canvas = editor->canvas();
    canvas->setTool(Tool::text);
    // A click with the text tool at image point (100, 100) opens the text field; the QPointer
    // turns null if the field is deleted, and the checks after each use of the menu catch that.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->viewPoint({ 100, 100 }).toPoint());
    const QPointer<QLineEdit> field = canvas->textField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, "hello world");
    // Selects "world", characters 6 to 10, and fills the clipboard with other text so that a copy
    // is seen to replace it.
    field->setSelection(6, 5);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    EditorMenuBar* bar = editor->menuBar();
    // Finds the Edit menu's title among the menu bar's top-level actions by its text.
    QAction* editTitle = nullptr;
    for (QAction* top : bar->actions())
        if (top->text() == QStringLiteral("Edit"))
            editTitle = top;
    ASSERT_NE(editTitle, nullptr);
    QMenu* editMenu = editTitle->menu();
    // Clicks the Edit menu's title, waits for it to pop up, then clicks `title` in it.
    const auto chooseFromEdit = [&](const char* title) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(editTitle).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return editMenu->isVisible(); }, test::kPatience));
        EXPECT_EQ(QApplication::activePopupWidget(), editMenu);
        EXPECT_EQ(canvas->textField(), field.data()) << "the entry is still open under the menu";
        QAction* chosen = bar->item(QString::fromUtf8(title));
        EXPECT_TRUE(chosen->isEnabled()) << title;
        QTest::mouseClick(editMenu, Qt::LeftButton, {}, editMenu->actionGeometry(chosen).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editMenu->isVisible(); }, test::kPatience));
    };

    chooseFromEdit("Copy");
    // Copy took the selected text, and the image copy service wasn't called.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world")) << "the selected text, not the image";
    EXPECT_TRUE(copies.empty());
    ASSERT_TRUE(field && canvas->textField() == field);
    // Cut leaves "hello "; Paste then inserts the clipboard's "there" at the cursor.
    chooseFromEdit("Cut");
    ASSERT_TRUE(field && canvas->textField() == field);
    EXPECT_EQ(field->text(), QStringLiteral("hello "));
    QApplication::clipboard()->setText(QStringLiteral("there"));
    chooseFromEdit("Paste");
    ASSERT_TRUE(field && canvas->textField() == field);
    EXPECT_EQ(field->text(), QStringLiteral("hello there"));
    EXPECT_TRUE(editor->canvas()->document().items().empty()) << "no mark while typing goes on";

    // Return commits the text as the only mark and closes the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(editor->canvas()->document().items().size(), 1U);
    EXPECT_EQ(editor->canvas()->document().items()[0].text, "hello there");
}

// F1 and the help button open the help, F11 toggles full screen and F9 the sidebar, and
// Ctrl+Y never opens the History window.
TEST_F(EditorWindowTest, LinuxKeysAndTheTooltipsThatNameThem)
{
    std::vector<std::string> shell;
    // The help topic, the app's help and the History window are recorded in one list, in call
    // order.
    services.showHelp = [&](const QString& topic) { shell.push_back("help " + topic.toStdString()); };
    services.application.showHelp = [&] { shell.push_back("help"); };
    services.application.showHistory = [&] { shell.push_back("history"); };
    EditorWindowController* editor = openEditor();
    QApplication::setActiveWindow(editor->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window(), test::kPatience));
    CanvasView* canvas = editor->canvas();
    canvas->setFocus();

    edit(editor);
    // Ctrl+Z undoes the edit and Ctrl+Y brings it back, leaving one mark without opening History.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->canvas()->document().items().size(), 1U) << "Ctrl+Y redoes";
    // F1 opens the app's help and Ctrl+H the History window: two entries, in that order.
    QTest::keyClick(canvas, Qt::Key_F1);
    QTest::keyClick(canvas, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(shell, std::vector<std::string>({ "help", "history" }));

    const bool hidden = EditorSettings::sidebarHidden();
    // F9 flips the sidebar setting and a second press restores it; F11 does the same for full
    // screen.
    QTest::keyClick(canvas, Qt::Key_F9);
    EXPECT_NE(EditorSettings::sidebarHidden(), hidden);
    QTest::keyClick(canvas, Qt::Key_F9);
    EXPECT_EQ(EditorSettings::sidebarHidden(), hidden);
    QTest::keyClick(canvas, Qt::Key_F11);
    EXPECT_TRUE(editor->window()->windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(canvas, Qt::Key_F11);
    EXPECT_FALSE(editor->window()->windowState().testFlag(Qt::WindowFullScreen));

    // Buttons are keyed by tooltip, so each key's name in its tooltip is checked; the help button
    // asks for the "draw" topic through services.showHelp, not the app's help.
    std::map<QString, IconButton*> buttons;
    for (IconButton* button : editor->window()->findChildren<IconButton*>())
        buttons[button->toolTip()] = button;
    ASSERT_TRUE(buttons.count(QStringLiteral("Help and shortcuts (F1)")));
    EXPECT_TRUE(buttons.count(QStringLiteral("Show or hide the sidebar (F9)")));
    shell.clear();
    buttons[QStringLiteral("Help and shortcuts (F1)")]->click();
    EXPECT_EQ(shell, std::vector<std::string> { "help draw" });
}

TEST_F(EditorWindowTest, CopyExportsAndSays)
{
    EditorWindowController* editor = openEditor();
    edit(editor);
    // An explicit copy calls the copy service and shows one toast.
    editor->copyImage();
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(toasts, std::vector<std::string> { "Copied to clipboard" });
    editor->saveImage();
    EXPECT_EQ(saves, 1);
    // A failed save with no reason gives the plain error; when a reason is given, it follows after
    // a colon.
    saveWorks = false;
    editor->saveImage();
    EXPECT_EQ(toasts.back(), "error: Couldn't save the image");
    // A reason the folder isn't to blame for is given.
    saveFailure = "HEIC images can't be written here: no HEVC encoder is installed";
    editor->saveImage();
    EXPECT_EQ(toasts.back(),
        "error: Couldn't save the image: HEIC images can't be written here: no HEVC encoder is installed");
    // With history id "A", saveProject passes that id to the service.
    editor->saveProject();
    EXPECT_EQ(projects, std::vector<std::string> { "A" });
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
