#include "platform/process/ProcessRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono_literals;

TEST(ProcessRunner, RunsWithoutAShell)
{
    ProcessRunner runner(std::chrono::milliseconds(test::kPatience)); // a busy machine may start programs slowly
    // Arguments reach the program as they are: nothing is expanded or split.
    EXPECT_EQ(runner.run("printf", { "%s|", "a b", "$HOME", "'q'; echo no" }), "a b|$HOME|'q'; echo no|");
    EXPECT_EQ(runner.run("true", {}), "");
}

TEST(ProcessRunner, FailuresGiveNothing)
{
    ProcessRunner runner(300ms);
    EXPECT_EQ(runner.run("zorv-no-such-program", {}), std::nullopt);
    EXPECT_EQ(runner.run("false", {}), std::nullopt);
    EXPECT_EQ(runner.run("sh", { "-c", "echo partial; exit 3" }), std::nullopt);
    // A program that never ends by itself is ended: were it waited for, this would never return.
    EXPECT_EQ(runner.run("sleep", { "infinity" }), std::nullopt) << "a slow program is not waited for";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
