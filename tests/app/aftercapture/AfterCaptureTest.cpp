/*
 * Tests of AfterCapture, the steps a capture goes through once taken: history entry, text reading,
 * clipboard, saved file, sound and the quick-access panel. The fixture builds the pipeline with a
 * fake sound player, a callback that shows each capture in its own QuickAccessController, and a
 * reader that records the size of the image it is handed. It then empties the history folder and
 * sets the clipboard and filename template to known values. Each test hands in captures through
 * handleAndWait, which polls idle(), then checks what the steps left behind.
 */
#include "ZorvApp/aftercapture/AfterCapture.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/Toast.h"

#include "fakes/FakeSoundPlayer.h"
#include "support/TestEnvironment.h"
#include "support/app/OutputSettingsFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class OutputPipelineTest : public test::OutputSettingsFixture {
protected:
    void SetUp() override
    {
        OutputSettingsFixture::SetUp();
        auto sound = std::make_unique<test::FakeSoundPlayer>();
        sound_ = sound.get();
        // The reader calls the source with the cancel flag's current value and keeps only the size
        // of what it gets, so a test can tell which image was read without any recognition; its
        // result callback is left uncalled.
        pipeline_ = std::make_unique<AfterCapture>(
            std::move(sound), [this](const Capture& capture) { quickAccess_.showPanel(capture); },
            [this](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>> cancel,
                std::function<void(HistoryStore::RecognizedText)>) { recognized_.push_back(source(*cancel).size()); });
        QDir(HistoryStore::rootFolder()).removeRecursively();
        QGuiApplication::clipboard()->setText("before");
        Settings::setString(SettingsKey::filenameTemplate, "Shot");
    }
    void TearDown() override
    {
        // Pending history writes finish before the folder is removed, so the removal sees every
        // file the test caused.
        HistoryStore::waitForPendingWrites();
        // A toast still shown is driven to the end of its fade; the deferred deletes delivered
        // next let any object scheduled for deletion go before the next test.
        if (ToastPanel* panel = Toast::panel()) {
            panel->startFade();
            panel->fade()->setCurrentTime(Toast::kFadeMs);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(HistoryStore::rootFolder()).removeRecursively();
        pipeline_.reset();
        OutputSettingsFixture::TearDown();
    }

    // ASSERT_TRUE here ends only this helper on a timeout, not the calling test, which goes on
    // with its own checks.
    void handleAndWait(const Capture& capture)
    {
        pipeline_->handle(capture);
        ASSERT_TRUE(QTest::qWaitFor([this] { return pipeline_->idle(); }, test::kPatience));
    }

    // An empty QImage when the clipboard holds no image/png data, so comparisons against it fail
    // rather than read nothing.
    QImage clipboardImage()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QImage image;
        if (data && data->hasFormat("image/png"))
            image.loadFromData(data->data("image/png"), "PNG");
        return image;
    }

    test::FakeSoundPlayer* sound_ = nullptr;
    // Before the pipeline, which shows each capture in it.
    QuickAccessController quickAccess_;
    std::unique_ptr<AfterCapture> pipeline_;
    // The images whose text the pipeline asked to have read.
    std::vector<QSize> recognized_;
};

