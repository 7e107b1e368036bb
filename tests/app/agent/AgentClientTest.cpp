#include "support/TestEnvironment.h"
#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The official MCP client drives the real executable over pipes (tests/agent/node/e2e.mjs). Its
// packages are installed before the tests run (scripts/install-agent-client.sh), never here: an
// install racing another one empties the folder under it.
TEST(AgentClient, OfficialClientRunsEveryToolEndToEnd)
{
    const QString folder = QStringLiteral(ZORV_AGENT_CLIENT_DIR);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is needed for the MCP client test (scripts/setup.sh installs it)";
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")))
        << "the MCP client is not installed: scripts/install-agent-client.sh " ZORV_AGENT_CLIENT_DIR
           " (make test runs it)";

    // The agent announces its changes on the session bus: give it one of its own.
    test::PrivateSessionBus bus;
    QProcess client;
    client.setWorkingDirectory(folder);
    client.setProcessChannelMode(QProcess::MergedChannels);
    // The script is a link to the source tree's; resolved from the link, it finds the packages.
    client.start(node,
        { QStringLiteral("--preserve-symlinks-main"), QStringLiteral("e2e.mjs"), QStringLiteral(ZORV_EXECUTABLE) });
    ASSERT_TRUE(client.waitForFinished(2 * test::kPatience)); // a whole session of requests
    const std::string output = client.readAll().toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << output;
    EXPECT_NE(output.find(" passed, 0 failed"), std::string::npos) << output;
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
