/*
 * Drives the tray's "Open Editor" and "Pin Last Capture" entries and the reopenLast hot key
 * against the newest capture in a HistoryFixture. SetUp builds an AppDelegate with its status
 * menu. `actions` lists the three ways in, each with a way to start it and a check that it
 * finished. The tests cover a large capture read in the background with a progress window, a
 * cancelled read, and damaged originals that are reported in an error toast. TearDown waits for
 * pending opens and closes any windows before the delegate and fixture go away.
 */
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/history/HistoryRows.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/shell/AppDelegate.h"

#include "support/app/HistoryFixture.h"
#include "support/app/ToastWatch.h"
#include "support/qt/QtPrinters.h"

#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The tray's "Open Editor" and "Pin Last Capture" (and the hot key) of the newest capture.
class LastCapture : public test::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        delegate = std::make_unique<AppDelegate>(dialogs.dialogs());
        delegate->setUpStatusMenu();
    }

    void TearDown() override
    {
        // Pending opens are awaited first, so no open is still running while windows are closed
        // and the delegate is destroyed.
        waitForOpens();
        closeEditorsAndPins();
        delegate.reset();
        HistoryFixture::TearDown();
    }

    // Walks a menu path by title and triggers the final entry. Text after a tab is dropped before
    // comparing titles, and if several entries share a title the last one wins. A failed ASSERT
    // returns from this function early, before anything is triggered.
    void trigger(const QStringList& path) const
    {
        QMenu* menu = delegate->statusMenu();
        QAction* found = nullptr;
        for (const QString& title : path) {
            found = nullptr;
            // When the previous entry had no submenu, `menu` is null, the list is empty, and the
            // assertion reports the missing title.
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text().section('\t', 0, 0) == title)
                    found = action;
            ASSERT_NE(found, nullptr) << title.toStdString();
            menu = found->menu();
        }
        found->trigger();
    }

    // How the newest capture is named in the progress window and in toasts.
    static QString newestName()
    {
        // Requires a non-empty history; the front entry is the newest one.
        return "the screenshot of " + HistoryRows::capture(HistoryStore::entries().front()).title;
    }

    std::vector<Opening> actions()
    {
        // Each action counts as done only when exactly one editor is open, or exactly one pin for
        // the pin action.
        const auto editorOpen = [] { return EditorWindowController::open().size() == 1; };
        return {
            { "open_editor_item", [this] { trigger({ "Open Editor" }); }, editorOpen },
            { "open_editor_hot_key", [this] { delegate->hotKeyHandler(HotkeyAction::reopenLast)(); }, editorOpen },
            { "pin_last_capture_item",
                [this] {
                    trigger({ "More", "Pins", "Pin Last Capture" });
                },
                [] { return PinWindowController::pins().size() == 1; } },
        };
    }

    void closeEditorsAndPins()
    {
        PinWindowController::closeAll();
        // The loop iterates a copy, so closing a window can change open() without disturbing the
        // iteration.
        for (EditorWindowController* editor : std::vector(EditorWindowController::open()))
            editor->window()->close();
        // Flushes deferred deletions, so closed windows are really gone before the next count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<AppDelegate> delegate;
};

// A default scrolling capture of a wide window: read off the main thread, which answers
// meanwhile, with its progress shown; then the editor opens or the pin shows.
TEST_F(LastCapture, ABigCaptureIsReadOffTheMainThread)
{
    addCapture({ 64, 48 }, Qt::darkRed);
    // The newest capture is the large one; the older small capture must not be the one that opens.
    const std::string id = addCapture({ 1899, 20024 }, Qt::darkGreen, 2);
    ASSERT_EQ(HistoryStore::entries().front().id, id);
    const QString name = newestName();
    for (const Opening& action : actions()) {
        SCOPED_TRACE(action.name);
        expectOpenedInTheBackground(action, "Opening " + name + "…");
        ASSERT_TRUE(action.done());
        // Whichever window the action produced is checked: the pin when no editor is open,
        // otherwise the editor.
        const Capture& shown = EditorWindowController::open().empty()
            ? PinWindowController::pins().front()->capture()
            : EditorWindowController::open().front()->capture();
        EXPECT_EQ(shown.image.size(), QSize(1899, 20024));
        EXPECT_EQ(shown.historyID, std::optional<std::string>(id));
        EXPECT_FALSE(lastToastIsError());
        // Closing between actions keeps the next action's "exactly one" check from counting this
        // action's window.
        closeEditorsAndPins();
    }
}

TEST_F(LastCapture, ACancelledReadDoesNothing)
{
    addCapture({ 400, 300 });
    const QString name = newestName();
    for (const Opening& action : actions()) {
        SCOPED_TRACE(action.name);
        // Watched, as a slow machine may let any toast time out before a look.
        const test::ToastWatch toasts;
        {
            // The busy state lasts only for the block; waitForOpens runs after it has ended.
            test::BusyOpening busy;
            action.start();
            ASSERT_NO_FATAL_FAILURE(test::pressCancel("Opening " + name + "…"));
        }
        waitForOpens();
        EXPECT_FALSE(action.done());
        // The streamed message is evaluated only when the expectation fails, which means `shown`
        // is non-empty, so front() is safe to call there.
        EXPECT_TRUE(toasts.shown.empty()) << toasts.shown.front().message.toStdString();
    }
}

// A damaged or oversized original says why, as the history window does; the older captures
// are not tried instead.
TEST_F(LastCapture, ARefusedCaptureTellsWhy)
{
    addCapture({ 64, 48 });
    const std::string id = addCapture({ 320, 200 });
    // The newest capture's original is overwritten with each refused file's bytes in turn.
    const QString original = *HistoryStore::folder(id) + "/original.png";
    const QString name = newestName();
    for (const Refused& file : refusedOriginals(name)) {
        SCOPED_TRACE(file.name);
        QFile::remove(original);
        QFile out(original);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        for (const Opening& action : actions()) {
            SCOPED_TRACE(action.name);
            // Resets the last toast, so a message left over from an earlier case cannot satisfy
            // this check.
            Toast::show(kNoToast);
            action.start();
            waitForOpens();
            // Every action reports the same message for the same file.
            EXPECT_EQ(lastToast(), file.message);
            EXPECT_TRUE(lastToastIsError());
            EXPECT_FALSE(action.done());
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
