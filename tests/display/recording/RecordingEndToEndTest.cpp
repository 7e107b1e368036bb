// The real executable in the private X session: the record-screen hot key records the screen
// into an MP4 in the save folder, and the same key stops it.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/PrivateXServer.h"
#include "display/support/ZorvikProcess.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
// Super-Shift-Alt, in X modifier bits: the record-screen key's default combination.
constexpr std::uint16_t kXSuperShiftAlt = test::kXSuperShift | test::kXAlt;
using test::kXControl;
constexpr std::uint32_t kEscape = 0xff1b;

void movePointerAndClick()
{
    for (const char* x : { "400", "600", "800", "900" }) {
        ASSERT_TRUE(test::xdotool({ "mousemove", x, "500" }));
        QTest::qWait(120);
    }
    ASSERT_TRUE(test::xdotool({ "click", "1" }));
    QTest::qWait(120);
    ASSERT_TRUE(test::xdotool({ "mousemove", "700", "600" }));
}

// The one project holds the raw video, its facts, the pointer log with its pictures, the first
// edits and the path of the delivered file.
void expectProjectWithPointer(const test::ZorvikProcess& zorvik, const QString& delivered)
{
    const QStringList projects = QDir(zorvik.recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(projects.size(), 1) << zorvik.log().toStdString();
    const QDir project(zorvik.recordingsRoot() + "/" + projects[0]);
    EXPECT_TRUE(QRegularExpression("^[0-9]{8}-[0-9]{6}-[0-9A-F]{6}$").match(projects[0]).hasMatch());
    for (const char* name : { "raw.mp4", "info.json", "cursor.json", "edits.json", "output.json" })
        EXPECT_TRUE(QFileInfo(project.filePath(name)).isFile()) << name;
    QFile cursorFile(project.filePath("cursor.json"));
    ASSERT_TRUE(cursorFile.open(QIODevice::ReadOnly));
    const nlohmann::json cursor = nlohmann::json::parse(cursorFile.readAll().toStdString(), nullptr, false);
    ASSERT_TRUE(cursor.is_object());
    // The log covers the pointer's moves: they took at least 0.6 s. How many samples a starved
    // X server answers in that time is no measure.
    const auto& samples = cursor["samples"];
    ASSERT_GE(samples.size(), 2u);
    EXPECT_GT(samples.back().value("t", 0.0) - samples.front().value("t", 0.0), 0.5);
    EXPECT_GE(cursor["clicks"].size(), 1u);
    ASSERT_GE(cursor["shapes"].size(), 1u);
    for (std::size_t i = 0; i < cursor["shapes"].size(); ++i)
        EXPECT_FALSE(QImage(project.filePath(QString("cursor-%1.png").arg(i))).isNull()) << i;
    QFile info(project.filePath("info.json"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const nlohmann::json facts = nlohmann::json::parse(info.readAll().toStdString(), nullptr, false);
    EXPECT_EQ(facts.value("fps", 0), 30);
    EXPECT_GT(facts.value("duration", 0.0), 0.5);
    QFile output(project.filePath("output.json"));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(output.readAll()), delivered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(project.filePath("thumb.png")).isFile(); }, kPatience));
}

// Until the video on disk plays for `seconds`, however far a busy machine's encoder lags.
bool playsFor(const QString& video, double seconds)
{
    return QTest::qWaitFor(
        [&] {
            const std::vector<double> times = test::videoFrameTimes(video.toStdString());
            return !times.empty() && times.back() >= seconds;
        },
        kPatience);
}

