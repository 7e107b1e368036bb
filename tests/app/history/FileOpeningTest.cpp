#include "ZorvApp/history/FileOpening.h"

#include "support/app/HistoryFixture.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using FileOpeningTest = test::HistoryFixture;

TEST_F(FileOpeningTest, ALongOpenShowsItsProgressAndCancelDropsItsResult)
{
    std::atomic<bool> release { false };
    std::atomic<bool> sawCancel { false };
    bool finished = false;
    // Whatever fails below, the worker is let go before the fixture waits for it.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtEnd { release };
    FileOpening::start("big.png", [&](const ImageFile::Options& options) -> FileOpening::Finish {
        options.progress(0.5);
        // Stands for a decode that takes a while: it ends once the test lets it, or at Cancel.
        while (!release && !options.cancel->load())
            std::this_thread::yield();
        sawCancel = options.cancel->load();
        return [&] { finished = true; };
    });
    // The main thread goes on while the file is read.
    EXPECT_EQ(FileOpening::running(), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return FileOpening::progressWindow() != nullptr; }, 10000));
    QProgressDialog* window = FileOpening::progressWindow();
    EXPECT_EQ(window->labelText(), "Opening big.png…");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->value() == 500; }, 10000));

    QPushButton* cancel = window->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    waitForOpens();
    release = true;
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(finished) << "a cancelled open is not taken in";
    EXPECT_EQ(FileOpening::progressWindow(), nullptr);
}

TEST_F(FileOpeningTest, OpensFinishOnTheMainThreadInTheirOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        FileOpening::start(QString::number(i), [&order, i](const ImageFile::Options&) -> FileOpening::Finish {
            return [&order, i] { order.push_back(i); };
        });
    }
    waitForOpens();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
