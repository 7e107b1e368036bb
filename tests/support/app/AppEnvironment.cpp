// What the composition root gives the application, given to every test process that links the
// application: its worker pools.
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

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
