// What the composition root gives the application, given to every test process that links the
// application: its worker pools, and for each test the settings of a fresh start.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"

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
    }
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new AppEnvironment);
const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return true;
}();

} // namespace
