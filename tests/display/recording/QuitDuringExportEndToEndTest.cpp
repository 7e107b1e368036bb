// The real executable quits while the recording editor exports: the export is cancelled, the
// process ends, and neither a temporary file nor a helper process stays behind. How soon it ends
// is measured by scripts/bench-quit.sh.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

QString temporaryRecordings()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Zorv-Recordings"));
}

QStringList temporaryFiles()
{
    return QDir(temporaryRecordings()).entryList(QDir::Files | QDir::Hidden);
}

// The processes whose parent is `pid`.
QStringList childrenOf(qint64 pid)
{
    const QString list = test::runProgram(QStringLiteral("ps"), { "-o", "pid=", "--ppid", QString::number(pid) });
    return list.split('\n', Qt::SkipEmptyParts);
}

bool alive(const QString& pid)
{
    return ::kill(static_cast<pid_t>(pid.trimmed().toLongLong()), 0) == 0;
}

// A recording project of a long test pattern with sound, the newest one: a plain later start
// opens its editor.
void seedProject(const QString& root)
{
    const std::filesystem::path folder = std::filesystem::path(root.toStdString()) / "20261215-020000-ABCDEF";
    std::filesystem::create_directories(folder);
    test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=1280x720:rate=30 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000 -t 30 -pix_fmt yuv420p -c:v libx264 -preset ultrafast "
                        "-c:a aac "
        + test::shellQuoted((folder / "raw.mp4").string()));
    test::writeFile(folder / "info.json",
        R"({"fps":30,"showsCursor":false,"showsClicks":false,"created":"2026-12-15T02:00:00Z","duration":30})");
}

TEST(QuitDuringExportEndToEnd, QuittingCancelsTheExportAndLeavesNothingBehind)
{
    struct Row {
        const char* name;
        const char* key;
    };
    const Row rows[] = { { "mp4", "ctrl+s" }, { "gif", "ctrl+shift+s" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString previousSettings = Settings::filePath();
        test::ZorvikProcess zorvik({
            .ownFolders = true,
            .configure = [] { Settings::setString(SettingsKey::saveFolder, "~/E2E Quit"); },
            .isReady = [] { return test::trayIconEmbedded() && test::keyTaken('1', kXSuperShift); },
            .patience = kPatience,
        });
        const QString folder = QDir::homePath() + "/E2E Quit";
        QDir(folder).removeRecursively();
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        seedProject(zorvik.recordingsRoot());

        // A later plain start opens the newest recording in the running copy.
        const QString title = QStringLiteral("Edit Recording — Not saved yet");
        QProcess later;
        later.start(ZORV_EXECUTABLE, {});
        ASSERT_TRUE(later.waitForFinished(kPatience));
        ASSERT_TRUE(test::waitForNewWindow(title, {})) << zorvik.log().toStdString();
        const QString editor = *test::windowsNamed(title).begin();
        ASSERT_TRUE(test::xdotool({ "windowactivate", "--sync", editor }));
        ASSERT_TRUE(test::xdotool({ "key", row.key }));
        // Under way: its file is being written in the temporary folder.
        ASSERT_TRUE(QTest::qWaitFor([] { return !temporaryFiles().isEmpty(); }, kPatience))
            << zorvik.log().toStdString();
        const QStringList helpers = childrenOf(zorvik.processId());

        // A quit that waited for the export would leave its file in the save folder.
        EXPECT_EQ(zorvik.terminate(), 0) << zorvik.log().toStdString();
        EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
        for (const QString& pid : helpers)
            EXPECT_FALSE(alive(pid)) << pid.toStdString();
        EXPECT_FALSE(zorvik.log().contains("export failed")) << zorvik.log().toStdString();
        QDir(folder).removeRecursively();
        Settings::useFile(previousSettings);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