// Until the only recording under way plays for `seconds` in its spool on disk, however late a
// busy machine starts it.
bool spoolPlaysFor(const test::ZorvikProcess& zorvik, double seconds)
{
    const QDir spoolRoot(zorvik.recordingsRoot() + "/.spool");
    const auto spools = [&] { return spoolRoot.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };
    return QTest::qWaitFor([&] { return spools().size() == 1; }, kPatience)
        && playsFor(spoolRoot.filePath(spools().value(0)) + "/raw.mp4", seconds);
}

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

    ASSERT_TRUE(test::xdotool({ "mousemove", "300", "400" }));
    QElapsedTimer between;
    between.start();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    // Ctrl+Esc is grabbed once capture runs.
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(500);
    movePointerAndClick();
    ASSERT_TRUE(spoolPlaysFor(zorvik, 1.2)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    // The recording can't be longer than the time between the two keys.
    const double keysApart = static_cast<double>(between.elapsed()) / 1000;
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();

    const QString file = folder + "/Take.mp4";
    ASSERT_TRUE(QFileInfo(file).isFile()) << zorvik.log().toStdString();
    expectProjectWithPointer(zorvik, file);
    const nlohmann::json probe = test::probeMedia(file.toStdString());
    const nlohmann::json video = test::streamOf(probe, "video");
    ASSERT_FALSE(video.is_null()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("width", 0), 1920);
    EXPECT_EQ(video.value("height", 0), 1080);
    const double seconds = std::stod(probe["format"].value("duration", "0"));
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, keysApart + 0.5);
    // What is delivered is the rendered recording, not the raw video.
    const QString raw = QDir(zorvik.recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    QFile rawFile(zorvik.recordingsRoot() + "/" + raw + "/raw.mp4");
    QFile delivered(file);
    ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly) && delivered.open(QIODevice::ReadOnly));
    EXPECT_NE(rawFile.readAll(), delivered.readAll());
    EXPECT_TRUE(zorvik.log().contains("rendered")) << zorvik.log().toStdString();
    // Nothing is left behind in the temporary folder, and Ctrl+Esc is given back.
    EXPECT_TRUE(QDir(QDir::tempPath() + "/Zorv-Recordings").entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(test::keyTaken(kEscape, kXControl));
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

TEST(RecordingEndToEnd, ARecordingCutShortByACrashIsFinishedWithItsPointerAtTheNextStart)
{
    const QString previousSettings = Settings::filePath();
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/E2E Recovered");
                Settings::setString(SettingsKey::filenameTemplate, "Take");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    const QString folder = QDir::homePath() + "/E2E Recovered";
    QDir(folder).removeRecursively();
    // Spooled where recordings are kept: one folder per recording with its video and pointer log.
    const QDir spoolRoot(zorvik.recordingsRoot() + "/.spool");
    auto spools = [&] { return spoolRoot.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    movePointerAndClick();
    ASSERT_TRUE(spoolPlaysFor(zorvik, 2.0)) << zorvik.log().toStdString();
    movePointerAndClick();
    // The pointer log is flushed with the video: once the file plays well past the second click,
    // both clicks are on disk. About six seconds in by then.
    ASSERT_TRUE(spoolPlaysFor(zorvik, 5.0)) << zorvik.log().toStdString();
    zorvik.crash();
    ASSERT_FALSE(zorvik.running());
    ASSERT_EQ(spools().size(), 1) << zorvik.log().toStdString();
    const QDir spool(spoolRoot.filePath(spools()[0]));
    // All but about the last second plays: the file is written in flushed fragments.
    const std::vector<double> shown = test::videoFrameTimes(spool.filePath("raw.mp4").toStdString());
    ASSERT_FALSE(shown.empty()) << QFileInfo(spool.filePath("raw.mp4")).size() << " bytes";
    EXPECT_EQ(shown.front(), 0.0);
    EXPECT_TRUE(QFileInfo(spool.filePath("pointer.log")).isFile());
    EXPECT_TRUE(QDir(QDir::tempPath() + "/Zorv-Recordings").entryList(QDir::Files).isEmpty());

    // The next start, with the same folders, finishes it as a stop would have.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString config = QFileInfo(QFileInfo(Settings::filePath()).absolutePath()).absolutePath();
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("XDG_DATA_HOME", QFileInfo(QFileInfo(zorvik.recordingsRoot()).absolutePath()).absolutePath());
    test::ZorvikProcess next({
        .environment = environment,
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    ASSERT_TRUE(next.ready()) << next.log().toStdString();
    ASSERT_TRUE(next.waitForLineContaining("recording saved to")) << next.log().toStdString();
    EXPECT_TRUE(next.log().contains("recovered an unfinished recording into")) << next.log().toStdString();
    EXPECT_TRUE(spools().isEmpty());
    const QString file = folder + "/Take.mp4";
    ASSERT_TRUE(QFileInfo(file).isFile()) << next.log().toStdString();
    expectProjectWithPointer(zorvik, file);
    const QString project = zorvik.recordingsRoot() + "/"
        + QDir(zorvik.recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    // Every whole frame is kept; a fragment the crash cut while it was written, the last half
    // second at most, goes.
    const std::vector<double> kept = test::videoFrameTimes((project + "/raw.mp4").toStdString());
    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), shown.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), shown.begin()));
    EXPECT_LE(shown.back() - kept.back(), 0.6);
    EXPECT_EQ(test::decodeErrors((project + "/raw.mp4").toStdString()), "");
    EXPECT_FALSE(QFileInfo::exists(project + "/recording.json"));
    const nlohmann::json probe = test::probeMedia(file.toStdString());
    ASSERT_FALSE(test::streamOf(probe, "video").is_null()) << probe.dump();
    EXPECT_GE(std::stod(probe["format"].value("duration", "0")), 4.0) << probe.dump();
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

// Whether every pixel of `area` of `frame` is the desktop's colour, give or take the encoder's
// rounding; the first pixel that isn't, in the message.
// Zorvik with its own folders, recording at once into `saveFolder` as "Plain.mp4"; ready once
// its record-screen key is taken.
std::unique_ptr<test::ZorvikProcess> readyToRecord(const QString& saveFolder)
{
    return std::make_unique<test::ZorvikProcess>(test::ZorvikOptions {
        .ownFolders = true,
        .configure =
            [saveFolder] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, saveFolder);
                Settings::setString(SettingsKey::filenameTemplate, "Plain");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
}

// The raw video of the only project, four pictures a second, as PNG files in `frames`.
void rawFrames(const test::ZorvikProcess& zorvik, const QString& frames, QStringList& pictures)
{
    const QString project = QDir(zorvik.recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QString raw = zorvik.recordingsRoot() + "/" + project + "/raw.mp4";
    ASSERT_TRUE(QFileInfo(raw).isFile()) << zorvik.log().toStdString();
    QDir(frames).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_EQ(QProcess::execute("ffmpeg", { "-v", "error", "-i", raw, "-vf", "fps=4", frames + "/f%03d.png" }), 0);
    pictures = QDir(frames).entryList({ "*.png" }, QDir::Files, QDir::Name);
    ASSERT_GE(pictures.size(), 4);
}

testing::AssertionResult onlyDesktop(const QImage& frame, const QRect& area, const QColor& desktop)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - desktop.red()) > 16 || std::abs(c.green() - desktop.green()) > 16
                || std::abs(c.blue() - desktop.blue()) > 16)
                return testing::AssertionFailure() << "(" << x << ", " << y << ") is " << c.name().toStdString();
        }
    return testing::AssertionSuccess();
}

