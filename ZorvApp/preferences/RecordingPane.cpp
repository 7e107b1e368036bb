/*
 * Builds the recording pane's rows and binds each one to a settings key through the pane's model.
 * Segmented rows are groups of checkable buttons whose ids are the stored values or map onto them.
 * Every getter and setter turns out-of-range values into a listed choice, so the group always has
 * a button to check. One reload callback greys the rows that depend on other settings, and because
 * each setter ends with a reload, those states update as soon as a value changes.
 */
#include "ZorvApp/preferences/RecordingPane.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/KeyNames.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace zorv {
namespace {

bool isMP4()
{
    // Only the exact raw value "gif" counts as GIF. An unset key or any other text means MP4.
    return Settings::stringValue(SettingsKey::recordingFormat).value_or(QString()) != QLatin1String("gif");
}

int countdownSeconds()
{
    const std::int64_t stored = Settings::intValue(SettingsKey::recordingCountdown);
    // Any value other than 0, 3 or 5, such as a stored 4, is shown as 3 seconds.
    return stored == 0 || stored == 3 || stored == 5 ? static_cast<int>(stored) : 3;
}

} // namespace

QWidget* RecordingPane::segmented(
    QButtonGroup** group, const char* name, std::initializer_list<std::pair<QString, int>> choices)
{
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The chosen segment stands out in the selection colour, as a segmented control does.
    row->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid palette(mid); background: palette(button); padding: 3px 10px; }"
                       "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }"
                       "QPushButton:disabled { color: palette(mid); }"
                       "QPushButton:checked:disabled { background: palette(midlight); color: palette(dark); }"));
    *group = new QButtonGroup(this);
    // The group is parented to the pane, which owns it. A button group is exclusive by default, so
    // checking one segment unchecks the others.
    for (const auto& [title, id] : choices) {
        auto* button = new QPushButton(title);
        button->setCheckable(true);
        // Without this, a focused push button in a dialog could become the default button and
        // respond to Return.
        button->setAutoDefault(false);
        button->setMinimumWidth(64);
        (*group)->addButton(button, id);
        layout->addWidget(button);
    }
    return row;
}

RecordingPane::RecordingPane(QWidget* parent)
    : PrefsPane(parent)
{
    SettingsForm& f = form();
    f.addSection(QStringLiteral("Video"));
    f.addRow(new RowLabel(
                 QStringLiteral("Format"), QStringLiteral("GIFs are about 15 fps, up to 1000 px wide, with no sound.")),
        segmented(
            &format_, SettingsKey::recordingFormat, { { QStringLiteral("MP4"), 0 }, { QStringLiteral("GIF"), 1 } }));
    // format_ is set only after segmented has run, so each bind must follow its row. Ids 0 and 1
    // stand for MP4 and GIF, and any id other than 1 stores mp4.
    model().bindButtons(
        format_, [] { return isMP4() ? 0 : 1; },
        [](int id) {
            Settings::setString(SettingsKey::recordingFormat, id == 1 ? QStringLiteral("gif") : QStringLiteral("mp4"));
        });

    f.addRow(QStringLiteral("Frame rate"), {},
        segmented(
            &fps_, SettingsKey::recordingFPS, { { QStringLiteral("30 fps"), 30 }, { QStringLiteral("60 fps"), 60 } }));
    // Any stored rate other than 60 checks the 30 fps button, and the setter writes only 30 or 60.
    model().bindButtons(
        fps_, [] { return Settings::intValue(SettingsKey::recordingFPS) == 60 ? 60 : 30; },
        [](int id) { Settings::setInt(SettingsKey::recordingFPS, id == 60 ? 60 : 30); });

    f.addRow(QStringLiteral("Countdown"), {},
        segmented(&countdown_, SettingsKey::recordingCountdown,
            { { QStringLiteral("Off"), 0 }, { QStringLiteral("3 sec"), 3 }, { QStringLiteral("5 sec"), 5 } }));
    model().bindButtons(countdown_, countdownSeconds, [](int seconds) {
        // Ids 0, 3 and 5 match the buttons, and any other id is stored as 3.
        Settings::setInt(SettingsKey::recordingCountdown, seconds == 0 || seconds == 5 ? seconds : 3);
    });

    addToggle(QStringLiteral("Record at 1×"),
        QStringLiteral("Smaller files. High-density screens otherwise record at full resolution."),
        SettingsKey::recordingAt1x);

    f.addSection(QStringLiteral("Pointer"));
    addToggle(QStringLiteral("Show the pointer"), {}, SettingsKey::recordingShowsCursor);
    QCheckBox* clicks = addToggle(QStringLiteral("Highlight clicks"), {}, SettingsKey::recordingShowsClicks);

    f.addSection(QStringLiteral("Audio"));
    QCheckBox* system = addToggle(QStringLiteral("System audio"), {}, SettingsKey::recordingSystemAudio);
    QCheckBox* microphone = addToggle(QStringLiteral("Microphone"), {}, SettingsKey::recordingMicrophone);
    f.addFooter(QStringLiteral("MP4 only. Both are mixed into one track."));

    f.addSection(QStringLiteral("Webcam"));
    addToggle(QStringLiteral("Show webcam"),
        QStringLiteral("A round bubble you can drag anywhere. Not in window recordings."),
        SettingsKey::recordingWebcam);
    QWidget* bubbleRow = f.addRow(QStringLiteral("Bubble size"), {},
        segmented(&bubble_, SettingsKey::recordingWebcamSize,
            { { QStringLiteral("Small"), 0 }, { QStringLiteral("Medium"), 1 }, { QStringLiteral("Large"), 2 } }));
    // Sizes are the ids 0 to 2. Both reading and writing clamp, so a stored 7 shows and saves as
    // Large.
    model().bindButtons(
        bubble_, [] { return static_cast<int>(Settings::clampedInt(SettingsKey::recordingWebcamSize, 0, 2)); },
        [](int size) { Settings::setInt(SettingsKey::recordingWebcamSize, std::clamp(size, 0, 2)); });

    f.addSection(QStringLiteral("While recording"));
    addToggle(QStringLiteral("Hide notification banners"), {}, SettingsKey::recordingHidesNotifications);
    addToggle(QStringLiteral("Show keystrokes"),
        QStringLiteral("Shortcuts like %1 and keys like Enter, never what you type. Needs the X Input extension.")
            .arg(KeyNames::text(QKeySequence(Qt::CTRL | Qt::Key_C))),
        SettingsKey::recordingShowsKeystrokes);
    f.addFooter(QStringLiteral("Stop with %1, the floating control, or the same shortcut. Recordings are saved to "
                               "the screenshots folder and copied to the clipboard.")
                    .arg(KeyNames::text(QKeySequence(Qt::CTRL | Qt::Key_Escape))));

    // A greyed control keeps its stored value.
    model().onReload([=] {
        const bool mp4 = isMP4();
        // Disabling the check box's parent widget greys the box along with everything else that
        // widget holds. Highlighting clicks depends on the pointer being shown.
        clicks->parentWidget()->setEnabled(Settings::boolValue(SettingsKey::recordingShowsCursor));
        // Audio applies only to MP4, so switching to GIF greys both audio rows at once.
        system->parentWidget()->setEnabled(mp4);
        microphone->parentWidget()->setEnabled(mp4);
        // bubbleRow is the widget that addRow returned, and it is enabled only while the webcam is
        // on.
        bubbleRow->setEnabled(Settings::boolValue(SettingsKey::recordingWebcam));
    });
}

} // namespace zorv
