/*
 * Tests the recording pane: radio groups whose button ids are the stored values, and checkbox rows
 * named by settings keys. Rows that depend on another control are greyed without changing their
 * stored value. Stored values outside the choices are shown corrected and kept as stored. Each
 * test builds a fresh pane, which reads Settings once when it is built.
 */
#include "ZorvApp/preferences/RecordingPane.h"

#include "PrefsFixture.h"

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class RecordingPaneTest : public test::PrefsFixture {
protected:
    // Finds the checkbox whose object name is the settings key.
    static QCheckBox* box(RecordingPane& pane, const char* key)
    {
        return pane.findChild<QCheckBox*>(QString::fromLatin1(key));
    }
    // The row greys with its control.
    static bool enabled(RecordingPane& pane, const char* key) { return box(pane, key)->isEnabledTo(&pane); }
};

TEST_F(RecordingPaneTest, ShowsTheRegisteredDefaults)
{
    RecordingPane pane;
    // Button ids are the stored values: format 0 is MP4 and 1 is GIF, frame rate 30, countdown 3.
    EXPECT_EQ(checkedId(pane.format()), 0);
    EXPECT_EQ(pane.format()->button(0)->text(), "MP4");
    EXPECT_EQ(checkedId(pane.frameRate()), 30);
    EXPECT_EQ(checkedId(pane.countdown()), 3);
    EXPECT_FALSE(box(pane, SettingsKey::recordingAt1x)->isChecked());
    EXPECT_TRUE(box(pane, SettingsKey::recordingShowsCursor)->isChecked());
    EXPECT_TRUE(box(pane, SettingsKey::recordingShowsClicks)->isChecked());
    EXPECT_FALSE(box(pane, SettingsKey::recordingSystemAudio)->isChecked());
    EXPECT_FALSE(box(pane, SettingsKey::recordingMicrophone)->isChecked());
    EXPECT_TRUE(enabled(pane, SettingsKey::recordingMicrophone));
    EXPECT_FALSE(box(pane, SettingsKey::recordingWebcam)->isChecked());
    EXPECT_EQ(checkedId(pane.bubbleSize()), 1);
    // The bubble size row starts greyed because the webcam is off by default.
    EXPECT_FALSE(pane.bubbleSize()->button(1)->isEnabledTo(&pane));
    EXPECT_TRUE(box(pane, SettingsKey::recordingHidesNotifications)->isChecked());
    EXPECT_FALSE(box(pane, SettingsKey::recordingShowsKeystrokes)->isChecked());
}

// Switching to GIF greys both audio rows but keeps the microphone checked and stored; going back
// to MP4 enables them again.
TEST_F(RecordingPaneTest, GifGreysTheAudioTogglesWithoutChangingThem)
{
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    RecordingPane pane;
    choose(pane.format(), 1);
    EXPECT_EQ(Settings::stringValue(SettingsKey::recordingFormat), "gif");
    EXPECT_FALSE(enabled(pane, SettingsKey::recordingSystemAudio));
    EXPECT_FALSE(enabled(pane, SettingsKey::recordingMicrophone));
    EXPECT_TRUE(box(pane, SettingsKey::recordingMicrophone)->isChecked());
    EXPECT_TRUE(Settings::boolValue(SettingsKey::recordingMicrophone));

    choose(pane.format(), 0);
    EXPECT_EQ(Settings::stringValue(SettingsKey::recordingFormat), "mp4");
    EXPECT_TRUE(enabled(pane, SettingsKey::recordingSystemAudio));
    EXPECT_TRUE(enabled(pane, SettingsKey::recordingMicrophone));
    EXPECT_TRUE(box(pane, SettingsKey::recordingMicrophone)->isChecked());
}

// Turning the pointer off greys the clicks row but keeps its stored true. Turning the webcam on
// enables the bubble sizes.
TEST_F(RecordingPaneTest, PointerAndWebcamSwitchTheirDependentRows)
{
    RecordingPane pane;
    box(pane, SettingsKey::recordingShowsCursor)->click();
    EXPECT_FALSE(enabled(pane, SettingsKey::recordingShowsClicks));
    EXPECT_TRUE(Settings::boolValue(SettingsKey::recordingShowsClicks));
    box(pane, SettingsKey::recordingWebcam)->click();
    EXPECT_TRUE(pane.bubbleSize()->button(2)->isEnabledTo(&pane));
    choose(pane.bubbleSize(), 2);
    EXPECT_EQ(Settings::intValue(SettingsKey::recordingWebcamSize), 2);
    choose(pane.frameRate(), 60);
    EXPECT_EQ(Settings::intValue(SettingsKey::recordingFPS), 60);
    choose(pane.countdown(), 0);
    EXPECT_EQ(Settings::intValue(SettingsKey::recordingCountdown), 0);
}

// Each row stores one odd value with every other key removed, then checks the four groups.
TEST_F(RecordingPaneTest, StoredValuesOutsideTheChoicesShowCorrected)
{
    struct Row {
        const char* name;
        const char* key;
        QVariant stored;
        int fps, countdown, bubble, format;
    };
    // Frame rate 45 shows 30 and countdown 10 shows 3. Bubble 7 shows the largest size 2 and -1
    // the smallest size 0. "GIF" in capitals is not a raw value, so MP4 stays chosen.
    const Row rows[] = {
        { "fps_45", SettingsKey::recordingFPS, 45, 30, 3, 1, 0 },
        { "countdown_10", SettingsKey::recordingCountdown, 10, 30, 3, 1, 0 },
        { "bubble_7", SettingsKey::recordingWebcamSize, 7, 30, 3, 2, 0 },
        { "bubble_negative", SettingsKey::recordingWebcamSize, -1, 30, 3, 0, 0 },
        { "format_capitals", SettingsKey::recordingFormat, "GIF", 30, 3, 1, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Defaults are registered again and the four keys removed, so the only stored value is the
        // row's own and the rest come from defaults.
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
        for (const char* key : { SettingsKey::recordingFPS, SettingsKey::recordingCountdown,
                 SettingsKey::recordingWebcamSize, SettingsKey::recordingFormat })
            Settings::remove(key);
        // The QVariant's type decides which setter writes the value, since the format is a string
        // and the others are numbers.
        if (row.stored.typeId() == QMetaType::Int)
            Settings::setInt(row.key, row.stored.toInt());
        else
            Settings::setString(row.key, row.stored.toString());
        RecordingPane pane;
        EXPECT_EQ(checkedId(pane.frameRate()), row.fps);
        EXPECT_EQ(checkedId(pane.countdown()), row.countdown);
        EXPECT_EQ(checkedId(pane.bubbleSize()), row.bubble);
        EXPECT_EQ(checkedId(pane.format()), row.format);
        // The corrected value is only displayed; the odd value stays stored.
        EXPECT_TRUE(Settings::contains(row.key)); // shown corrected, not rewritten
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