TEST(RecordingEndToEnd, AScreenRecordingShowsNeitherOurControlsNorANotificationBanner)
{
    const QColor desktop(0x33, 0x66, 0x99);
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", desktop.name() }), 0);
    // A real notification daemon of this session.
    QProcess daemon;
    daemon.start("dunst", {});
    ASSERT_TRUE(daemon.waitForStarted(kPatience)) << "dunst is needed (scripts/setup.sh --test)";
    const QString previousSettings = Settings::filePath();
    const std::unique_ptr<test::ZorvikProcess> started = readyToRecord("~/E2E Filtered");
    test::ZorvikProcess& zorvik = *started;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "mousemove", "5", "5" }));
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();

    // Our controls and the banner are on screen while the recording runs.
    std::set<QString> controls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(controls = test::windowsNamed("Recording")).empty(); }, kPatience));
    const QRect controlsFrame = test::windowFrame(*controls.begin());
    ASSERT_TRUE(controlsFrame.isValid());
    ASSERT_EQ(QProcess::execute("notify-send", { "-t", "20000", "A banner", "shown while recording" }), 0);
    std::set<QString> banners;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(banners = test::windowsNamed("Dunst")).empty(); }, kPatience))
        << test::windowTree().toStdString();
    const QRect bannerFrame = test::windowFrame(*banners.begin());
    ASSERT_TRUE(bannerFrame.isValid());
    ASSERT_TRUE(spoolPlaysFor(zorvik, 1.5)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();
    daemon.kill();
    daemon.waitForFinished(kPatience);

    const QString frames = QDir::tempPath() + "/filtered-frames";
    QStringList pictures;
    ASSERT_NO_FATAL_FAILURE(rawFrames(zorvik, frames, pictures));
    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        const QImage frame(frames + "/" + picture);
        ASSERT_EQ(frame.size(), QSize(1920, 1080));
        EXPECT_TRUE(onlyDesktop(frame, controlsFrame, desktop));
        EXPECT_TRUE(onlyDesktop(frame, bannerFrame, desktop));
    }
    QDir(frames).removeRecursively();
    QDir(QDir::homePath() + "/E2E Filtered").removeRecursively();
    Settings::useFile(previousSettings);
}