TEST_F(OutputPipelineTest, EachStepFollowsItsSetting)
{
    struct Row {
        const char* name;
        bool copy, save, sound, quickAccess;
    };
    // Each row switches the four settings; the history entry and the text reading are expected in
    // every row, whatever the row says.
    const Row rows[] = {
        { "all_off_only_history", false, false, false, false },
        { "defaults", true, false, true, true },
        { "everything", true, true, true, true },
        { "save_without_copy", false, true, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row resets what it can and measures sounds and entries as differences, since the
        // history and the sound player keep what earlier rows added.
        QDir(saveFolder).removeRecursively();
        QGuiApplication::clipboard()->setText("before");
        log.clear();
        quickAccess_.dismiss();
        const std::size_t soundsBefore = sound_->played().size();
        const std::size_t entriesBefore = HistoryStore::entries().size();
        recognized_.clear();
        Settings::setBool(SettingsKey::copyToClipboard, row.copy);
        Settings::setBool(SettingsKey::autoSave, row.save);
        Settings::setBool(SettingsKey::playSound, row.sound);
        Settings::setBool(SettingsKey::showQuickAccess, row.quickAccess);

        handleAndWait({ quarters(60, 40), 2, std::nullopt });

        // Allows for a history of at most five entries; from an emptied store the four rows bring
        // it to one, two, three and four.
        EXPECT_EQ(HistoryStore::entries().size(), std::min<std::size_t>(entriesBefore + 1, 5));
        // recognized_ was cleared above, so exactly one reading per row is expected.
        EXPECT_EQ(recognized_, std::vector<QSize> { QSize(60, 40) }) << "every new entry has its text read";
        if (row.copy)
            EXPECT_EQ(clipboardImage().convertToFormat(QImage::Format_RGBA8888), quarters(60, 40));
        else
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        // Only the file named by the fixture's template, Shot.png, may appear in the save folder.
        EXPECT_EQ(savedFiles(), row.save ? QStringList { "Shot.png" } : QStringList {});
        EXPECT_EQ(sound_->played().size() - soundsBefore, row.sound ? 1u : 0u);
        if (row.sound) {
            EXPECT_EQ(sound_->played().back(), "screen-capture");
        }
        EXPECT_EQ(quickAccess_.panel() != nullptr, row.quickAccess);
        if (row.quickAccess) {
            // The panel's capture belongs to the new history entry, so its editor does too.
            ASSERT_TRUE(quickAccess_.capture());
            EXPECT_EQ(
                quickAccess_.capture()->historyID, std::optional<std::string>(HistoryStore::entries().front().id));
        }
    }
}

TEST_F(OutputPipelineTest, DownscalingTouchesOnlyTheClipboardAndTheFile)
{
    Settings::setBool(SettingsKey::autoSave, true);
    Settings::setBool(SettingsKey::downscaleTo1x, true);
    handleAndWait({ quarters(60, 40), 2, std::nullopt });
    // With downscaling on, the capture's 2 halves 60×40 to 30×20 for the clipboard and the saved
    // file, while the history entry keeps the full 60×40.
    EXPECT_EQ(clipboardImage().size(), QSize(30, 20));
    EXPECT_EQ(clipboardImage().dotsPerMeterX(), 2835);
    QImage saved;
    ASSERT_TRUE(saved.load(saveFolder + "/Shot.png"));
    EXPECT_EQ(saved.size(), QSize(30, 20));
    const auto entries = HistoryStore::entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto loaded = HistoryStore::loadEntry(entries[0].id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->capture.image.size(), QSize(60, 40));
}

TEST_F(OutputPipelineTest, APlainPngSaveWritesTheClipboardsBytes)
{
    Settings::setBool(SettingsKey::autoSave, true);
    handleAndWait({ quarters(60, 40), 2, std::nullopt });
    QFile file(saveFolder + "/Shot.png");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the saved file is the very PNG put on the clipboard.
    EXPECT_EQ(file.readAll(), QGuiApplication::clipboard()->mimeData()->data("image/png"));
    // original.png is written by the history's writers, so pending writes are waited for before
    // opening it.
    HistoryStore::waitForPendingWrites();
    QFile original(*HistoryStore::folder(HistoryStore::entries()[0].id) + "/original.png");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // readAll left the file at its end; rewinding lets it be read again for the history copy.
    file.seek(0);
    EXPECT_EQ(original.readAll(), file.readAll()); // one encoding for all three
}

TEST_F(OutputPipelineTest, AFolderThatCantBeCreatedStillLeavesHistoryClipboardAndSound)
{
    // A plain file where the save folder should be makes its subfolder impossible to create, so
    // only the save step fails.
    QFile blocker(saveFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings::setString(SettingsKey::saveFolder, saveFolder + "/inner");
    Settings::setBool(SettingsKey::autoSave, true);

    handleAndWait({ quarters(60, 40), 1, std::nullopt });

    // The failure is logged exactly once and shown as an error toast, while clipboard, history,
    // sound and panel still happen.
    EXPECT_EQ(log.count("Zorvik: failed to save screenshot: couldn't create the folder " + saveFolder + "/inner"), 1);
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_EQ(Toast::panel()->message(), "Couldn't save to " + saveFolder + "/inner");
    EXPECT_EQ(clipboardImage().size(), QSize(60, 40));
    EXPECT_EQ(HistoryStore::entries().size(), 1u);
    EXPECT_EQ(sound_->played().size(), 1u);
    EXPECT_TRUE(quickAccess_.panel());
}

TEST_F(OutputPipelineTest, TheSaveFolderIsShownWithATildeInTheToast)
{
    // The blocking file sits in the real home folder and is removed at the end; the toast shows
    // the path as set, with ~ kept rather than expanded.
    const QString inHome = QDir::homePath() + "/blocked";
    QFile blocker(inHome);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings::setString(SettingsKey::saveFolder, "~/blocked/Shots");
    Settings::setBool(SettingsKey::autoSave, true);
    handleAndWait({ quarters(10, 10), 1, std::nullopt });
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->message(), "Couldn't save to ~/blocked/Shots");
    QFile::remove(inHome);
}

TEST_F(OutputPipelineTest, ACaptureWithAnIdBecomesANewEntry)
{
    // An id coming with the capture isn't taken over: the entry gets an id of its own.
    handleAndWait({ quarters(20, 20), 1, std::string("0A1B2C3D-0000-4000-8000-000000000001") });
    const auto entries = HistoryStore::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].id, "0A1B2C3D-0000-4000-8000-000000000001");
}

