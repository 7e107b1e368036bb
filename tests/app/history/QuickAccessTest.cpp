/*
 * Tests the quick-access panel that appears after a still capture or a saved recording: its
 * placement, thumbnail sizing, buttons, dismiss timer, hover and drag handling, and the temporary
 * PNG file a drag carries. The QuickAccess fixture builds a controller whose services only write
 * into its `recorded` member, so each test clicks or drags and then reads back what the controller
 * asked for. Drags never enter a real drag loop: each test replaces the thumbnail's runDrag with a
 * lambda that inspects the QDrag and returns at once. QuickAccessRecording adds a small video made
 * with ffmpeg for the recording panel's tests.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/history/QuickAccessThumbnail.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/shell/Services.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a Capture of one solid colour at the given pixel size and scale. The history ID must
// match the one openEditor checks in recordingServices, or every annotate and beautify click fails
// that expectation.
Capture shot(QSize size = { 400, 300 }, double scale = 1, QColor color = Qt::darkMagenta)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return { image, scale, std::string("entry-1") };
}

// A controller whose services only record what they were asked.
struct Recorded {
    int copies = 0;
    int saves = 0;
    // One entry per editor opening, in order; the action table expects false for annotate and true
    // for beautify.
    std::vector<bool> editorOpenings; // presenting flags
    // What the save service returns; the action table sets it per row to cover success, failure
    // without a reason and failure with one.
    Expected<QString, QString> saveResult = QString("/saved.png");
    // Returned as the capture's PNG data; drag tests compare the dragged file's contents with
    // these bytes one for one, so they are never decoded as an image.
    QByteArray png = "\x89PNG fake bytes";
    // A recording's panel: the GIFs made, the projects edited, the files shown.
    QStringList gifs;
    QStringList edits;
    QStringList revealed;
    // The answer the reveal service passes back at once; false makes the recording panel offer
    // Copy Path instead.
    bool revealWorks = true;
    std::function<void()> gifDone; // held: the GIF is being made until it is called
};

// Fixture shared by every still-capture test, and the base of the recording fixture further down.
class QuickAccess : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from registered defaults and with no drag files left behind, which the
        // single-file check in the drag tests depends on.
        Settings::useFile(QDir::temp().filePath("quick-access-test.conf"));
        Settings::registerDefaults();
        QuickAccessController::removeTempFiles();
    }

    // Every callback captures `this` and runs synchronously inside the click or drag, so
    // assertions written right after a QTest click already see its effect. exportGIF keeps its
    // completion callback instead of calling it, so a GIF stays in progress until a test calls
    // gifDone. reveal answers before returning.
    QuickAccessController::Services recordingServices()
    {
        QuickAccessController::Services services;
        services.copyToClipboard = [this](const Capture&) { ++recorded.copies; };
        services.save = [this](const Capture&) {
            ++recorded.saves;
            return recorded.saveResult;
        };
        services.pngData = [this](const Capture&) { return recorded.png; };
        services.openEditor = [this](const Capture& capture, bool presenting) {
            // Checked on each editor opening, so a capture missing its history ID fails at the
            // click itself.
            EXPECT_EQ(capture.historyID, std::optional<std::string>("entry-1")) << "the editor gets the history entry";
            recorded.editorOpenings.push_back(presenting);
        };
        services.exportGIF = [this](const QString& file, std::function<void()> done) {
            recorded.gifs << file;
            recorded.gifDone = std::move(done);
        };
        services.editRecording = [this](const RecordingProject& project, const QString& file) {
            recorded.edits << project.folder + "|" + file;
        };
        services.reveal = [this](const QString& file, RevealAnswer answer) {
            recorded.revealed << file;
            answer(recorded.revealWorks);
        };
        return services;
    }

    // Looks a button up by object name. It yields null when there is no panel, so
    // EXPECT_TRUE(button(...)) also requires the panel to exist.
    QAbstractButton* button(const char* name) const
    {
        return controller.panel() ? controller.panel()->findChild<QAbstractButton*>(name) : nullptr;
    }

    // Lists every file below the drag folder, including its per-file subfolders; the drag tests
    // use it to count how many files were written.
    static QStringList dragFiles()
    {
        QStringList files;
        QDirIterator it(QuickAccessController::tempFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Declared before the controller, so it is built first and destroyed last: any service
    // callback made while the controller is torn down still writes into a live object. Assigning
    // `recorded = {}` resets it in place, so the captured `this` stays valid.
    Recorded recorded;
    QuickAccessController controller { recordingServices() };
};

// The thumbnail fits inside 240x160 points without enlarging, then each side is raised to at least
// 80 wide and 50 high. For example 2880x1800 at scale 2 is 1440x900 points; the width bound is the
// tighter (240/1440 below 160/900), giving 240x150. For 4000x100 at scale 2 (2000x50 points) it is
// 240x6, and the height is then raised to 50.
TEST_F(QuickAccess, ThumbnailSizeFitsWithoutEnlargingAndKeepsItsMinimum)
{
    struct Row {
        const char* name;
        QSize pixels;
        double scale;
        QSize expected;
    };
    const Row rows[] = {
        { "retina_screen", { 2880, 1800 }, 2, { 240, 150 } },
        { "small_is_not_enlarged_but_raised_to_min_height", { 100, 40 }, 1, { 100, 50 } },
        { "very_wide", { 4000, 100 }, 2, { 240, 50 } },
        { "small_square_raised_to_min_width", { 60, 60 }, 1, { 80, 60 } },
        { "tall", { 300, 1200 }, 1, { 80, 160 } },
        { "fits_exactly", { 240, 160 }, 1, { 240, 160 } },
        { "zero_scale_reads_as_one", { 200, 100 }, 0, { 200, 100 } },
        { "empty_image", { 0, 0 }, 1, { 80, 50 } },
    };
    // SCOPED_TRACE names the failing row, because one loop checks every case.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuickAccessController::thumbnailSize(row.pixels, row.scale), row.expected);
    }
}

TEST_F(QuickAccess, ShowsInTheBottomRightCornerAndLeavesCapturesAlone)
{
    // The retina shot from the size table, so the thumbnail is expected at 240x150 here as well.
    controller.showPanel(shot({ 2880, 1800 }, 2));
    QWidget* panel = controller.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(isTransient(panel)) << "still captures leave it out";
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The panel sits 16 pixels in from the bottom-right corner of the primary screen's available
    // area, not the full screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry().right(), area.right() - 16);
    EXPECT_EQ(panel->geometry().bottom(), area.bottom() - 16);
    ASSERT_TRUE(controller.thumbnail());
    EXPECT_EQ(controller.thumbnail()->size(), QSize(240, 150));
    for (const char* name : { "copy", "save", "annotate", "beautify", "close" })
        EXPECT_TRUE(button(name)) << name;
    EXPECT_TRUE(controller.dismissTimer().isActive());
    // 8000 ms is the default dismissDelayMs; the other tests set it lower for speed.
    EXPECT_EQ(controller.dismissTimer().interval(), 8000);
}

// A second showPanel must destroy the first panel and give the new one its own timer, so the first
// panel's deadline (200 ms after it was shown) must not close the second.
TEST_F(QuickAccess, TheNextCaptureReplacesThePanelWithAFreshTimer)
{
    QElapsedTimer sinceFirst;
    // dismissDelayMs is read at showPanel time, so changing it between the two calls gives each
    // panel its own delay.
    controller.dismissDelayMs = 200;
    controller.showPanel(shot());
    sinceFirst.start();
    QPointer<QWidget> first = controller.panel();
    QTest::qWait(120);
    // The second's own time runs well past the first's, so that a busy machine can't end both.
    constexpr int kSecondDelayMs = 2000;
    controller.dismissDelayMs = kSecondDelayMs;
    QElapsedTimer sinceSecond;
    controller.showPanel(shot({ 100, 40 }));
    sinceSecond.start();
    QPointer<QWidget> second = controller.panel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, test::kPatience)) << "the first panel is gone";
    ASSERT_TRUE(second);
    // The first panel's time is up now; it must not take the second with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceFirst.elapsed() > 320; }, test::kPatience));
    // Only checked while the second panel still has at least 200 ms of its own time left, so a
    // slow machine that took nearly two seconds to get here doesn't fail the test.
    if (sinceSecond.elapsed() < kSecondDelayMs - 200) {
        EXPECT_TRUE(second && second->isVisible());
    }
    // Allows three times the delay (6000 ms) for the second panel to go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 3 * kSecondDelayMs))
        << "the second goes after its own time";
    // Coarse timers may fire up to a twentieth early.
    EXPECT_GE(sinceSecond.elapsed(), kSecondDelayMs * 9 / 10) << "and not before";
    EXPECT_FALSE(controller.panel());
}

// Every button runs its service exactly once, closes the panel at once and stops its timer; copy
// and save report in a toast, while the editor buttons and close show none.
TEST_F(QuickAccess, EachActionDoesItsWorkAndClosesThePanel)
{
    // The expected toasts show this folder with the home directory written as ~.
    Settings::setString(SettingsKey::saveFolder, QDir::homePath() + "/Pictures/Shots");
    struct Row {
        const char* name;
        const char* button;
        Expected<QString, QString> saveResult;
        int copies;
        int saves;
        std::vector<bool> editor;
        QString toast;
        bool errorToast;
    };
    // The rows that never click save carry an empty QString, which the loop never reads.
    const QString unused;
    const QString noEncoder = "HEIC images can't be written here: no HEVC encoder is installed";
    const Row rows[] = {
        { "copy", "copy", unused, 1, 0, {}, "Copied to clipboard", false },
        { "save", "save", QString("/x.png"), 0, 1, {}, "Saved to ~/Pictures/Shots", false },
        { "save_fails", "save", Unexpected(QString()), 0, 1, {}, "Couldn't save to ~/Pictures/Shots", true },
        { "save_fails_saying_why", "save", Unexpected(noEncoder), 0, 1, {},
            "Couldn't save to ~/Pictures/Shots: " + noEncoder, true },
        { "annotate", "annotate", unused, 0, 0, { false }, "", false },
        { "beautify", "beautify", unused, 0, 0, { true }, "", false },
        { "close", "close", unused, 0, 0, {}, "", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Resets the counters from the previous row before applying this row's save result.
        recorded = {};
        recorded.saveResult = row.saveResult;
        // A fresh "before" toast tells apart rows that show no toast from a toast left over by an
        // earlier row.
        if (ToastPanel* toast = Toast::panel())
            toast->close();
        Toast::show("before");
        controller.showPanel(shot());
        QPointer<QWidget> panel = controller.panel();
        ASSERT_TRUE(button(row.button));
        QTest::mouseClick(button(row.button), Qt::LeftButton);
        EXPECT_EQ(recorded.copies, row.copies);
        EXPECT_EQ(recorded.saves, row.saves);
        EXPECT_EQ(recorded.editorOpenings, row.editor);
        // The controller drops the panel at once, while the widget itself is deleted later, hence
        // the wait on the QPointer.
        EXPECT_FALSE(controller.panel());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, test::kPatience));
        EXPECT_FALSE(controller.dismissTimer().isActive());
        ASSERT_TRUE(Toast::panel());
        EXPECT_EQ(Toast::panel()->message(), row.toast.isEmpty() ? QString("before") : row.toast);
        EXPECT_EQ(Toast::panel()->isError(), row.errorToast);
    }
}

TEST_F(QuickAccess, AClickOnThePictureAnnotatesButADragDoesNot)
{
    controller.showPanel(shot());
    QuickAccessThumbnail* thumbnail = controller.thumbnail();
    int drags = 0;
    // Replacing runDrag counts drag starts without entering the platform's drag loop.
    thumbnail->runDrag = [&](QDrag*) {
        ++drags;
        return Qt::CopyAction;
    };
    QTest::mousePress(thumbnail, Qt::LeftButton, {}, { 10, 10 });
    QTest::mouseMove(thumbnail, { 60, 40 });
    // Besides QTest's move, a MouseMove that reports the left button as held is sent by hand, 50
    // px right and 30 px down from the press, so the thumbnail sees a held-button move far enough
    // to start a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), thumbnail->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbnail, &move);
    // The release that ends a drag must not count as a click that opens the editor.
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, { 60, 40 });
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(recorded.editorOpenings.empty());
    ASSERT_TRUE(controller.panel()) << "a drag leaves the panel";

    // A plain click opens the editor without presenting and closes the panel.
    QTest::mouseClick(controller.thumbnail(), Qt::LeftButton, {}, { 20, 20 });
    EXPECT_EQ(recorded.editorOpenings, std::vector<bool> { false });
    EXPECT_FALSE(controller.panel());
}

// The file URL a drag carries must still name a readable file holding the PNG bytes after the
// panel is closed and deleted.
TEST_F(QuickAccess, WhatADragCarriesOutlivesTheDragAndItsPanel)
{
    controller.showPanel(shot());
    QPointer<QDrag> kept;
    controller.thumbnail()->runDrag = [&](QDrag* drag) {
        kept = drag;
        return Qt::CopyAction;
    };
    ASSERT_TRUE(controller.thumbnail()->beginDrag());
    // The drop target fetches the data after the drag's loop has returned, maybe after the
    // panel has gone.
    controller.closePanel();
    // Runs the deferred deletions now, so the panel widget is really destroyed before the data is
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(controller.panel());
    // The QDrag itself was not deleted with the panel.
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->mimeData()->urls().size(), 1);
    QFile file(kept->mimeData()->urls()[0].toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), recorded.png);
}

TEST_F(QuickAccess, TheFirstDragWritesOnePngFileThatLaterDragsReuse)
{
    // The drag file's name comes from this template; {yyyy} expands to a year, hence the "Shot 20"
    // prefix checked below.
    Settings::setString(SettingsKey::filenameTemplate, "Shot {yyyy}");
    controller.showPanel(shot());
    QuickAccessThumbnail* thumbnail = controller.thumbnail();
    std::vector<QList<QUrl>> carried;
    thumbnail->runDrag = [&](QDrag* drag) {
        carried.push_back(drag->mimeData()->urls());
        return Qt::CopyAction;
    };
    // Two drags from one panel must carry the same URL and leave exactly one file on disk.
    ASSERT_TRUE(thumbnail->beginDrag());
    ASSERT_TRUE(thumbnail->beginDrag());
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0], carried[1]);
    ASSERT_EQ(carried[0].size(), 1);
    const QString path = carried[0][0].toLocalFile();
    EXPECT_EQ(dragFiles(), QStringList { path }) << "one file however often it is dragged";

    const QFileInfo info(path);
    EXPECT_TRUE(info.fileName().startsWith("Shot 20")) << info.fileName().toStdString();
    EXPECT_TRUE(info.fileName().endsWith(".png"));
    EXPECT_EQ(info.dir().path(), controller.currentTempFolder());
    // The file's folder sits directly inside the drag folder, one level down.
    EXPECT_EQ(info.dir().absolutePath(), QDir(QuickAccessController::tempFolder()).filePath(info.dir().dirName()));
    EXPECT_FALSE(QUuid::fromString(info.dir().dirName()).isNull()) << "one folder per file, named by a UUID";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), recorded.png);
    // Neither read nor write permission for other users is set on the drag folder.
    EXPECT_EQ(QFileInfo(QuickAccessController::tempFolder()).permissions() & (QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions {})
        << "the drag folder is private";

    // The next capture takes the old file away.
    controller.showPanel(shot());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(controller.currentTempFolder().isEmpty());
}

// beginDrag refuses, without calling runDrag, when no PNG bytes come back, when the drag folder
// path is a symbolic link, or when it is a plain file; in each case a click still opens the
// editor.
TEST_F(QuickAccess, NoDragStartsWhenTheFileCannotBeMade)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    // The link's target holds a file that must survive everything below.
    const std::filesystem::path elsewhere = std::filesystem::path(QDir::tempPath().toStdString()) / "elsewhere";
    const Row rows[] = {
        { "no_png", [this] { recorded.png.clear(); } },
        { "drag_folder_is_a_planted_link",
            [elsewhere] {
                std::filesystem::create_directories(elsewhere);
                test::writeFile(elsewhere / "keep.txt", "precious");
                std::filesystem::create_directory_symlink(elsewhere, QuickAccessController::tempFolder().toStdString());
            } },
        { "drag_folder_is_a_file",
            [] { test::writeFile(QuickAccessController::tempFolder().toStdString(), "not a folder"); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorded = {};
        // Clears whatever the previous row left at the drag folder path, a link or a file, before
        // arranging this row.
        QuickAccessController::removeTempFiles();
        QFile::remove(QuickAccessController::tempFolder());
        row.arrange();
        controller.showPanel(shot());
        int drags = 0;
        controller.thumbnail()->runDrag = [&](QDrag*) {
            ++drags;
            return Qt::CopyAction;
        };
        // Checked through beginDrag directly; didDrag staying false means a later click is still
        // handled as a click.
        EXPECT_FALSE(controller.thumbnail()->beginDrag());
        EXPECT_EQ(drags, 0);
        EXPECT_FALSE(controller.thumbnail()->didDrag());
        QTest::mouseClick(controller.thumbnail(), Qt::LeftButton);
        EXPECT_EQ(recorded.editorOpenings.size(), 1u) << "the picture still reacts to clicks";
    }
    // Cleaning up removes the planted link, never what it points to.
    QFile::remove(QuickAccessController::tempFolder());
    std::filesystem::create_directory_symlink(elsewhere, QuickAccessController::tempFolder().toStdString());
    QuickAccessController::removeTempFiles();
    EXPECT_FALSE(QFileInfo(QuickAccessController::tempFolder()).exists());
    EXPECT_FALSE(QFileInfo(QuickAccessController::tempFolder()).isSymLink());
    EXPECT_EQ(test::readFile(elsewhere / "keep.txt"), "precious");
}

// Uses the real services instead of the recording ones: a 120x80 capture at scale 2 is dragged and
// copied as 120x80 pixels, or as 60x40 when downscaleTo1x is on. The drag file and the clipboard
// PNG must agree.
TEST(QuickAccessServices, TheDragFileIsTheClipboardsPngAtOnePixelPerPointWhenAsked)
{
    Settings::useFile(QDir::temp().filePath("quick-access-services.conf"));
    Settings::registerDefaults();
    struct Row {
        const char* name;
        bool downscale;
        QSize expected;
    };
    const Row rows[] = { { "full_size", false, { 120, 80 } }, { "downscaled", true, { 60, 40 } } };
    // RecordingEditors and EditorServices are only needed to build the real services; neither is
    // exercised by this test.
    RecordingEditors recordingEditors({});
    const EditorServices editor;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setBool(SettingsKey::downscaleTo1x, row.downscale);
        // A fresh controller for each row, built after the setting is changed.
        QuickAccessController controller(Services::quickAccessServices(recordingEditors, editor));
        controller.showPanel(shot({ 120, 80 }, 2));
        QString path;
        controller.thumbnail()->runDrag = [&](QDrag* drag) {
            path = drag->mimeData()->urls().value(0).toLocalFile();
            return Qt::CopyAction;
        };
        ASSERT_TRUE(controller.thumbnail()->beginDrag());
        QImage dropped;
        ASSERT_TRUE(dropped.load(path, "PNG"));
        EXPECT_EQ(dropped.size(), row.expected);

        QTest::mouseClick(controller.panel()->findChild<QAbstractButton*>("copy"), Qt::LeftButton);
        // Reads the clipboard's PNG bytes back, so the check is on the image that was copied, not
        // on the capture.
        const QImage copied = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
        EXPECT_EQ(copied.size(), row.expected);
    }
}

// The panel's time running out, or the next capture, in the middle of a drag: the panel and its
// file stay until the drop is over.
TEST_F(QuickAccess, APanelBeingDraggedFromStaysUntilTheDragIsOver)
{
    // One row lets the 30 ms timer run out during a 150 ms drop; the other brings in the next
    // capture during the drop, with a long enough delay that the new panel cannot time out
    // mid-test.
    struct Row {
        const char* name;
        bool nextCapture; // else the timer runs out
    };
    const Row rows[] = { { "time_runs_out", false }, { "next_capture_arrives", true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller.dismissDelayMs = row.nextCapture ? 8000 : 30;
        controller.showPanel(shot());
        QPointer<QWidget> panel = controller.panel();
        QPointer<QuickAccessThumbnail> thumbnail = controller.thumbnail();
        QString file;
        bool stayedDuringDrag = false;
        bool fileReadableDuringDrag = false;
        thumbnail->runDrag = [&](QDrag* drag) {
            file = drag->mimeData()->urls().value(0).toLocalFile();
            if (row.nextCapture)
                controller.showPanel(shot({ 50, 50 }));
            else
                QTest::qWait(150); // the drop takes longer than the panel's time
            // Handles pending events and deferred deletions inside the drag, so a close that was
            // merely queued would already have destroyed the panel before the checks below.
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            stayedDuringDrag = panel && panel->isVisible() && thumbnail;
            fileReadableDuringDrag = QFile(file).open(QIODevice::ReadOnly);
            return Qt::CopyAction;
        };
        ASSERT_TRUE(thumbnail->beginDrag());
        EXPECT_TRUE(stayedDuringDrag);
        EXPECT_TRUE(fileReadableDuringDrag);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, test::kPatience)) << "closed once the drag is over";
        if (row.nextCapture) {
            EXPECT_FALSE(QFile::exists(file)) << "the replaced capture's file goes after the drop";
            ASSERT_TRUE(controller.panel());
            EXPECT_TRUE(controller.panel()->isVisible()) << "the new capture's panel is unaffected";
            // Removes the new panel so the next row starts with none.
            controller.dismiss();
        } else {
            // Here no capture replaced this one, so nothing removes its file when the panel times
            // out.
            EXPECT_TRUE(QFile::exists(file)) << "the current capture keeps its file";
            EXPECT_FALSE(controller.panel());
        }
    }
}

// A drop into another program sends the panel no Leave: the drag ends the hover, and the panel
// goes in its usual time, unless the pointer is back on it.
TEST_F(QuickAccess, ADragOutEndsTheHoverUnlessThePointerIsBackOnThePanel)
{
    // The pointer is moved for real during the drag: either to a screen corner away from the panel
    // or back to the panel's centre.
    struct Row {
        const char* name;
        bool pointerBack;
    };
    const Row rows[] = { { "dropped_in_another_program", false }, { "pointer_back_on_the_panel", true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A short delay keeps the wait for the panel to go brief.
        controller.dismissDelayMs = 50;
        controller.showPanel(shot());
        QPointer<QWidget> panel = controller.panel();
        ASSERT_TRUE(panel);
        // The press that starts a drag is made on the panel.
        QEvent enter(QEvent::Enter);
        // Entering the panel stops its timer, as it would when the pointer presses on it to start
        // a drag.
        QApplication::sendEvent(panel, &enter);
        ASSERT_FALSE(controller.dismissTimer().isActive());
        controller.thumbnail()->runDrag = [&](QDrag*) {
            // No Leave event follows this move, so only the end of the drag can tell the panel the
            // pointer is gone.
            QCursor::setPos(row.pointerBack ? panel->frameGeometry().center() : QPoint(2, 2));
            QApplication::processEvents();
            return Qt::CopyAction;
        };
        ASSERT_TRUE(controller.thumbnail()->beginDrag());
        if (row.pointerBack) {
            // With the pointer back on the panel the timer stays stopped; the Leave sent next
            // restarts it.
            EXPECT_FALSE(controller.dismissTimer().isActive()) << "it stays while the pointer rests on it";
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(panel, &leave);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, test::kPatience)) << "gone in its usual time";
        EXPECT_FALSE(controller.panel());
    }
}

// The panel never becomes the active window, yet its icon buttons tell what they do.
TEST_F(QuickAccess, HoveringAnIconButtonShowsItsTooltip)
{
    // Holds the active window, so the panel's tooltips must show while the panel is not the active
    // window.
    QWidget active; // another program's window, which keeps the keyboard
    active.resize(200, 100);
    controller.showPanel(shot());
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active, test::kPatience));
    ASSERT_FALSE(controller.panel()->isActiveWindow());
    // An earlier test may have left the pointer where the button now is: a move there would be
    // no move at all.
    QTest::mouseMove(&active, { 10, 10 });
    for (const char* name : { "copy", "save" }) {
        SCOPED_TRACE(name);
        QAbstractButton* icon = button(name);
        ASSERT_TRUE(icon);
        QTest::mouseMove(icon, icon->rect().center());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text() == icon->toolTip(); }, test::kPatience));
        EXPECT_EQ(icon->toolTip(), name == std::string("copy") ? "Copy" : "Save");
        // Hides the tooltip and moves off, so the next button's tooltip cannot be confused with
        // this one.
        QToolTip::hideText();
        QTest::mouseMove(&active, { 10, 10 });
    }
    // Closes the panel so no panel outlives the test.
    controller.dismiss();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A saved recording and its project, with the services the recording panel uses recorded.
class QuickAccessRecording : public QuickAccess {
protected:
    // Runs the base SetUp first, then writes a one-second 480x270 test video at 10 frames per
    // second into a temporary folder; ffmpeg must be installed for these tests.
    void SetUp() override
    {
        QuickAccess::SetUp();
        ASSERT_TRUE(folder.isValid());
        video = folder.filePath("Recording.mp4");
        test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=480x270:rate=10:duration=1 -pix_fmt yuv420p "
            + test::shellQuoted(video.toStdString()));
    }

    QTemporaryDir folder;
    QString video;
    // The project is only passed through: the edit service records its folder joined to the file
    // with "|".
    RecordingProject project { "/projects/20261215-010203-ABCDEF" };
    // References into the base fixture's `recorded`, which already exists because base members are
    // built first; they stay valid because that object is only reset in place.
    QStringList& gifs = recorded.gifs;
    QStringList& edits = recorded.edits;
    QStringList& revealed = recorded.revealed;
    bool& revealWorks = recorded.revealWorks;
    std::function<void()>& gifDone = recorded.gifDone;
};

// Unlike still captures, a recording's thumbnail also grows: 32x32 is scaled up to the 160 height
// bound, giving 160x160; 480x270 halves to 240x135; 2000x10 becomes 240 wide and is raised to the
// 50 minimum height.
TEST_F(QuickAccessRecording, RecordingThumbnailFitsUpOrDownWithItsMinimum)
{
    EXPECT_EQ(QuickAccessController::recordingThumbnailSize({ 32, 32 }), QSize(160, 160)); // a file icon grows
    EXPECT_EQ(QuickAccessController::recordingThumbnailSize({ 480, 270 }), QSize(240, 135));
    EXPECT_EQ(QuickAccessController::recordingThumbnailSize({ 2000, 10 }), QSize(240, 50));
    EXPECT_EQ(QuickAccessController::recordingThumbnailSize({}), QSize(80, 50));
}

TEST_F(QuickAccessRecording, ShowsTheFirstFrameWithTheRecordingsButtons)
{
    // A recording panel carries no capture, only the recording's path.
    controller.showRecording(video, project);
    ASSERT_TRUE(controller.panel());
    EXPECT_FALSE(controller.capture());
    EXPECT_EQ(controller.recording(), video);
    ASSERT_TRUE(controller.thumbnail());
    // The thumbnail image keeps the first frame's full 480x270 pixels, while the widget shows it
    // at 240x135.
    EXPECT_EQ(controller.thumbnail()->image().size(), QSize(480, 270));
    EXPECT_EQ(controller.thumbnail()->size(), QSize(240, 135));
    EXPECT_EQ(controller.thumbnail()->fileURL, video); // a drag carries the file itself
    EXPECT_TRUE(controller.thumbnail()->findChild<QWidget*>("editBadge"));
    for (const char* name : { "copyRecording", "gif", "reveal", "close" })
        EXPECT_TRUE(button(name)) << name;
    EXPECT_EQ(button("reveal")->text(), "Show in File Manager");
    EXPECT_TRUE(controller.dismissTimer().isActive());

    // A GIF has no GIF button; an MP4 in capitals has one; an unreadable file shows its icon.
    const QString gif = folder.filePath("Take.gif");
    // A short 40x30 GIF, whose first frame sets the thumbnail image size.
    test::commandOutput("ffmpeg -v error -y -f lavfi -i color=c=red:size=40x30:duration=0.3:rate=10 "
        + test::shellQuoted(gif.toStdString()));
    controller.showRecording(gif, project);
    EXPECT_FALSE(button("gif"));
    EXPECT_EQ(controller.thumbnail()->image().size(), QSize(40, 30));
    const QString upper = folder.filePath("TAKE.MP4");
    // An empty file: it has no readable frame, but its capital MP4 extension still earns a GIF
    // button, and its thumbnail keeps the 80-wide minimum.
    QFile(upper).open(QIODevice::WriteOnly);
    controller.showRecording(upper, project);
    EXPECT_TRUE(button("gif"));
    EXPECT_GE(controller.thumbnail()->width(), 80);
}

// When revealing fails the panel stays up with its timer running and offers Copy Path; that button
// copies the path as text and closes the panel without trying to reveal again.
TEST_F(QuickAccessRecording, WithoutAFileManagerThePanelSaysSoAndOffersToCopyThePath)
{
    revealWorks = false;
    controller.showRecording(video, project);
    QTest::mouseClick(button("reveal"), Qt::LeftButton);
    EXPECT_EQ(revealed, QStringList { video });
    ASSERT_TRUE(controller.panel()); // not closed silently
    EXPECT_TRUE(controller.dismissTimer().isActive());
    ASSERT_TRUE(button("copyPath"));
    EXPECT_EQ(button("copyPath")->text(), "Copy Path");
    QTest::mouseClick(button("copyPath"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), video);
    EXPECT_FALSE(controller.panel());
    EXPECT_EQ(revealed.size(), 1);
}

// Entering stops the timer and leaving starts it again; a remaining time above half the delay
// shows the countdown was started afresh on Leave.
TEST_F(QuickAccessRecording, ThePanelStaysWhileThePointerRestsOnIt)
{
    controller.showRecording(video, project);
    ASSERT_TRUE(controller.panel());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(controller.panel(), &enter);
    EXPECT_FALSE(controller.dismissTimer().isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(controller.panel(), &leave);
    EXPECT_TRUE(controller.dismissTimer().isActive());
    EXPECT_EQ(controller.dismissTimer().remainingTime() > controller.dismissDelayMs / 2, true);
}

// While a GIF is being made the panel ignores its timer and hover; once the GIF is done the GIF
// button is enabled again, and the full delay starts when the pointer leaves.
TEST_F(QuickAccessRecording, ThePanelStaysWhileItsGIFIsMadeAndThenHasItsFullTime)
{
    controller.dismissDelayMs = 100;
    controller.showRecording(video, project);
    QPointer<QWidget> panel = controller.panel();
    ASSERT_TRUE(panel);
    QTest::mouseClick(button("gif"), Qt::LeftButton);
    EXPECT_EQ(gifs, QStringList { video });
    ASSERT_TRUE(gifDone);
    ASSERT_EQ(controller.panel(), panel) << "the GIF's panel stays";
    EXPECT_FALSE(controller.dismissTimer().isActive());
    EXPECT_FALSE(button("gif")->isEnabled()) << "one GIF at a time";
    // The pointer passing over it doesn't start its time either.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(panel, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    EXPECT_FALSE(controller.dismissTimer().isActive());
    // Waits three times the 100 ms delay, long past the point where an active timer would have
    // closed the panel.
    QTest::qWait(3 * controller.dismissDelayMs);
    ASSERT_EQ(controller.panel(), panel) << "past its time while the GIF is made";

    // Done while the pointer rests on it: its time starts once the pointer leaves.
    QApplication::sendEvent(panel, &enter);
    // Empties gifDone before calling it, so the finished callback is not left behind to be called
    // again.
    std::exchange(gifDone, {})();
    EXPECT_FALSE(controller.dismissTimer().isActive());
    EXPECT_TRUE(button("gif")->isEnabled());
    QApplication::sendEvent(panel, &leave);
    EXPECT_TRUE(controller.dismissTimer().isActive());
    // The timer starts with the whole delay, not with what was left when the GIF began.
    EXPECT_EQ(controller.dismissTimer().interval(), controller.dismissDelayMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, test::kPatience)) << "it closes after its time";
    EXPECT_FALSE(controller.panel());
}

// Each GIF's completion belongs to its own panel: a callback from a replaced or closed panel must
// not start or stop the timer of the panel now shown.
TEST_F(QuickAccessRecording, AGIFFinishingAfterItsPanelWentLeavesTheNextPanelAlone)
{
    controller.showRecording(video, project);
    QTest::mouseClick(button("gif"), Qt::LeftButton);
    ASSERT_TRUE(controller.panel());
    const std::function<void()> firstDone = std::exchange(gifDone, {});
    ASSERT_TRUE(firstDone);

    // The next recording's panel replaces it and makes a GIF of its own.
    controller.showRecording(video, project);
    QPointer<QWidget> next = controller.panel();
    ASSERT_TRUE(next);
    EXPECT_TRUE(controller.dismissTimer().isActive());
    QTest::mouseClick(button("gif"), Qt::LeftButton);
    ASSERT_EQ(controller.panel(), next);
    const std::function<void()> nextDone = std::exchange(gifDone, {});
    ASSERT_TRUE(nextDone);
    // Finishing the first panel's GIF must leave the next panel waiting and its GIF button
    // disabled.
    firstDone();
    EXPECT_FALSE(controller.dismissTimer().isActive()) << "the next panel still waits for its own GIF";
    EXPECT_FALSE(button("gif")->isEnabled());
    nextDone();
    EXPECT_TRUE(controller.dismissTimer().isActive());
    EXPECT_EQ(controller.panel(), next);

    // A panel closed while its GIF is made: the GIF's end finds nothing to keep or close.
    QTest::mouseClick(button("gif"), Qt::LeftButton);
    const std::function<void()> closedDone = std::exchange(gifDone, {});
    ASSERT_TRUE(closedDone);
    // Closing the panel mid-GIF leaves its callback pending; calling it afterwards must not bring
    // up a panel or start the timer.
    QTest::mouseClick(button("close"), Qt::LeftButton);
    EXPECT_FALSE(controller.panel());
    closedDone();
    EXPECT_FALSE(controller.panel());
    EXPECT_FALSE(controller.dismissTimer().isActive());
}

TEST_F(QuickAccessRecording, EachRecordingActionDoesItsWorkAndClosesThePanel)
{
    // Each row clicks the button named by `name`, or the thumbnail for the last row, and lists the
    // service calls it expects.
    struct Row {
        const char* name;
        QStringList gifs;
        QStringList edits;
        QStringList revealed;
        bool closes = true; // at once; the GIF's panel waits for the GIF
    };
    // The edit service records project folder and file joined by "|", as recordingServices does.
    const QString opened = project.folder + "|" + video;
    const Row rows[] = {
        { "copyRecording", {}, {}, {} },
        { "gif", { video }, {}, {}, false },
        { "reveal", {}, {}, { video } },
        { "close", {}, {}, {} },
        { "thumbnail", {}, { opened }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gifs.clear();
        edits.clear();
        revealed.clear();
        // The clipboard is cleared per row, so only the copyRecording row can find the video's
        // file URL on it.
        QApplication::clipboard()->clear();
        controller.showRecording(video, project);
        if (std::string_view(row.name) == "thumbnail")
            QTest::mouseClick(controller.thumbnail(), Qt::LeftButton);
        else
            QTest::mouseClick(button(row.name), Qt::LeftButton);
        EXPECT_EQ(controller.panel() == nullptr, row.closes);
        EXPECT_EQ(gifs, row.gifs);
        EXPECT_EQ(edits, row.edits);
        EXPECT_EQ(revealed, row.revealed);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Copying a recording puts the file's URL on the clipboard, not its contents or its path
        // as text.
        const bool copied = data && data->urls() == QList<QUrl> { QUrl::fromLocalFile(video) };
        EXPECT_EQ(copied, std::string_view(row.name) == "copyRecording");
    }
    // The toast from copyRecording is still the latest, so none of the later rows showed a toast
    // of its own.
    EXPECT_EQ(Toast::panel()->message(), "Copied to clipboard");
    controller.dismiss();

    // A capture afterwards forgets the recording.
    controller.showPanel(shot());
    EXPECT_FALSE(controller.recording());
    EXPECT_TRUE(button("annotate"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