// A second X server without the Composite extension, window manager or tray, made this
// process's display (and its helper programs') for as long as the object lives.
class DisplayWithoutComposite {
public:
    DisplayWithoutComposite()
        : previous_(qgetenv("DISPLAY"))
    {
        if (!server_.name().isEmpty())
            qputenv("DISPLAY", server_.name().toUtf8());
    }
    ~DisplayWithoutComposite() { qputenv("DISPLAY", previous_); }
    const QString& name() const { return server_.name(); }

private:
    QByteArray previous_;
    test::PrivateXServer server_ { { "-screen", "0", "1920x1080x24", "-extension", "Composite" } };
};

TEST(RecordingEndToEnd, WithoutCompositeTheControlsStayOutOfTheRecordingAndCtrlEscStops)
{
    DisplayWithoutComposite display;
    ASSERT_FALSE(display.name().isEmpty());
    ASSERT_NE(test::runProgram("xdpyinfo", {}).indexOf("RANDR"), -1);
    ASSERT_EQ(test::runProgram("xdpyinfo", {}).indexOf("Composite"), -1);
    const QString previousSettings = Settings::filePath();
    const std::unique_ptr<test::ZorvikProcess> started = readyToRecord("~/E2E Plain Grab");
    test::ZorvikProcess& zorvik = *started;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    // The only monitor is the one recorded: no panel, the keys and the tray stop it.
    ASSERT_TRUE(zorvik.waitForLineContaining("recording controls hidden")) << zorvik.log().toStdString();
    EXPECT_TRUE(test::windowsNamed("Recording").empty()) << test::windowTree().toStdString();
    ASSERT_TRUE(spoolPlaysFor(zorvik, 1.5)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+Escape" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();

    const QString frames = QDir::tempPath() + "/plain-grab-frames";
    QStringList pictures;
    ASSERT_NO_FATAL_FAILURE(rawFrames(zorvik, frames, pictures));
    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        const QImage frame(frames + "/" + picture);
        ASSERT_EQ(frame.size(), QSize(1920, 1080));
        // Nothing but the bare root window is on this display: one colour throughout.
        EXPECT_TRUE(onlyDesktop(frame, QRect(0, 0, 1920, 1080), frame.pixelColor(960, 540)));
    }
    QDir(frames).removeRecursively();
    QDir(QDir::homePath() + "/E2E Plain Grab").removeRecursively();
    Settings::useFile(previousSettings);
}

