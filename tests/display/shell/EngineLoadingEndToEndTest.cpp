// The heavy engines (video, text recognition, HEIC, camera) stay out of the running program
// until a task needs one: then that one's module and libraries come in, and without its module
// the task fails with a clear log line while the program runs on.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "support/HeicSamples.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/syscall.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;

// The file names of the shared objects a process has mapped.
std::set<std::string> mappedObjects(qint64 pid)
{
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

// The mapped objects whose names start with any of `prefixes`.
std::set<std::string> mappedAmong(const std::set<std::string>& mapped, std::initializer_list<const char*> prefixes)
{
    std::set<std::string> found;
    for (const auto& name : mapped)
        for (const char* prefix : prefixes)
            if (name.rfind(prefix, 0) == 0)
                found.insert(name);
    return found;
}

const std::initializer_list<const char*> kVideo { "zorvik-media", "libavcodec", "libavformat", "libavfilter",
    "libswscale", "libswresample" };
const std::initializer_list<const char*> kText { "zorvik-text", "libtesseract", "liblept", "libZXing" };
const std::initializer_list<const char*> kHeic { "zorvik-heif", "libheif" };
const std::initializer_list<const char*> kCamera { "zorvik-camera", "libQt6Multimedia" };

// True while a module's load of the process sleeps in the slow module's initialiser, holding the
// dynamic loader's lock.
bool moduleLoadSleeps(qint64 pid)
{
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        QFile syscall(tasks.filePath(task + "/syscall"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "zorv-module"
            && syscall.open(QIODevice::ReadOnly)
            && syscall.readAll().split(' ').value(0).trimmed() == QByteArray::number(SYS_clock_nanosleep))
            return true;
    }
    return false;
}

bool toastShown(const QString& message)
{
    return QTest::qWaitFor([&] { return !test::windowsNamed("Zorvik toast: " + message).empty(); }, kPatience);
}

class EngineLoadingEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        folder = QString::fromStdString(files.path().string());
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        const QByteArray heic = test::heicOf(photo);
        ASSERT_FALSE(heic.isEmpty()) << "no HEVC encoder for libheif";
        QFile file(folder + "/photo.heic");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(heic);
        ASSERT_TRUE(photo.save(folder + "/shot.png"));
    }
    void TearDown() override { Settings::useFile(previousSettings); }

    // A copy of the executable in a folder of its own, with links to every module beside the built
    // one but `module` (which must be there): modules are looked for beside it, nowhere else.
    void copyAlone(QString& program, const QString& module) { copyAlone(program, module, lonely.path()); }
    void copyAlone(QString& program, const QString& module, const std::filesystem::path& into)
    {
        program = QString::fromStdString((into / "zorvik").string());
        ASSERT_TRUE(QFile::copy(ZORV_EXECUTABLE, program));
        ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QDir built = QFileInfo(ZORV_EXECUTABLE).absoluteDir();
        ASSERT_TRUE(built.exists(module));
        for (const QString& other : built.entryList({ "zorvik-*.so" }, QDir::Files)) {
            if (other != module) {
                ASSERT_TRUE(
                    QFile::link(built.filePath(other), QString::fromStdString((into / other.toStdString()).string())));
            }
        }
    }

    QString previousSettings = Settings::filePath();
    test::TempDir files;
    QString folder;
    test::TempDir lonely;
};

TEST_F(EngineLoadingEndToEnd, StartsWithoutTheEnginesAndLoadsThoseAFileNeeds)
{
    test::ZorvikProcess zorvik({ .ownFolders = true, .isReady = test::trayIconEmbedded, .patience = kPatience });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    const auto atStart = mappedObjects(zorvik.processId());
    ASSERT_FALSE(atStart.empty());
    for (const auto& engine : { kVideo, kText, kHeic, kCamera })
        EXPECT_EQ(mappedAmong(atStart, engine), std::set<std::string> {});

    // A HEIC photo handed over opens in the editor, read through its module.
    ASSERT_EQ(test::handOver({ "photo.heic" }, folder), 0);
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience));
    const auto afterPhoto = mappedObjects(zorvik.processId());
    EXPECT_EQ(mappedAmong(afterPhoto, { "zorvik-heif" }), std::set<std::string> { "zorvik-heif.so" });
    EXPECT_FALSE(mappedAmong(afterPhoto, { "libheif" }).empty());
    // Its text is read for the history search, so text recognition may have come in too.
    for (const auto& engine : { kVideo, kCamera })
        EXPECT_EQ(mappedAmong(afterPhoto, engine), std::set<std::string> {});
    EXPECT_EQ(zorvik.terminate(), 0);
}