TEST_F(OutputPipelineTest, SuccessiveCapturesFinishInTheirOrder)
{
    Settings::setBool(SettingsKey::playSound, false);
    // A large capture and then a small one: the clipboard ends with the small one.
    pipeline_->handle({ quarters(2400, 1600), 1, std::nullopt });
    // Handed in straight after the large one, without waiting, so both are in the pipeline
    // together.
    pipeline_->handle({ quarters(16, 8), 1, std::nullopt });
    ASSERT_TRUE(QTest::qWaitFor([this] { return pipeline_->idle(); }, test::kPatience));
    EXPECT_EQ(clipboardImage().size(), QSize(16, 8));
}

TEST_F(OutputPipelineTest, ACaptureStaysInTheBacklogUntilItsHistoryImagesAreWritten)
{
    Settings::setBool(SettingsKey::playSound, false);
    // Without the fixture's reading, which reads the stored image on the spot.
    pipeline_ = std::make_unique<AfterCapture>(std::make_unique<test::FakeSoundPlayer>(), nullptr);
    // The history's writers are kept busy: the capture's other steps end, its images wait.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Its destructor sets the flag, so the busy writers are let go even when an ASSERT below
    // returns early.
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { *flag = true; }
    } releaseAtEnd { release };
    // One waiting task per thread of the history writer pool holds every thread until the flag is
    // set.
    QThreadPool& writers = WorkerPools::current().historyWriter();
    for (int i = 0; i < writers.maxThreadCount(); ++i)
        writers.start([release] {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });

    const QImage image = quarters(64, 32);
    pipeline_->handle({ image, 1, std::nullopt });
    // The capture counts as held, by its image's sizeInBytes, from the moment it is handed in.
    EXPECT_EQ(pipeline_->backlog()->held(), image.sizeInBytes());
    ASSERT_TRUE(QTest::qWaitFor([this] { return pipeline_->idle(); }, test::kPatience));
    EXPECT_EQ(clipboardImage().size(), image.size());
    EXPECT_EQ(pipeline_->backlog()->held(), image.sizeInBytes()) << "it left the backlog before it was on disk";

    *release = true;
    // Once the writers are freed, the held count falls to zero as the history images get written.
    EXPECT_TRUE(QTest::qWaitFor([this] { return pipeline_->backlog()->held() == 0; }, test::kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
