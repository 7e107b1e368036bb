#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/PrivateXServer.h"
#include "display/support/ZorvikProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;

// One running copy of the real executable, its standard error collected line by line.
class Zorvik : public test::ZorvikProcess {
public:
    explicit Zorvik(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QStringList& arguments = {})
        : ZorvikProcess({ .environment = environment, .arguments = arguments, .patience = kPatience })
    {
    }
};

// Whether the area overlay is on screen.
bool overlayShown()
{
    return test::overlaysShown() > 0;
}

void pressKeys(const QString& keys)
{
    ASSERT_TRUE(test::xdotool({ "key", keys }));
}

struct Finished {
    int exitCode;
    QString standardError;
};

Finished runToEnd(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(ZORV_EXECUTABLE, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(kPatience) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kPatience);
        return { -1, {} };
    }
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardError()) };
}

void makeTempContents()
{
    const QString temp = QDir::tempPath();
    for (const QString& folder : { temp + "/Zorv/drag", temp + "/Zorv-Recordings/run" }) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/left.bin");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

bool tempFoldersGone()
{
    const QString temp = QDir::tempPath();
    return !QDir(temp + "/Zorv").exists() && !QDir(temp + "/Zorv-Recordings").exists();
}

TEST(ShellEndToEnd, StartsInTheTrayAnswersHotKeysHandsOverAndQuitsCleanly)
{
    makeTempContents();
    Zorvik first;
    ASSERT_TRUE(first.started());
    EXPECT_TRUE(QTest::qWaitFor(test::trayIconEmbedded, kPatience)) << first.log().toStdString();
    EXPECT_TRUE(tempFoldersGone()); // emptied at start

    // A default hot key: Super+Shift+2 captures an area.
    pressKeys("super+shift+2");
    EXPECT_TRUE(QTest::qWaitFor(overlayShown, kPatience)) << first.log().toStdString();
    pressKeys("Escape");
    EXPECT_TRUE(QTest::qWaitFor([] { return !overlayShown(); }, kPatience));

    // A later launch hands its files to the running copy (relative to its own folder) and ends.
    test::TempDir elsewhere;
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkRed);
    ASSERT_TRUE(shot.save(QString::fromStdString((elsewhere / "shot.png").string())));
    const Finished second = runToEnd(
        { "shot.png" }, QProcessEnvironment::systemEnvironment(), QString::fromStdString(elsewhere.path().string()));
    EXPECT_EQ(second.exitCode, 0);
    // The image became a history entry opened in the editor.
    EXPECT_TRUE(test::waitForEditors(1)) << first.log().toStdString();
    EXPECT_EQ(runToEnd({}, QProcessEnvironment::systemEnvironment()).exitCode, 0); // a plain reopen
    EXPECT_TRUE(first.running());

    makeTempContents();
    EXPECT_EQ(first.terminate(), 0);
    EXPECT_TRUE(tempFoldersGone()); // emptied at quit
}

TEST(ShellEndToEnd, QuitsQuietlyWithItsWindowsOpen)
{
    // History on a key of its own, stored before the start.
    Settings::setShortcut(Shortcut { 4, Shortcut::command | Shortcut::shift, "H" }, HotkeyAction::history);
    Zorvik zorvik;
    ASSERT_TRUE(QTest::qWaitFor(test::trayIconEmbedded, kPatience)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::captureToNewPanel()) << zorvik.log().toStdString();
    const std::set<QString> before = test::windowsNamed("History");
    pressKeys("super+shift+h");
    EXPECT_TRUE(test::waitForNewWindow("History", before)) << zorvik.log().toStdString();

    EXPECT_EQ(zorvik.terminate(), 0);
    Settings::setShortcut(std::nullopt, HotkeyAction::history);
    // What goes at quit goes while Qt still runs: no view starts a timer after the event loop.
    EXPECT_FALSE(zorvik.log().contains("can only be used with threads started with QThread"))
        << zorvik.log().toStdString();
}

TEST(ShellEndToEnd, FollowsAShortcutChangedInTheSettings)
{
    Zorvik zorvik;
    ASSERT_TRUE(QTest::qWaitFor(test::trayIconEmbedded, kPatience)) << zorvik.log().toStdString();
    // The area key as it starts: the overlay comes, and Esc sends it away.
    pressKeys("super+shift+2");
    ASSERT_TRUE(QTest::qWaitFor(overlayShown, kPatience)) << zorvik.log().toStdString();
    pressKeys("Escape");
    ASSERT_TRUE(QTest::qWaitFor([] { return !overlayShown(); }, kPatience));

    // Stored by another program: the running copy sees the file change and registers again, when
    // it gets to it on a busy machine; the key is pressed once it holds the new combination.
    Settings::setShortcut(Shortcut { 20, Shortcut::command | Shortcut::shift, "3" }, HotkeyAction::area);
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(0x33, test::kXSuperShift); }, kPatience))
        << zorvik.log().toStdString();
    pressKeys("super+shift+3");
    EXPECT_TRUE(QTest::qWaitFor(overlayShown, kPatience)) << zorvik.log().toStdString();
    pressKeys("Escape");
    ASSERT_TRUE(QTest::qWaitFor([] { return !overlayShown(); }, kPatience));

    // The old combination is free again: no program holds it, so a press of it reaches the window
    // with the keyboard and not us; the new one still opens the overlay.
    EXPECT_TRUE(QTest::qWaitFor([] { return !test::keyTaken(0x32, test::kXSuperShift); }, kPatience))
        << zorvik.log().toStdString();
    pressKeys("super+shift+3");
    EXPECT_TRUE(QTest::qWaitFor(overlayShown, kPatience)) << zorvik.log().toStdString();
    pressKeys("Escape");

    Settings::setShortcut(Shortcut { 19, Shortcut::command | Shortcut::shift, "2" }, HotkeyAction::area);
    EXPECT_EQ(zorvik.terminate(), 0);
}

TEST(ShellEndToEnd, RunsWithoutATrayAndSaysSoOnce)
{
    // A second X server, without a tray.
    const test::PrivateXServer display({ "-screen", "0", "800x600x24" });
    ASSERT_FALSE(display.name().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    Zorvik zorvik(environment);
    ASSERT_TRUE(zorvik.waitForLineContaining("no system tray found")) << zorvik.log().toStdString();
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.log().count("no system tray found"), 1);
    EXPECT_EQ(zorvik.terminate(), 0);
}

TEST(ShellEndToEnd, RunsEveryCopyWhenThereIsNoSessionBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorv-bus");
    Zorvik first(environment);
    ASSERT_TRUE(first.waitForLineContaining("no session bus")) << first.log().toStdString();
    Zorvik second(environment);
    ASSERT_TRUE(second.waitForLineContaining("no session bus")) << second.log().toStdString();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    EXPECT_EQ(second.terminate(), 0);
    EXPECT_EQ(first.terminate(), 0);
}

TEST(ShellEndToEnd, WithoutADisplayExplainsAndFailsButTheAgentModeRuns)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    const Finished application = runToEnd({}, environment);
    EXPECT_EQ(application.exitCode, 1);
    EXPECT_TRUE(application.standardError.contains("no X11 display found")) << application.standardError.toStdString();

    environment.insert("DISPLAY", ":97531"); // set, but nothing answers there
    EXPECT_EQ(runToEnd({}, environment).exitCode, 1);

    for (const QStringList& arguments : { QStringList { "--mcp" }, QStringList { "file.png", "--mcp" } }) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(runToEnd(arguments, environment).exitCode, 0);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