TEST_F(EngineLoadingEndToEnd, WithoutItsModuleAHeicFileIsRefusedAndTheProgramRunsOn)
{
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-heif.so"));

    test::ZorvikProcess zorvik(
        { .ownFolders = true, .program = program, .isReady = test::trayIconEmbedded, .patience = kPatience });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_EQ(test::handOver({ "photo.heic" }, folder, program), 0);
    EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't load zorvik-heif.so")) << zorvik.log().toStdString();
    EXPECT_TRUE(toastShown("Couldn't open photo.heic: the HEIC module is missing or broken"))
        << zorvik.log().toStdString();
    // Nothing was stored for it, and what needs no module still works.
    ASSERT_EQ(test::handOver({ "shot.png" }, folder, program), 0);
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience));
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
}

TEST_F(EngineLoadingEndToEnd, WithoutItsModuleAHeicSaveSaysItFailedAndTheCaptureIsKept)
{
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-heif.so"));
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setBool(SettingsKey::autoSave, true);
                Settings::setString(SettingsKey::exportFormat, "heic");
                Settings::setString(SettingsKey::saveFolder, "~/E2E No Heic");
            },
        .program = program,
        .isReady = [] { return test::keyTaken('1', test::kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+1" }));
    EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: failed to save screenshot: HEIC images can't be written"))
        << zorvik.log().toStdString();
    // The toast gives the log's reason: the folder is not to blame.
    EXPECT_TRUE(toastShown("Couldn't save to ~/E2E No Heic: HEIC images can't be written here: the HEIC module is "
                           "missing or broken .*"))
        << zorvik.log().toStdString();
    // The capture itself is kept; nothing half-written is left in the folder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience));
    EXPECT_TRUE(QDir(QDir::homePath() + "/E2E No Heic").entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
    QDir(QDir::homePath() + "/E2E No Heic").removeRecursively();
}

TEST_F(EngineLoadingEndToEnd, WithoutItsModuleARecordingFailsClearlyAndTheProgramRunsOn)
{
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-media.so"));
    // Super-Shift-Alt-1, the record-screen key's default, in X modifier bits.
    constexpr std::uint16_t superShiftAlt = test::kXSuperShift | test::kXAlt;
    constexpr std::uint32_t escape = 0xff1b;

    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setString(SettingsKey::saveFolder, "~/E2E No Engine");
            },
        .program = program,
        .isReady = [] { return test::keyTaken('1', superShiftAlt); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    ASSERT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't start recording: ")) << zorvik.log().toStdString();
    EXPECT_TRUE(zorvik.log().contains("the video engine couldn't be loaded")) << zorvik.log().toStdString();
    EXPECT_TRUE(zorvik.log().contains("couldn't load zorvik-media.so")) << zorvik.log().toStdString();
    // Nothing was recorded or left behind, Control-Esc is free, and the key still answers.
    EXPECT_TRUE(QDir(QDir::homePath() + "/E2E No Engine").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(zorvik.recordingsRoot() + "/.spool").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(test::keyTaken(escape, test::kXControl));
    EXPECT_TRUE(test::keyTaken('1', superShiftAlt));
    // What needs no module still works.
    ASSERT_EQ(test::handOver({ "shot.png" }, folder, program), 0);
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
    QDir(QDir::homePath() + "/E2E No Engine").removeRecursively();
}

TEST_F(EngineLoadingEndToEnd, WithoutItsModuleTextCapturesSayWhyAndTheProgramRunsOn)
{
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-text.so"));
    test::ZorvikProcess zorvik(
        { .ownFolders = true, .program = program, .isReady = test::trayIconEmbedded, .patience = kPatience });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    QGuiApplication::clipboard()->setText("kept as it was");
    ASSERT_TRUE(QTest::qWaitFor([] { return test::clipboard("UTF8_STRING") == "kept as it was"; }, kPatience));
    ASSERT_TRUE(test::xdotool({ "mousemove", "500", "400", "key", "ctrl+alt+super+o" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::overlaysShown() == 1; }, kPatience)) << zorvik.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "mousemove", "400", "300", "mousedown", "1", "mousemove", "500", "400", "mousemove",
        "700", "500", "mouseup", "1" }));
    EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't load zorvik-text.so")) << zorvik.log().toStdString();
    // The area may well hold text: not "No text found". (Titles are matched as patterns.)
    EXPECT_TRUE(toastShown("Couldn't read text: text recognition couldn't be loaded \\(couldn't load zorvik-text.so: "
                           "is missing\\)"))
        << zorvik.log().toStdString();
    EXPECT_EQ(test::clipboard("UTF8_STRING"), QByteArray("kept as it was"));

    // What needs no text module still works: a handed-over picture opens and is kept.
    ASSERT_EQ(test::handOver({ "shot.png" }, folder, program), 0);
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience));
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
}

