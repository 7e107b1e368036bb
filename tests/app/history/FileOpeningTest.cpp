/*
 * Tests the background opening of image files. Each FileOpening::start takes a name and a decode
 * that runs off the main thread. The decode reports progress, polls a shared cancel flag, may
 * reserve memory, and returns a finish step for the main thread to run. Decodes here spin on
 * atomics until the test lets them go, and Release sets that flag at scope end so a failed
 * assertion can't leave a worker spinning. The tests cover the progress window and its Cancel,
 * finishes in start order, a small file overtaking a held large one, and that two largest-budget
 * reservations never overlap.
 */
#include "ZorvApp/history/FileOpening.h"

#include "support/TestEnvironment.h"
#include "support/app/HistoryFixture.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using FileOpeningTest = test::HistoryFixture;

// Lets a worker go, whatever fails, before the fixture waits for it.
struct Release {
    // The flag is held by reference, so it must be declared before its Release and outlive it.
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
};

TEST_F(FileOpeningTest, ALongOpenShowsItsProgressAndCancelDropsItsResult)
{
    std::atomic<bool> release { false };
    std::atomic<bool> sawCancel { false };
    bool finished = false;
    // Whatever fails below, the worker is let go before the fixture waits for it.
    Release releaseAtEnd { release };
    FileOpening::start("big.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
        options.progress(0.5);
        // Stands for a decode that takes a while: it ends once the test lets it, or at Cancel.
        while (!release && !options.cancel->load())
            std::this_thread::yield();
        // Recorded so the test can tell that the loop ended through Cancel and not through
        // release.
        sawCancel = options.cancel->load();
        return [&] { finished = true; };
    });
    // The main thread goes on while the file is read.
    EXPECT_EQ(FileOpening::running(), 1);
    // Polled, because start returns without promising that the window is already up.
    ASSERT_TRUE(QTest::qWaitFor([] { return FileOpening::progressWindow() != nullptr; }, test::kPatience));
    QProgressDialog* window = FileOpening::progressWindow();
    EXPECT_EQ(window->labelText(), "Opening big.png…");
    // The worker's progress(0.5) is expected to show as the window value 500.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->value() == 500; }, test::kPatience));

    QPushButton* cancel = window->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    // release stays false until after this wait, so the worker can only have ended through Cancel,
    // which sawCancel then confirms.
    waitForOpens();
    release = true;
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(finished) << "a cancelled open is not taken in";
    EXPECT_EQ(FileOpening::progressWindow(), nullptr);
}

TEST_F(FileOpeningTest, OpensFinishOnTheMainThreadInTheirOrder)
{
    std::vector<int> order;
    // Three opens with nothing to wait on in their decodes: their finishes must still run 0, 1, 2
    // on the main thread, whatever order the workers end in.
    for (int i = 0; i < 3; ++i) {
        FileOpening::start(QString::number(i), [&order, i](const ImageFile::Options&) -> FileOpening::Finish {
            return [&order, i] { order.push_back(i); };
        });
    }
    waitForOpens();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
}

TEST_F(FileOpeningTest, ASmallFileArrivesWhileALargeOneIsStillOpening)
{
    struct Row {
        const char* name;
        // Whether the large open tells the size of its image before decoding it.
        bool tellsItsSize;
    };
    // The first row's large open holds 16384 × 16384 × 4 = 1,073,741,824 bytes; the second
    // reserves nothing, so the small file must overtake a large open of unknown size as well.
    for (const Row row : { Row { "large_image", true }, Row { "slow_file_of_unknown_size", false } }) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> release { false };
        Release releaseAtEnd { release };
        std::vector<std::string> taken;
        FileOpening::start("large.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
            // The decoded size of a 16384 x 16384 image.
            if (row.tellsItsSize && !options.reserve(16384LL * 16384 * 4))
                return {};
            // Stands for a decode that takes a while: it ends once the test lets it.
            while (!release && !options.cancel->load())
                std::this_thread::yield();
            return [&] { taken.push_back("large"); };
        });
        FileOpening::start("small.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
            // 300 × 200 × 4 = 240,000 bytes, which must be granted while the large open still
            // holds its share.
            if (!options.reserve(300 * 200 * 4))
                return {};
            return [&] { taken.push_back("small"); };
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !taken.empty(); }, test::kPatience)) << "the small file waited";
        EXPECT_EQ(taken, std::vector<std::string> { "small" });
        // The large open still counts as running after the small one was taken in.
        EXPECT_EQ(FileOpening::running(), 1);
        release = true;
        waitForOpens();
        EXPECT_EQ(taken, (std::vector<std::string> { "small", "large" }));
    }
}

TEST_F(FileOpeningTest, LargeImagesTakeTurnsWithinTheMemoryBound)
{
    // Both opens ask for the whole default budget, so the two reservations can't be granted side
    // by side.
    const qint64 largest = ImageFile::defaultBudget();
    std::atomic<bool> firstHolds { false };
    std::atomic<bool> letFirstGo { false };
    std::atomic<bool> firstDone { false };
    std::atomic<bool> secondAsks { false };
    std::atomic<bool> secondSawFirstDone { false };
    Release releaseAtEnd { letFirstGo };
    FileOpening::start("first.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
        if (!options.reserve(largest))
            return {};
        firstHolds = true;
        while (!letFirstGo && !options.cancel->load())
            std::this_thread::yield();
        firstDone = true;
        return [] {};
    });
    FileOpening::start("second.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
        // The second asks only once the first holds its reservation, so its reserve has to wait
        // for the first to end.
        while (!firstHolds && !options.cancel->load())
            std::this_thread::yield();
        secondAsks = true;
        if (options.reserve(largest))
            secondSawFirstDone = firstDone.load();
        return [] {};
    });
    // The first is let go only after the second has asked, so a reserve that didn't wait would
    // record firstDone as false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondAsks.load(); }, test::kPatience));
    letFirstGo = true;
    waitForOpens();
    EXPECT_TRUE(secondSawFirstDone) << "two of the largest images were decoded side by side";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
