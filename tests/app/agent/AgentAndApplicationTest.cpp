#include "ZorvApp/present/BackgroundStore.h"
#include "support/TestEnvironment.h"
#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// The real agent process and this process (standing for the running application) change the
// library at the same time: no change is lost, and the application hears about the agent's.
TEST(AgentAndApplication, EditTheLibraryTogetherWithoutLosingChanges)
{
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started());
    const fs::path config
        = fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
    test::writeFile(config / "Zorv" / "Zorvik.conf", "[General]\nagentsManageBackgrounds=true\n");
    // Other tests of this process start from no settings and no library.
    struct Cleanup {
        fs::path settings;
        fs::path library;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove(settings, ignored);
            fs::remove_all(library, ignored);
        }
    } cleanup { config / "Zorv" / "Zorvik.conf", BackgroundStore::shared().folder().toStdString() };

    BackgroundStore application(BackgroundStore::shared().folder());
    application.watchOtherProcesses();
    QSignalSpy heard(&application, &BackgroundStore::backgroundsChanged);

    constexpr int kEach = 30;
    QProcess agent;
    agent.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
    ASSERT_TRUE(agent.waitForStarted(test::kPatience));
    QByteArray requests;
    for (int i = 0; i < kEach; ++i)
        requests += QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(i)
            + R"(,"method":"tools/call","params":{"name":"create_gradient","arguments":{"name":"agent )"
            + QByteArray::number(i)
            + R"(","colors":["#000","#fff"],"width":64,"height":64}}})"
              "\n";
    agent.write(requests);
    for (int i = 0; i < kEach; ++i) {
        application.edit([i](BackgroundLibrary& library) {
            GradientFill fill;
            fill.stops = { { RGBA { 1, 1, 1, 1 }, 0 }, { RGBA { 0, 0, 0, 1 }, 1 } };
            library.add({ "APP-" + std::to_string(i), "app", CustomBackground::Content::gradient(fill) });
        });
    }
    agent.closeWriteChannel();
    ASSERT_TRUE(agent.waitForFinished(test::kPatience));
    EXPECT_EQ(agent.exitCode(), 0);
    const QList<QByteArray> replies = agent.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(replies.size(), kEach);
    for (const QByteArray& reply : replies)
        EXPECT_TRUE(reply.contains(R"("isError":false)")) << reply.toStdString();

    EXPECT_EQ(application.loadFromDisk().backgrounds.size(), 2u * kEach);

    // One more change by the agent alone: the application re-reads the file on its notice.
    QCoreApplication::processEvents();
    heard.clear();
    QProcess last;
    last.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
    ASSERT_TRUE(last.waitForStarted(test::kPatience));
    last.write(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_gradient","arguments":{"name":"agent last","colors":["#000","#fff"],"width":64,"height":64}}})"
        "\n");
    last.closeWriteChannel();
    ASSERT_TRUE(last.waitForFinished(test::kPatience));
    ASSERT_TRUE(heard.count() > 0 || heard.wait(test::kPatience));
    const BackgroundLibrary seen = application.library(); // the cache the notice refreshed
    ASSERT_EQ(seen.backgrounds.size(), 2u * kEach + 1);
    EXPECT_EQ(seen.backgrounds.back().name, "agent last");
}

// The agent process started with a settings file it can't read says so at every tool, rather than
// asking for agents to be turned on, and never waits on a FIFO there.
TEST(AgentAndApplication, TheAgentSaysWhenItCantReadTheSettingsFile)
{
    const fs::path settings
        = fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()) / "Zorv"
        / "Zorvik.conf";
    const std::pair<const char*, std::function<void()>> blockers[] = {
        { "folder", [&] { fs::create_directories(settings / "inside"); } },
        { "fifo", [&] { ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0); } },
    };
    for (const auto& [name, block] : blockers) {
        SCOPED_TRACE(name);
        fs::remove_all(settings);
        fs::create_directories(settings.parent_path());
        ASSERT_NO_FATAL_FAILURE(block());
        QProcess agent;
        agent.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
        ASSERT_TRUE(agent.waitForStarted(test::kPatience));
        agent.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_backgrounds"}})"
                    "\n");
        agent.closeWriteChannel();
        ASSERT_TRUE(agent.waitForFinished(test::kPatience));
        EXPECT_EQ(agent.exitCode(), 0);
        const QByteArray reply = agent.readAllStandardOutput();
        EXPECT_TRUE(reply.contains(R"("isError":true)")) << reply.toStdString();
        EXPECT_TRUE(reply.contains("can't read its settings file " + QByteArray(settings.c_str())))
            << reply.toStdString();
        EXPECT_FALSE(reply.contains("Turn on Preferences")) << reply.toStdString();
    }
    fs::remove_all(settings);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