// A window full of text, on top of everything at a known place.
class TextPage : public QWidget {
public:
    TextPage()
    {
        setWindowTitle("text page");
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(100, 100, 900, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font("DejaVu Sans");
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(40, 80), "Quarterly invoice summary");
        painter.drawText(QPoint(40, 160), "Payment received with thanks");
    }
};

// A screenshot taken while text can't be read is not marked as read: once the module is back,
// the next start reads it and the history search finds it by its words.
TEST_F(EngineLoadingEndToEnd, WithoutItsModuleAScreenshotIsReadOnceTheModuleIsBack)
{
    TextPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, kPatience));
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-text.so"));
    test::ZorvikProcess without({
        .ownFolders = true,
        .program = program,
        .isReady = [] { return test::keyTaken('1', test::kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(without.ready()) << without.log().toStdString();
    ASSERT_TRUE(test::xdotool({ "mousemove", "500", "200", "key", "super+shift+1" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return without.historyFolders().size() == 1; }, kPatience))
        << without.log().toStdString();
    const QString id = without.historyFolders().front();
    EXPECT_TRUE(without.waitForLineContaining("Zorvik: couldn't read the text of captures for the history search"))
        << without.log().toStdString();
    EXPECT_EQ(without.terminate(), 0);
    const QString log = without.log();
    EXPECT_EQ(log.count("couldn't read the text of captures"), 1) << log.toStdString();
    const std::optional<HistoryMeta> unread = without.historyMeta(id);
    ASSERT_TRUE(unread) << log.toStdString();
    EXPECT_FALSE(unread->recognizedText) << "marked as read: \"" << *unread->recognizedText << "\"";

    // The same folders, with the module.
    const QString data = QFileInfo(without.historyRoot()).absolutePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QFileInfo(QFileInfo(Settings::filePath()).absolutePath()).absolutePath());
    environment.insert("XDG_DATA_HOME", QFileInfo(data).absolutePath());
    test::ZorvikProcess with({ .environment = environment, .isReady = test::trayIconEmbedded, .patience = kPatience });
    ASSERT_TRUE(with.ready()) << with.log().toStdString();
    std::optional<HistoryMeta> read;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            read = without.historyMeta(id);
            return read && read->recognizedText;
        },
        kPatience))
        << with.log().toStdString();
    ASSERT_TRUE(read && read->recognizedText);
    EXPECT_TRUE(read->matches("quarterly invoice")) << *read->recognizedText;
    EXPECT_EQ(with.terminate(), 0);
}

TEST_F(EngineLoadingEndToEnd, WithoutItsModuleARecordingSaysWhyThereIsNoCameraAndRecordsOn)
{
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-camera.so"));
    // Super-Shift-Alt-1 records the screen.
    constexpr std::uint16_t kRecordKeys = test::kXSuperShift | test::kXAlt;
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [] {
                Settings::setInt(SettingsKey::recordingCountdown, 0);
                Settings::setBool(SettingsKey::recordingWebcam, true);
                Settings::setString(SettingsKey::saveFolder, "~/E2E Camera");
            },
        .program = program,
        .isReady = [] { return test::keyTaken('1', kRecordKeys); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't load zorvik-camera.so")) << zorvik.log().toStdString();
    // The loader's reason, not "No camera found", which would send the user looking for one.
    EXPECT_TRUE(toastShown("The camera couldn't be loaded \\(couldn't load zorvik-camera.so: is missing\\)"))
        << zorvik.log().toStdString();
    // Control-Esc is grabbed once the recording runs.
    ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(0xff1b, test::kXControl); }, kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
    EXPECT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
    QDir(QDir::homePath() + "/E2E Camera").removeRecursively();
}

