// The real executable keeps a recording it is making or saving its own: other copies started
// meanwhile leave it alone, and a quit while it is saved ends at once, the next start delivering it.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
constexpr std::uint16_t kXSuperShiftAlt = test::kXSuperShift | test::kXAlt;
using test::kXControl;
constexpr std::uint32_t kEscape = 0xff1b;
// A failure bound only: a quit waits for no render.
constexpr int kQuitBound = 5000;

// Zorvik with its own folders, recording the screen at once into "~/<saveFolder>/Take.mp4".
std::unique_ptr<test::ZorvikProcess> recorder(const QString& saveFolder)
{
    return std::make_unique<test::ZorvikProcess>(test::ZorvikOptions {
        .ownFolders = true,
        .configure =
            [saveFolder] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/" + saveFolder);
                Settings::setString(SettingsKey::filenameTemplate, "Take");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
}

// The environment of another start with the same folders as `zorvik`.
QProcessEnvironment sameFolders(const test::ZorvikProcess& zorvik)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QFileInfo(QFileInfo(Settings::filePath()).absolutePath()).absolutePath());
    environment.insert("XDG_DATA_HOME", QFileInfo(QFileInfo(zorvik.recordingsRoot()).absolutePath()).absolutePath());
    return environment;
}

QStringList entries(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// Until the video on disk plays for `seconds`, however far a busy machine's encoder lags.
bool playsFor(const QString& video, double seconds)
{
    return QTest::qWaitFor(
        [&] {
            const std::vector<double> times = test::videoFrameTimes(video.toStdString());
            return !times.empty() && times.back() >= seconds;
        },
        kPatience * 4);
}

double durationOf(const QString& video)
{
    const nlohmann::json probe = test::probeMedia(video.toStdString());
    return std::stod(probe["format"].value("duration", "0"));
}

TEST(RecordingOwnershipEndToEnd, CopiesStartedDuringARecordingLeaveItAlone)
{
    const QString previousSettings = Settings::filePath();
    const std::unique_ptr<test::ZorvikProcess> started = recorder("E2E Copies");
    test::ZorvikProcess& zorvik = *started;
    const QString folder = QDir::homePath() + "/E2E Copies";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const QString spools = zorvik.recordingsRoot() + "/.spool";
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries(spools, QDir::Dirs).size() == 1; }, kPatience))
        << zorvik.log().toStdString();
    const QString spool = spools + "/" + entries(spools, QDir::Dirs)[0];
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();

    // Without a session bus every start runs a copy of its own, which looks for recordings a
    // crash left: at once, while the video may still be empty, and well into the recording.
    QProcessEnvironment environment = sameFolders(zorvik);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorv-bus");
    const auto startCopy = [&] {
        test::ZorvikProcess copy({ .environment = environment, .patience = kPatience });
        EXPECT_TRUE(copy.waitForLineContaining("left the recording in " + spool + " alone"))
            << copy.log().toStdString();
        ASSERT_TRUE(QFileInfo(spool + "/raw.mp4").isFile());
        EXPECT_EQ(copy.terminate(), 0);
        EXPECT_FALSE(copy.log().contains("recover")) << copy.log().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(startCopy());
    ASSERT_TRUE(playsFor(spool + "/raw.mp4", 4.0)) << zorvik.log().toStdString();
    ASSERT_NO_FATAL_FAILURE(startCopy());
    EXPECT_TRUE(zorvik.running());

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();
    EXPECT_FALSE(zorvik.log().contains("couldn't save")) << zorvik.log().toStdString();
    // The whole recording, once: as long as its raw video, which played four seconds and more.
    EXPECT_EQ(entries(folder, QDir::Files | QDir::Hidden), QStringList { "Take.mp4" });
    const QStringList projects = entries(zorvik.recordingsRoot(), QDir::Dirs);
    ASSERT_EQ(projects.size(), 1) << projects.join(' ').toStdString();
    const double raw = durationOf(zorvik.recordingsRoot() + "/" + projects[0] + "/raw.mp4");
    EXPECT_GE(raw, 4.0);
    EXPECT_NEAR(durationOf(folder + "/Take.mp4"), raw, 0.5);
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

TEST(RecordingOwnershipEndToEnd, AQuitWhileARecordingIsSavedEndsAtOnceAndTheNextStartDeliversIt)
{
    const QString previousSettings = Settings::filePath();
    const std::unique_ptr<test::ZorvikProcess> started = recorder("E2E Quit Saving");
    test::ZorvikProcess& zorvik = *started;
    const QString folder = QDir::homePath() + "/E2E Quit Saving";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const QString spools = zorvik.recordingsRoot() + "/.spool";
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries(spools, QDir::Dirs).size() == 1; }, kPatience))
        << zorvik.log().toStdString();
    const QString spool = spools + "/" + entries(spools, QDir::Dirs)[0];
    // Long enough that its render takes a while.
    ASSERT_TRUE(playsFor(spool + "/raw.mp4", 10.0)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));

    // The render is under way once its hidden file is in the project.
    QString project;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString& name : entries(zorvik.recordingsRoot(), QDir::Dirs)) {
                const QString candidate = zorvik.recordingsRoot() + "/" + name;
                for (const QString& file : entries(candidate, QDir::Files | QDir::Hidden))
                    if (file.startsWith('.') && file.endsWith(".mp4")) {
                        project = candidate;
                        return true;
                    }
            }
            return false;
        },
        kPatience * 2))
        << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.terminate(kQuitBound), 0) << zorvik.log().toStdString();
    EXPECT_FALSE(zorvik.log().contains("recording saved to")) << zorvik.log().toStdString();
    EXPECT_TRUE(entries(folder, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo(project + "/recording.json").isFile());
    const double raw = durationOf(project + "/raw.mp4");
    EXPECT_GE(raw, 10.0);

    test::ZorvikProcess next({
        .environment = sameFolders(zorvik),
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience * 4,
    });
    ASSERT_TRUE(next.ready()) << next.log().toStdString();
    ASSERT_TRUE(next.waitForLineContaining("recording saved to")) << next.log().toStdString();
    EXPECT_EQ(entries(folder, QDir::Files | QDir::Hidden), QStringList { "Take.mp4" });
    EXPECT_NEAR(durationOf(folder + "/Take.mp4"), raw, 0.5);
    EXPECT_FALSE(QFileInfo::exists(project + "/recording.json"));
    // Nothing of the cut render stays, and nothing is left to deliver again.
    for (const QString& file : entries(project, QDir::Files | QDir::Hidden))
        EXPECT_FALSE(file.startsWith('.') && file.endsWith(".mp4")) << file.toStdString();
    EXPECT_EQ(next.terminate(), 0);
    EXPECT_EQ(next.log().count("recording saved to"), 1);
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