TEST(RecordingEndToEnd, WithTheGifFormatAGifIsDelivered)
{
    const QString previousSettings = Settings::filePath();
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/E2E GIFs");
                Settings::setString(SettingsKey::filenameTemplate, "Take");
                Settings::setString(SettingsKey::recordingFormat, "gif");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    const QString folder = QDir::homePath() + "/E2E GIFs";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(500);
    movePointerAndClick();
    ASSERT_TRUE(spoolPlaysFor(zorvik, 1.0)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();

    const QString file = folder + "/Take.gif";
    ASSERT_TRUE(QFileInfo(file).isFile()) << zorvik.log().toStdString();
    const nlohmann::json video = test::streamOf(test::probeMedia(file.toStdString()), "video");
    ASSERT_FALSE(video.is_null());
    EXPECT_EQ(video.value("codec_name", ""), "gif");
    EXPECT_GT(std::stoi(video.value("nb_read_frames", "0")), 5);
    expectProjectWithPointer(zorvik, file);
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

// From the quick-access panel into the recording editor, then both exports from its keys.
TEST(RecordingEndToEnd, TheEditorOpensFromQuickAccessAndExportsMp4AndGif)
{
    const QString previousSettings = Settings::filePath();
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/E2E Edits");
                Settings::setString(SettingsKey::filenameTemplate, "Take");
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    const QString folder = QDir::homePath() + "/E2E Edits";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    const std::set<QString> before = test::quickAccessPanels();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(500);
    movePointerAndClick();
    ASSERT_TRUE(spoolPlaysFor(zorvik, 1.5)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();
    ASSERT_TRUE(test::waitForNewWindow(test::kQuickAccessTitle, before)) << zorvik.log().toStdString();
    std::set<QString> panels = test::quickAccessPanels();
    for (const QString& id : before)
        panels.erase(id);
    ASSERT_EQ(panels.size(), 1U);
    const QRect panel = test::windowFrame(*panels.begin());

    // A click on the recording's picture opens the editor, titled with the saved file.
    const QString title = QStringLiteral("Edit Recording — Take.mp4");
    ASSERT_TRUE(test::xdotool(
        { "mousemove", QString::number(panel.center().x()), QString::number(panel.top() + 40), "click", "1" }));
    ASSERT_TRUE(test::waitForNewWindow(title, {})) << zorvik.log().toStdString();
    const QString editor = *test::windowsNamed(title).begin();
    const QRect frame = test::windowFrame(editor);
    EXPECT_GE(frame.width(), 820);
    EXPECT_GE(frame.height(), 520);
    QTest::qWait(1500);
    if (!qEnvironmentVariableIsEmpty("ZORV_SHOT"))
        test::runProgram("import", { "-window", "root", qEnvironmentVariable("ZORV_SHOT") });

    // Dragging the trim-start handle of the strip under the player stores the new start at once.
    const QString project = zorvik.recordingsRoot() + "/"
        + QDir(zorvik.recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const int stripY = frame.bottom() - 8 - 112 + 48;
    const auto trimStart = [&] {
        QFile edits(project + "/edits.json");
        if (!edits.open(QIODevice::ReadOnly))
            return 0.0;
        return nlohmann::json::parse(edits.readAll().toStdString(), nullptr, false).value("trimStart", 0.0);
    };
    ASSERT_TRUE(
        test::xdotool({ "mousemove", QString::number(frame.left() + 17), QString::number(stripY), "mousedown", "1" }));
    for (int step = 1; step <= 5; ++step) {
        QTest::qWait(40);
        ASSERT_TRUE(
            test::xdotool({ "mousemove", QString::number(frame.left() + 17 + 40 * step), QString::number(stripY) }));
    }
    ASSERT_TRUE(test::xdotool({ "mouseup", "1" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return trimStart() > 0.05; }, kPatience)) << zorvik.log().toStdString();
    if (!qEnvironmentVariableIsEmpty("ZORV_SHOT"))
        test::runProgram("import", { "-window", "root", qEnvironmentVariable("ZORV_SHOT") + ".trim.png" });

    const QString mp4 = folder + "/Take.mp4";
    ASSERT_TRUE(test::xdotool({ "windowactivate", "--sync", editor }));
    const auto renders = [&] { return zorvik.log().count("Zorvik: rendered"); };
    const qsizetype rendersBefore = renders();
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+s" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renders() > rendersBefore; }, kPatience)) << zorvik.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(mp4).isFile() || QDir(folder).count() > 3; }, kPatience));
    QTest::qWait(1000);
    // The export keeps the earlier output: it went to the trash, so the name is free again.
    const QStringList videos = QDir(folder).entryList({ "*.mp4" }, QDir::Files);
    ASSERT_FALSE(videos.isEmpty());
    const nlohmann::json video
        = test::streamOf(test::probeMedia((folder + "/" + videos.last()).toStdString()), "video");
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    const QString trash = QDir::cleanPath(zorvik.recordingsRoot() + "/../../Trash/files");
    const bool trashed = !QDir(trash).entryList({ "Take*.mp4" }, QDir::Files).isEmpty();
    EXPECT_TRUE(trashed || videos.size() == 2) << zorvik.log().toStdString();
    EXPECT_TRUE(test::clipboard("text/uri-list").contains("E2E%20Edits/Take")) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "ctrl+shift+s" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(folder + "/Take.gif").isFile(); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(500);
    const nlohmann::json gif = test::streamOf(test::probeMedia((folder + "/Take.gif").toStdString()), "video");
    EXPECT_EQ(gif.value("codec_name", ""), "gif");
    EXPECT_TRUE(QDir(QDir::tempPath() + "/Zorv-Recordings").entryList(QDir::Files | QDir::Hidden).isEmpty());
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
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

double durationOf(const QString& video)
{
    const nlohmann::json probe = test::probeMedia(video.toStdString());
    return std::stod(probe["format"].value("duration", "0"));
}

// Starts recording the screen with the hot key; the recording's spool folder once capture runs
// (Ctrl+Esc is grabbed then), nothing when it doesn't.
QString startRecording(const test::ZorvikProcess& zorvik)
{
    const QString spools = zorvik.recordingsRoot() + "/.spool";
    EXPECT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    if (!QTest::qWaitFor([] { return test::keyTaken(kEscape, kXControl); }, kPatience)
        || entries(spools, QDir::Dirs).size() != 1)
        return {};
    return spools + "/" + entries(spools, QDir::Dirs)[0];
}

TEST(RecordingEndToEnd, CopiesStartedDuringARecordingLeaveItAlone)
{
    const QString previousSettings = Settings::filePath();
    const QString folder = QDir::homePath() + "/E2E Copies";
    const std::unique_ptr<test::ZorvikProcess> started = readyToRecord("~/E2E Copies");
    test::ZorvikProcess& zorvik = *started;
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const QString spool = startRecording(zorvik);
    ASSERT_FALSE(spool.isEmpty()) << zorvik.log().toStdString();

    // Without a session bus every start runs a copy of its own, which looks for recordings a
    // crash left: at once, while the video may still be empty, and well into the recording.
    QProcessEnvironment environment = sameFolders(zorvik);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorv-bus");
    const auto startCopy = [&] {
        test::ZorvikProcess copy({ .environment = environment, .patience = kPatience });
        EXPECT_TRUE(copy.waitForLineContaining("left the recording in " + spool + " alone"))
            << copy.log().toStdString();
        // The first recording's file opens once the video engine is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(spool + "/raw.mp4").isFile(); }, kPatience));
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
    EXPECT_EQ(entries(folder, QDir::Files | QDir::Hidden), QStringList { "Plain.mp4" });
    const QStringList projects = entries(zorvik.recordingsRoot(), QDir::Dirs);
    ASSERT_EQ(projects.size(), 1) << projects.join(' ').toStdString();
    const double raw = durationOf(zorvik.recordingsRoot() + "/" + projects[0] + "/raw.mp4");
    EXPECT_GE(raw, 4.0);
    EXPECT_NEAR(durationOf(folder + "/Plain.mp4"), raw, 0.5);
    QDir(folder).removeRecursively();
    Settings::useFile(previousSettings);
}

TEST(RecordingEndToEnd, AQuitWhileARecordingIsSavedEndsAtOnceAndTheNextStartDeliversIt)
{
    const QString previousSettings = Settings::filePath();
    const QString folder = QDir::homePath() + "/E2E Quit Saving";
    const std::unique_ptr<test::ZorvikProcess> started = readyToRecord("~/E2E Quit Saving");
    test::ZorvikProcess& zorvik = *started;
    QDir(folder).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const QString spool = startRecording(zorvik);
    ASSERT_FALSE(spool.isEmpty()) << zorvik.log().toStdString();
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
        kPatience))
        << zorvik.log().toStdString();
    // A quit that waited for the render would deliver the recording, which is checked below.
    EXPECT_EQ(zorvik.terminate(), 0) << zorvik.log().toStdString();
    EXPECT_FALSE(zorvik.log().contains("recording saved to")) << zorvik.log().toStdString();
    EXPECT_TRUE(entries(folder, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo(project + "/recording.json").isFile());
    const double raw = durationOf(project + "/raw.mp4");
    EXPECT_GE(raw, 10.0);

    test::ZorvikProcess next({
        .environment = sameFolders(zorvik),
        .isReady = [] { return test::keyTaken('1', kXSuperShiftAlt); },
        .patience = kPatience,
    });
    ASSERT_TRUE(next.ready()) << next.log().toStdString();
    ASSERT_TRUE(next.waitForLineContaining("recording saved to")) << next.log().toStdString();
    EXPECT_EQ(entries(folder, QDir::Files | QDir::Hidden), QStringList { "Plain.mp4" });
    EXPECT_NEAR(durationOf(folder + "/Plain.mp4"), raw, 0.5);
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