// A broken file in a module's place is one clear failure of that module's feature, named in the
// log, never a crash: the program runs on through a screenshot (saved as HEIC), a text capture
// and a recording.
TEST_F(EngineLoadingEndToEnd, ABrokenModuleIsOneClearFailureOfItsFeature)
{
    enum class Breakage { cutShort, otherModule, otherProcessor };
    struct Row {
        const char* name;
        const char* module;
        Breakage breakage;
        const char* fault;
        // What the feature itself says, when the screenshot's save needs the module.
        const char* featureLine = nullptr;
        // Where a cut-short file ends: the HEIC module loads all it needs from its first 20 KiB.
        int cutTo = 64 * 1024;
    };
    const Row rows[] = {
        { "text_cut_short", "zorvik-text.so", Breakage::cutShort, "is cut short" },
        { "heif_as_text", "zorvik-text.so", Breakage::otherModule, "is another module: it holds zorv::HeifEngine" },
        { "media_cut_short", "zorvik-media.so", Breakage::cutShort, "is cut short" },
        { "text_as_media", "zorvik-media.so", Breakage::otherModule, "is another module: it holds zorv::TextEngine" },
        { "media_for_another_processor", "zorvik-media.so", Breakage::otherProcessor,
            "was built for another processor" },
        { "heif_cut_short", "zorvik-heif.so", Breakage::cutShort, "is cut short",
            "failed to save screenshot: HEIC images can't be written here: the HEIC module is missing or broken "
            "(couldn't load zorvik-heif.so: is cut short",
            8 * 1024 },
        { "text_as_heif", "zorvik-heif.so", Breakage::otherModule, "is another module: it holds zorv::TextEngine",
            "failed to save screenshot: HEIC images can't be written here: the HEIC module is missing or broken "
            "(couldn't load zorvik-heif.so: is another module" },
    };
    const QDir built = QFileInfo(ZORV_EXECUTABLE).absoluteDir();
    constexpr std::uint16_t kRecordKeys = test::kXSuperShift | test::kXAlt;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TempDir alone;
        QString program;
        ASSERT_NO_FATAL_FAILURE(copyAlone(program, row.module, alone.path()));
        const QString broken = QString::fromStdString((alone / row.module).string());
        QByteArray bytes;
        {
            const QString source = row.breakage != Breakage::otherModule ? built.filePath(row.module)
                : QString(row.module) == "zorvik-text.so"                ? built.filePath("zorvik-heif.so")
                                                                         : built.filePath("zorvik-text.so");
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        if (row.breakage == Breakage::cutShort) {
            // As an interrupted copy or a full disk leaves it.
            bytes.truncate(row.cutTo);
        } else if (row.breakage == Breakage::otherProcessor) {
            // e_machine: 64-bit ARM.
            bytes[18] = char(183);
            bytes[19] = 0;
        }
        {
            QFile file(broken);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }

        test::ZorvikProcess zorvik({
            .ownFolders = true,
            .configure =
                [&row] {
                    Settings::setInt(SettingsKey::recordingCountdown, 0);
                    Settings::setString(SettingsKey::saveFolder, "~/E2E Broken Module");
                    if (row.featureLine) {
                        Settings::setBool(SettingsKey::autoSave, true);
                        Settings::setString(SettingsKey::exportFormat, "heic");
                    }
                },
            .program = program,
            .isReady = [] { return test::keyTaken('1', kRecordKeys); },
            .patience = kPatience,
        });
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

        // A screenshot reaches the history (its text is read behind it).
        ASSERT_TRUE(test::xdotool({ "mousemove", "500", "400", "key", "super+shift+1" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience))
            << zorvik.log().toStdString();
        // A text capture ends.
        ASSERT_TRUE(test::xdotool({ "key", "ctrl+alt+super+o" }));
        ASSERT_TRUE(QTest::qWaitFor([] { return test::overlaysShown() == 1; }, kPatience))
            << zorvik.log().toStdString();
        ASSERT_TRUE(test::xdotool({ "mousemove", "400", "300", "mousedown", "1", "mousemove", "500", "400", "mousemove",
            "700", "500", "mouseup", "1" }));
        EXPECT_TRUE(QTest::qWaitFor([] { return test::overlaysShown() == 0; }, kPatience));
        // A recording starts, or fails saying so.
        ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
        if (QString(row.module) == "zorvik-media.so") {
            EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't start recording: "))
                << zorvik.log().toStdString();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(0xff1b, test::kXControl); }, kPatience))
                << zorvik.log().toStdString();
            QTest::qWait(500);
            ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
            EXPECT_TRUE(zorvik.waitForLineContaining("recording saved to")) << zorvik.log().toStdString();
        }
        const QString named = QStringLiteral("Zorvik: couldn't load %1: %2").arg(row.module, row.fault);
        EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.log().contains(named); }, kPatience))
            << zorvik.log().toStdString();
        if (row.featureLine) {
            EXPECT_TRUE(zorvik.log().contains(QString("Zorvik: ") + row.featureLine)) << zorvik.log().toStdString();
        }
        EXPECT_TRUE(zorvik.running());
        EXPECT_EQ(zorvik.terminate(), 0) << zorvik.log().toStdString();
        QDir(QDir::homePath() + "/E2E Broken Module").removeRecursively();
        test::waitForEditors(0);
    }
}

