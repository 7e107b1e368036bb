// What the composition root gives the application, given to every test process that links the
// application: its worker pools; for each test the settings of a fresh start, and at its end the
// work it left finished and the stores' memory of it dropped.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/SettingsFile.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/TilePictures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override { pools_ = std::make_unique<zorv::WorkerPools>(); }
    void TearDown() override { pools_.reset(); }

private:
    std::unique_ptr<zorv::WorkerPools> pools_;
};

// Tests share a process: each starts as a process of its own would, with nothing registered and
// the settings read afresh from its own (emptied) HOME.
class FreshSettings : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        zorv::Settings::clearRegisteredDefaults();
        zorv::Settings::useFile({});
        zorv::SettingsFile::forgetProblem();
    }
};

// What a test left running ends before its folders are emptied, as at a quit: opens are
// cancelled, pinned shots closed, the pools' jobs finished and what they report back taken in,
// which may start more. Then the stores forget what they remember of the test.
void settle()
{
    zorv::FileOpening::cancelAll();
    zorv::PinWindowController::closeAll();
    zorv::WorkerPools& pools = zorv::WorkerPools::current();
    do {
        pools.waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!pools.isIdle());
    zorv::HistoryStore::resetProcessState();
    zorv::BackgroundStore::shared().forgetCachedLibrary();
    zorv::BackgroundImages::clearCaches();
    zorv::TilePictures::shared().clear();
}

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new AppEnvironment);
const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    zorv::test::settleAfterEachTest(settle);
    return true;
}();

} // namespace
