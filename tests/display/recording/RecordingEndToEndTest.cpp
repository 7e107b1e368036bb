// The real executable in the private X session: the record-screen hot key records the screen
// into an MP4 in the save folder, and the same key stops it.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>

namespace zorv {
namespace {

constexpr int kPatience = test::kDisplayPatience;
// Super-Shift-Alt, in X modifier bits: the record-screen key's default combination.
constexpr std::uint16_t kXSuperShiftAlt = (1 << 6) | (1 << 0) | (1 << 3);
constexpr std::uint16_t kXControl = 1 << 2;
constexpr std::uint32_t kEscape = 0xff1b;

TEST(RecordingEndToEnd, TheRecordScreenHotKeyStartsAndStopsAnMp4InTheSaveFolder)
{
    const QString previousSettings = Settings::filePath();
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/E2E Recordings");
                Settings::setString(SettingsKey::filenameTemplate, "Take");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    const QString folder = QDir::homePath() + "/E2E Recordings";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    // Control-Esc is grabbed once capture runs.
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(2000);
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();

    const QString file = folder + "/Take.mp4";
    ASSERT_TRUE(QFileInfo(file).isFile()) << zorvik.log().toStdString();
    const nlohmann::json probe = test::probeMedia(file.toStdString());
    const nlohmann::json video = test::streamOf(probe, "video");
    ASSERT_FALSE(video.is_null()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("width", 0), 1920);
    EXPECT_EQ(video.value("height", 0), 1080);
    const double seconds = std::stod(probe["format"].value("duration", "0"));
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 5.0);
    // Nothing is left behind in the temporary folder, and Control-Esc is given back.
    EXPECT_TRUE(QDir(QDir::tempPath() + "/Zorv-Recordings").entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(test::keyTaken(kEscape, kXControl));
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

} // namespace
} // namespace zorv
