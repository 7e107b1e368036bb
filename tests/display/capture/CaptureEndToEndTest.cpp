// The real executable in the private X session: the full-screen hot key puts the screen on the
// clipboard, into history and, when asked, into the screenshots folder.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;
// The root window is painted this colour in SetUp, so any pixel compared against it must show the
// bare desktop, with no pointer, toast or window drawn there.
const QColor kDesktop(0x33, 0x66, 0x99);
// The Sample's fill. The test probes it at origin + (200, 150), which is the centre of the 400×300
// window.
const QColor kWindow(200, 30, 60);

// A window of known colours on the test's own connection, above everything.
class Sample : public QWidget {
public:
    Sample()
    {
        // Frameless, so the painted area starts right at mapToGlobal(0, 0). Kept on top and as a
        // tool window so the program's windows don't hide it.
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        setGeometry(200, 150, 400, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kWindow);
        // The 10×10 white mark covers pixels 0 to 9. So (5, 5) reads white and (10, 10) reads
        // kWindow, which checks where the capture places the window to the exact pixel.
        painter.fillRect(0, 0, 10, 10, Qt::white);
    }
};

// One running copy of the real executable with its own settings and data folders, ready once
// it holds the full-screen key.
class Zorvik : public test::ZorvikProcess {
public:
    // Ready counts only once the key '1' with the kXSuperShift modifiers is taken, so the tests
    // press the hot key only after the running copy holds it. `configure` runs with the copy's own
    // settings file in use.
    explicit Zorvik(const std::function<void()>& configure = {})
        : ZorvikProcess({
            .ownFolders = true,
            .configure = configure,
            .isReady = [] { return test::keyTaken('1', kXSuperShift); },
            .patience = kPatience,
        })
    {
    }

    // Presses the full-screen hot key and waits until the capture has gone through every step.
    bool captureFullScreen()
    {
        // The corner thumbnail is the last step of every capture.
        return test::captureToNewPanel(kPatience).has_value();
    }
};

// "<format> <width>x<height>" as ImageMagick reads a file.
QString identify(const QString& path)
{
    // identify prints the image type and size, for example "PNG 1920x1080", so a test compares one
    // string for both format and dimensions.
    QProcess process;
    process.start("identify", { "-format", "%m %wx%h", path });
    // On timeout or a non-zero exit, the returned text starts "unreadable: " and carries
    // identify's stderr, so a failed EXPECT_EQ shows the reason.
    if (!process.waitForFinished(kPatience) || process.exitCode() != 0)
        return "unreadable: " + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class CaptureEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        // xsetroot must exit 0. Otherwise the desktop colour that every kDesktop comparison relies
        // on is not there.
        ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", kDesktop.name() }), 0);
        sample.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample, kPatience));
        // The pointer rests over the plain desktop, where a drawn pointer would show.
        ASSERT_EQ(QProcess::execute("xdotool", { "mousemove", "1500", "300" }), 0);
        // A short wait after moving the pointer, so the server has placed it before any capture.
        QTest::qWait(100);
    }
    // Each Zorvik with its own folders points Settings at another file. This restores the path
    // that was read when the fixture was built, before the test body ran.
    void TearDown() override { Settings::useFile(previousSettings); }

    Sample sample;
    QString previousSettings = Settings::filePath();
};

