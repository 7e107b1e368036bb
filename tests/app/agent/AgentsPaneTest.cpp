/*
 * Tests the agents settings pane against a settings file of its own. The permission switch stores
 * its value at once and shows or hides the setup snippets. The snippets quote the executable's
 * path for the shell and for a JSON config, and the copy button puts the shown text on the
 * clipboard, then turns back. Finally, a real agent process started with --mcp refuses and allows
 * tool calls as the switch flips.
 */
#include "ZorvApp/agent/AgentsPane.h"
#include "ZorvApp/base/Settings.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

class AgentsPaneTest : public testing::Test {
protected:
    // Each test gets a fresh settings file in its temporary folder, with the defaults registered
    // again, so no value carries over from another test.
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }
    test::TempDir folder;
};

TEST_F(AgentsPaneTest, SwitchStoresAtOnceAndShowsTheSnippetsOnlyWhileOn)
{
    AgentsPane pane(QStringLiteral("/opt/Zorvik/bin/zorvik"));
    EXPECT_FALSE(pane.allowSwitch()->isChecked());
    EXPECT_TRUE(pane.snippets()->isHidden());
    EXPECT_FALSE(Settings::contains(SettingsKey::agentsManageBackgrounds)); // showing writes nothing

    pane.allowSwitch()->click();
    EXPECT_TRUE(Settings::boolValue(SettingsKey::agentsManageBackgrounds));
    EXPECT_FALSE(pane.snippets()->isHidden());
    pane.allowSwitch()->click();
    // Switching off writes false rather than removing the key, so the key is still there.
    EXPECT_TRUE(Settings::contains(SettingsKey::agentsManageBackgrounds));
    EXPECT_FALSE(Settings::boolValue(SettingsKey::agentsManageBackgrounds));
    EXPECT_TRUE(pane.snippets()->isHidden());

    Settings::setBool(SettingsKey::agentsManageBackgrounds, true);
    // A pane built after the setting is stored reads it back: the switch is on and the snippets
    // are shown.
    AgentsPane again(QStringLiteral("/opt/Zorvik/bin/zorvik"));
    EXPECT_TRUE(again.allowSwitch()->isChecked());
    EXPECT_FALSE(again.snippets()->isHidden());
}

TEST_F(AgentsPaneTest, SnippetsNameThisExecutableQuotedForTheShell)
{
    struct Row {
        const char* name;
        QString path;
        QString command;
    };
    // The third path holds a double quote, backquotes and a dollar sign, so the expected text
    // single-quotes it and writes its one single quote as close, escaped quote, reopen.
    const Row rows[] = {
        { "plain", "/usr/bin/zorvik", "claude mcp add zorvik -- \"/usr/bin/zorvik\" --mcp" },
        { "spaces", "/opt/My Apps/zorvik", "claude mcp add zorvik -- \"/opt/My Apps/zorvik\" --mcp" },
        { "shell_characters", "/opt/$x`y`\"z'/zorvik", "claude mcp add zorvik -- '/opt/$x`y`\"z'\\''/zorvik' --mcp" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentsPane::claudeCodeCommand(row.path), row.command);
    }
    EXPECT_EQ(AgentsPane::configJSON("/opt/My Apps/zorvik"),
        "{\n"
        "  \"mcpServers\" : {\n"
        "    \"zorvik\" : {\n"
        "      \"args\" : [\n"
        "        \"--mcp\"\n"
        "      ],\n"
        "      \"command\" : \"/opt/My Apps/zorvik\"\n"
        "    }\n"
        "  }\n"
        "}");
    // A pane built without a path describes the running binary itself.
    AgentsPane pane;
    EXPECT_EQ(pane.commandSnippet()->text(), AgentsPane::claudeCodeCommand(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(pane.configSnippet()->text(), AgentsPane::configJSON(QCoreApplication::applicationFilePath()));
}

TEST_F(AgentsPaneTest, CopyPutsExactlyTheShownTextOnTheClipboardForAMoment)
{
    AgentsPane pane(QStringLiteral("/usr/bin/zorvik"));
    QApplication::clipboard()->setText("something else");
    SetupSnippet* snippet = pane.configSnippet();
    snippet->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), snippet->text());
    EXPECT_EQ(snippet->copyButton()->text(), "Copied");
    // The label goes back to Copy after a while; QTRY polls until it does or the patience runs
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(snippet->copyButton()->text(), QStringLiteral("Copy"), test::kPatience);
}

// The switch is what a running agent server asks at its next call.
TEST(AgentsPaneGate, TheSwitchOpensTheGateOfARunningAgentServer)
{
    Settings::useFile(QString()); // the file the agent server reads
    const fs::path file = Settings::filePath().toStdString();
    // Removes the shared settings file however the test ends, so later runs don't see the switch
    // left on.
    struct Cleanup {
        fs::path file;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } cleanup { file };
    Settings::setBool(SettingsKey::agentsManageBackgrounds, false); // whatever an earlier test left

    QProcess agent;
    agent.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
    ASSERT_TRUE(agent.waitForStarted(test::kPatience));
    // Sends one list_backgrounds call with the given id as a single JSON line and waits for one
    // reply line; an empty array means no reply came within the patience.
    const auto call = [&agent](int id) {
        agent.write(QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(id)
            + R"(,"method":"tools/call","params":{"name":"list_backgrounds","arguments":{}}})"
              "\n");
        while (!agent.canReadLine())
            if (!agent.waitForReadyRead(test::kPatience))
                return QByteArray();
        return agent.readLine();
    };

    AgentsPane pane(QStringLiteral("/usr/bin/zorvik"));
    const QByteArray refused = call(1);
    EXPECT_TRUE(refused.contains(R"("isError":true)")) << refused.toStdString();
    // Each click writes the setting at once, and the already running agent sees it on its very
    // next call, with no restart.
    pane.allowSwitch()->click();
    const QByteArray allowed = call(2);
    EXPECT_TRUE(allowed.contains(R"("isError":false)")) << allowed.toStdString();
    pane.allowSwitch()->click();
    const QByteArray closed = call(3);
    EXPECT_TRUE(closed.contains(R"("isError":true)")) << closed.toStdString();

    // Closing the agent's input ends its session, so it should exit on its own.
    agent.closeWriteChannel();
    EXPECT_TRUE(agent.waitForFinished(test::kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
