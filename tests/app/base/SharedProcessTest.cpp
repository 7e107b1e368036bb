// Tests share a process (shards, or a whole suite at once): what one test leaves running or
// remembered must not reach the next. The two halves below show it only when they run one after
// the other in one process, which the suite's shards don't promise: the test at the end runs them
// so, in a process of their own.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/HistoryStore.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

fs::path leftoverFile()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString())
        / "left-by-an-earlier-test";
}

// A pool job held until its test returns, which then writes into the test's folders.
struct HeldJob {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Run only by the test below.
TEST(SharedProcessHalves, DISABLED_AnEarlierTestLeavesWorkRunningAndStoresRemembering)
{
    Settings::registerDefaults();
    auto held = std::make_shared<HeldJob>();
    WorkerPools::current().thumbnails().start([held, file = leftoverFile()] {
        std::unique_lock lock(held->mutex);
        held->changed.wait(lock, [&] { return held->released; });
        std::ofstream(file) << "written after the test had ended";
    });
    struct ReleaseOnReturn {
        std::shared_ptr<HeldJob> job;
        ~ReleaseOnReturn() { job->release(); }
    } releaseOnReturn { held };

    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    // Its images are still being written when the test ends, and their notice is queued after.
    const std::optional<std::string> id = HistoryStore::add({ image, 1, std::nullopt });
    ASSERT_TRUE(id);
    HistoryStore::retain(*id);
    HistoryStore::storeRecognizedText(*id, "left behind");
    EXPECT_EQ(HistoryStore::recognizedTextCount(), 1u);
}

TEST(SharedProcessHalves, DISABLED_ALaterTestInTheSameProcessSeesNoneOfIt)
{
    int notices = 0;
    QObject context;
    QObject::connect(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged, &context, [&] { ++notices; });
    WorkerPools::current().waitForDone();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(notices, 0) << "a history notice of the earlier test's write";
    EXPECT_FALSE(HistoryStore::hasPendingWrites());
    EXPECT_EQ(HistoryStore::recognizedTextCount(), 0u);
    EXPECT_TRUE(HistoryStore::entries().empty());
    EXPECT_FALSE(fs::exists(leftoverFile())) << "written into this test's folders by the earlier test's job";
}

TEST(SharedProcess, ALaterTestInTheSameProcessSeesNoneOfAnEarlierOne)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A process of the suite's own kind, not a shard, with folders of its own.
    for (const char* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_OUTPUT",
             "GTEST_SHUFFLE", "GTEST_REPEAT", "ZORV_TEST_ROOT" })
        environment.remove(QString::fromLatin1(name));
    QProcess halves;
    halves.setProcessEnvironment(environment);
    halves.setProcessChannelMode(QProcess::MergedChannels);
    halves.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=SharedProcessHalves.*", "--gtest_also_run_disabled_tests" });
    ASSERT_TRUE(halves.waitForFinished(2 * test::kPatience)); // every half, one after another
    const QString output = QString::fromUtf8(halves.readAll());
    EXPECT_EQ(halves.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(halves.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests.")) << output.toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
