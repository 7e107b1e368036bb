// What a later start of the real executable does, with the tray of the private X session
// present: options are answered on the spot, a plain start reaches the running copy.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

struct Finished {
    int exitCode = -1; // -1: still running when the patience ran out, or crashed
    QString output;
    QString errors;
};

// Runs a later start to its end; one that keeps running is ended and reported as -1.
Finished start(const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(), int patience = kPatience)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ZORV_EXECUTABLE, arguments);
    process.closeWriteChannel();
    Finished finished;
    if (!process.waitForFinished(patience) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kPatience);
        return finished;
    }
    finished.exitCode = process.exitCode();
    finished.output = QString::fromUtf8(process.readAllStandardOutput());
    finished.errors = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

class LaterStart : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }
    QString previousSettings = Settings::filePath();
};

TEST_F(LaterStart, OptionsAreAnsweredWithoutStartingOrReachingTheApplication)
{
    test::ZorvikProcess running({
        .ownFolders = true,
        .isReady = [] { return test::trayIconEmbedded() && test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(running.ready()) << running.log().toStdString();
    // Something to open, so that a start reaching the running copy shows in its log.
    ASSERT_TRUE(test::captureToNewPanel()) << running.log().toStdString();

    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove("DISPLAY");
    noDisplay.remove("QT_QPA_PLATFORM");
    struct Row {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
        int exitCode;
        QString output; // start of standard output
        QString errors; // start of standard error
    };
    const QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    const Row rows[] = {
        { "long_help", { "--help" }, session, 0, "Usage: zorvik [FILE...]\n", "" },
        { "short_help", { "-h" }, session, 0, "Usage: zorvik [FILE...]\n", "" },
        { "help_without_a_display", { "--help" }, noDisplay, 0, "Usage: zorvik [FILE...]\n", "" },
        { "version", { "--version" }, session, 0, "Zorvik ", "" },
        { "version_after_a_qt_option", { "-platform", "offscreen", "--version" }, session, 0, "Zorvik ", "" },
        { "unknown_option", { "--bogus" }, session, 2, "",
            "zorvik: unknown option --bogus\n\nUsage: zorvik [FILE...]\n" },
        { "unknown_before_a_file", { "-x", "shot.png" }, session, 2, "", "zorvik: unknown option -x\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Finished finished = start(row.arguments, row.environment);
        EXPECT_EQ(finished.exitCode, row.exitCode) << finished.errors.toStdString();
        // Nothing expected means nothing at all.
        auto matches = [](const QString& text, const QString& start) {
            return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
        };
        EXPECT_TRUE(matches(finished.output, row.output)) << finished.output.toStdString();
        EXPECT_TRUE(matches(finished.errors, row.errors)) << finished.errors.toStdString();
    }
    // None of them reached the running copy; a plain start does.
    QTest::qWait(500);
    EXPECT_TRUE(test::editorWindows().empty()) << running.log().toStdString();
    EXPECT_EQ(start({}).exitCode, 0);
    EXPECT_TRUE(test::waitForEditors(1)) << running.log().toStdString();
    EXPECT_TRUE(running.running());
    EXPECT_EQ(running.terminate(), 0);
}

TEST_F(LaterStart, WithATrayAPlainStartOpensTheNewestCaptureInTheRunningCopy)
{
    test::ZorvikProcess running({
        .ownFolders = true,
        .isReady = [] { return test::trayIconEmbedded() && test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(running.ready()) << running.log().toStdString();
    // Nothing captured yet: a beep only.
    EXPECT_EQ(start({}).exitCode, 0);

    ASSERT_TRUE(test::captureToNewPanel()) << running.log().toStdString();
    ASSERT_EQ(running.historyFolders().size(), 1);

    // The corner thumbnail and the tray icon are on screen; neither is a window to bring forward.
    EXPECT_EQ(start({}).exitCode, 0);
    EXPECT_TRUE(test::waitForEditors(1)) << running.log().toStdString();
    // Now the editor is a window to bring forward: a second reopening opens no other.
    EXPECT_EQ(start({}).exitCode, 0);
    QTest::qWait(1000);
    EXPECT_EQ(test::editorWindows().size(), 1U) << running.log().toStdString();
    EXPECT_EQ(running.terminate(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