TEST_F(CaptureEndToEnd, TheHotKeyPutsTheWholeScreenOnTheClipboardAndIntoHistory)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(zorvik.captureFullScreen()) << zorvik.log().toStdString();

    // The clipboard must hold PNG bytes. An empty array means nothing was offered as image/png.
    const QByteArray png = test::clipboard("image/png");
    ASSERT_FALSE(png.isEmpty());
    QImage screen;
    ASSERT_TRUE(screen.loadFromData(png, "PNG"));
    // The private server's screen is 1920×1080, and a full-screen capture must match it exactly.
    EXPECT_EQ(screen.size(), QSize(1920, 1080));
    const QPoint origin = sample.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(screen.pixelColor(origin + QPoint(200, 150)), kWindow);
    EXPECT_EQ(screen.pixelColor(origin + QPoint(5, 5)), QColor(Qt::white));
    EXPECT_EQ(screen.pixelColor(origin + QPoint(10, 10)), kWindow);
    // Around the pointer: the desktop only.
    for (const QPoint& p : { QPoint(1500, 300), QPoint(1503, 304), QPoint(1508, 312), QPoint(1000, 800) })
        EXPECT_EQ(screen.pixelColor(p), kDesktop) << p.x() << "," << p.y();

    const QStringList folders = zorvik.historyFolders();
    // One capture makes exactly one history entry. Its folder name must be an upper-case UUID.
    ASSERT_EQ(folders.size(), 1);
    const QString id = folders[0];
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    const QString entry = zorvik.historyRoot() + "/" + id;
    QFile meta(entry + "/meta.json");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QByteArray metaBytes = meta.readAll();
    const QJsonObject object = QJsonDocument::fromJson(metaBytes).object();
    // QJsonObject::keys() is sorted, so this pins the exact set of keys, with nothing extra and
    // nothing missing.
    EXPECT_EQ(object.keys(), (QStringList { "annotations", "createdAt", "id", "pixelHeight", "pixelWidth", "scale" }));
    EXPECT_EQ(object["id"].toString(), id);
    EXPECT_EQ(object["pixelWidth"].toInt(), 1920);
    EXPECT_EQ(object["pixelHeight"].toInt(), 1080);
    EXPECT_EQ(object["scale"].toDouble(), 1);
    // This checks the bytes, not just the parsed values: indented JSON, with an empty annotations
    // array first.
    EXPECT_TRUE(metaBytes.startsWith("{\n  \"annotations\" : [],\n  \"createdAt\" : \"")) << metaBytes.toStdString();
    // The thumbnail is written after the capture reports done, so the test waits for it rather
    // than checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(entry + "/thumb.png"); }, kPatience));
    QImage original;
    ASSERT_TRUE(original.load(entry + "/original.png"));
    // Both images are converted to RGB32 so that a difference in alpha format alone does not fail
    // the comparison.
    EXPECT_EQ(original.convertToFormat(QImage::Format_RGB32), screen.convertToFormat(QImage::Format_RGB32));
    // 1920×1080 divided by 12 gives 160×90, the same 16:9 shape.
    EXPECT_EQ(identify(entry + "/thumb.png"), "PNG 160x90");
    EXPECT_FALSE(zorvik.log().contains("failed")) << zorvik.log().toStdString();
}

TEST_F(CaptureEndToEnd, AutoSaveWritesNamedFilesInEachFormat)
{
    QString shots;
    Zorvik zorvik([&] {
        Settings::setBool(SettingsKey::autoSave, true);
        Settings::setString(SettingsKey::saveFolder, "~/E2E Shots");
    });
    shots = QDir::homePath() + "/E2E Shots";
    // Leftovers from an earlier run are removed before the running copy can save into the folder.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    // The default template, twice: a second capture in the same second gets " 2".
    ASSERT_TRUE(zorvik.captureFullScreen());
    ASSERT_TRUE(zorvik.captureFullScreen());
    QStringList files = QDir(shots).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    // Matches the default name. The optional " 2" is there because the two captures can land in
    // the same second.
    const QRegularExpression pattern(R"(^Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d( 2)?\.png$)");
    for (const QString& file : files) {
        EXPECT_TRUE(pattern.match(file).hasMatch()) << file.toStdString();
        EXPECT_EQ(identify(shots + "/" + file), "PNG 1920x1080");
    }
    QDir(shots).removeRecursively();

    // A fixed name clashes every time; JPEG and HEIC as set before each capture.
    struct Row {
        const char* format;
        QString expectedFile;
        QString expectedIdentity;
    };
    // With the fixed template "Shot", each repeat in the same format gets " 2". JPEG is saved as
    // .jpg.
    const Row rows[] = {
        { "png", "Shot.png", "PNG 1920x1080" },
        { "png", "Shot 2.png", "PNG 1920x1080" },
        { "jpeg", "Shot.jpg", "JPEG 1920x1080" },
        { "heic", "Shot.heic", "HEIC 1920x1080" },
        { "heic", "Shot 2.heic", "HEIC 1920x1080" },
    };
    // These settings change in the test process while the copy runs. The rows expect each capture
    // to use the format set just before it.
    Settings::setString(SettingsKey::filenameTemplate, "Shot");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expectedFile.toStdString());
        Settings::setString(SettingsKey::exportFormat, row.format);
        ASSERT_TRUE(zorvik.captureFullScreen()) << zorvik.log().toStdString();
        EXPECT_EQ(identify(shots + "/" + row.expectedFile), row.expectedIdentity);
    }
    // Five files in total: Shot.png, Shot 2.png, Shot.jpg, Shot.heic and Shot 2.heic.
    EXPECT_EQ(QDir(shots).entryList(QDir::Files).size(), 5);
    QDir(shots).removeRecursively();
}