// A module that takes its time, or a file that never answers, in the video module's place: the
// recording captures without it and its file waits for it off the main thread, everything else
// goes on, and the program still ends at once when asked.
TEST_F(EngineLoadingEndToEnd, ASlowModuleHoldsUpNothingAndQuitDoesntWaitForIt)
{
    struct Row {
        const char* name;
        bool fifo;
    };
    const Row rows[] = { { "module_that_loads_for_minutes", false }, { "fifo", true } };
    constexpr std::uint16_t kRecordKeys = test::kXSuperShift | test::kXAlt;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TempDir alone;
        QString program;
        ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-media.so", alone.path()));
        const std::string media = (alone / "zorvik-media.so").string();
        if (row.fifo)
            ASSERT_EQ(mkfifo(media.c_str(), 0600), 0);
        else
            ASSERT_TRUE(QFile::copy(ZORV_SLOW_MODULE, QString::fromStdString(media)));

        test::ZorvikProcess zorvik({
            .ownFolders = true,
            .configure = [] { Settings::setInt(SettingsKey::recordingCountdown, 0); },
            .program = program,
            .isReady = [] { return test::keyTaken('1', kRecordKeys); },
            .patience = kPatience,
        });
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        ASSERT_TRUE(test::xdotool({ "key", "super+shift+alt+1" }));
        if (row.fifo) {
            EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: couldn't load zorvik-media.so: is not a regular file"))
                << zorvik.log().toStdString();
            // The main thread answers: a picture handed over opens.
            ASSERT_EQ(test::handOver({ "shot.png" }, folder, program), 0);
            EXPECT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
        } else {
            // Capture doesn't wait for the module: the recording runs (Ctrl+Esc is taken once it
            // captures), and the main thread answers its stop while the module still loads. (A
            // module's initialiser holds the dynamic linker's lock, so nothing here may load a
            // library meanwhile.)
            ASSERT_TRUE(QTest::qWaitFor([] { return test::keyTaken(0xff1b, test::kXControl); }, kPatience))
                << zorvik.log().toStdString();
            EXPECT_FALSE(test::keyTaken(0xff1b, 0));
            ASSERT_TRUE(test::xdotool({ "key", "ctrl+Escape" }));
            EXPECT_TRUE(QTest::qWaitFor([] { return !test::keyTaken(0xff1b, test::kXControl); }, kPatience))
                << zorvik.log().toStdString();
        }
        EXPECT_TRUE(zorvik.running());
        // The process ends when asked, whatever the load is doing: the module loads for ten
        // minutes, longer than the test waits.
        EXPECT_EQ(zorvik.terminate(), 0) << zorvik.log().toStdString();
        if (zorvik.running())
            zorvik.crash();
        test::waitForEditors(0);
    }
}

// A module's load holds the dynamic linker's lock for as long as it takes. A picture handed over
// meanwhile still opens in its editor: nothing the main thread does for it waits on that lock.
TEST_F(EngineLoadingEndToEnd, APictureOpensWhileAModuleStillLoads)
{
    const test::TempDir alone;
    QString program;
    ASSERT_NO_FATAL_FAILURE(copyAlone(program, "zorvik-heif.so", alone.path()));
    ASSERT_TRUE(QFile::copy(ZORV_SLOW_MODULE, QString::fromStdString((alone / "zorvik-heif.so").string())));
    test::ZorvikProcess zorvik(
        { .ownFolders = true, .program = program, .isReady = test::trayIconEmbedded, .patience = kPatience });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    ASSERT_EQ(test::handOver({ "photo.heic" }, folder, program), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return moduleLoadSleeps(zorvik.processId()); }, kPatience))
        << zorvik.log().toStdString();
    ASSERT_EQ(test::handOver({ "shot.png" }, folder, program), 0);
    EXPECT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(moduleLoadSleeps(zorvik.processId()));

    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0) << zorvik.log().toStdString();
    if (zorvik.running())
        zorvik.crash();
    test::waitForEditors(0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
