#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zorv {
namespace {

// The official MCP client drives the real executable over pipes (tests/agent/node/e2e.mjs);
// the client library is installed from the lock file when it is missing.
TEST(AgentClient, OfficialClientRunsEveryToolEndToEnd)
{
    const QString folder = QStringLiteral(ZORV_SOURCE_DIR "/tests/agent/node");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is needed for the MCP client test (scripts/setup.sh installs it)";

    if (!QFileInfo::exists(folder + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json"))) {
        const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
        ASSERT_FALSE(npm.isEmpty()) << "npm is needed to install the MCP client";
        QProcess install;
        install.setWorkingDirectory(folder);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(npm, { QStringLiteral("ci"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund") });
        ASSERT_TRUE(install.waitForFinished(240000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    // The agent announces its changes on the session bus: give it one of its own.
    test::PrivateSessionBus bus;
    QProcess client;
    client.setWorkingDirectory(folder);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(node, { QStringLiteral("e2e.mjs"), QStringLiteral(ZORV_EXECUTABLE) });
    ASSERT_TRUE(client.waitForFinished(240000));
    const std::string output = client.readAll().toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << output;
    EXPECT_NE(output.find(" passed, 0 failed"), std::string::npos) << output;
}

} // namespace
} // namespace zorv