TEST_F(CaptureEndToEnd, AnUnwritableSaveFolderStillLandsOnTheClipboardAndInHistory)
{
    Zorvik zorvik([] {
        Settings::setBool(SettingsKey::autoSave, true);
        // A folder under /proc that can't be created, so saving fails while the capture itself
        // goes on.
        Settings::setString(SettingsKey::saveFolder, "/proc/zorvik-cannot-be-here");
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(zorvik.captureFullScreen());
    // Saving goes on after the corner thumbnail shows.
    EXPECT_TRUE(zorvik.waitForLineContaining("Zorvik: failed to save screenshot: couldn't create the folder "
                                             "/proc/zorvik-cannot-be-here"))
        << zorvik.log().toStdString();
    QImage screen;
    ASSERT_TRUE(screen.loadFromData(test::clipboard("image/png"), "PNG"));
    EXPECT_EQ(screen.size(), QSize(1920, 1080));
    // The failed save still leaves one history entry.
    EXPECT_EQ(zorvik.historyFolders().size(), 1);

    // The error toast is on screen now, above the bottom edge; the next capture leaves it out.
    auto toastPixels = [](const QImage& image) {
        int count = 0;
        // A 600×130 band, x 660 to 1259 and y 880 to 1009, centred on the 1920-wide screen just
        // above the bottom edge. It counts pixels that are not desktop colour.
        for (int y = 880; y < 1010; ++y)
            for (int x = 660; x < 1260; ++x)
                count += image.pixelColor(x, y) != kDesktop;
        return count;
    };
    // A grab from the test's own connection sees the toast, which proves it is on screen before
    // the next capture.
    const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_GT(toastPixels(seen), 1000) << "no toast on screen to leave out";
    ASSERT_TRUE(zorvik.captureFullScreen());
    QImage next;
    ASSERT_TRUE(next.loadFromData(test::clipboard("image/png"), "PNG"));
    // Zero means the capture left the toast out completely, even though it is still shown.
    EXPECT_EQ(toastPixels(next), 0);
    EXPECT_EQ(zorvik.historyFolders().size(), 2);
}

TEST_F(CaptureEndToEnd, HistoryIsPrunedToItsLimit)
{
    // Only two history entries may stay.
    Zorvik zorvik([] { Settings::setInt(SettingsKey::historyLimit, 2); });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(zorvik.captureFullScreen());
        // Folders are added in the order they first appear, so seen ends up in capture order,
        // oldest first.
        for (const QString& folder : zorvik.historyFolders())
            if (!seen.contains(folder))
                seen.append(folder);
    }
    // Four distinct ids prove that each capture made its own entry, even though pruning keeps only
    // two.
    ASSERT_EQ(seen.size(), 4);
    // The two newest remain.
    QStringList kept = zorvik.historyFolders();
    // Both lists are sorted, so the check does not depend on the order historyFolders returns.
    kept.sort();
    QStringList newest = { seen[2], seen[3] };
    newest.sort();
    EXPECT_EQ(kept, newest);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
