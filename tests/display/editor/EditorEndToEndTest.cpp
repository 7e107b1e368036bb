// The image editor of the real executable, driven as a user would: a capture opened from its
// corner thumbnail, a rectangle drawn with the "r" tool, and what reaches the history entry, the
// clipboard and the save folder.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "core/history/HistoryMeta.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;
// Comfortably past the editor's write-back delay.
constexpr int kPastWriteBack = 1200;
const QColor kRed(0xFF, 0x3B, 0x30);

bool mouse(const QStringList& steps)
{
    return test::xdotool(steps);
}

QString at(int v)
{
    return QString::number(v);
}

// Whether a pixel within two of `p` has the colour, give or take antialiasing.
bool hasColourNear(const QImage& image, QPoint p, const QColor& colour)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (!image.rect().contains(q))
                continue;
            const QColor c = image.pixelColor(q);
            if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12
                && std::abs(c.blue() - colour.blue()) < 12)
                return true;
        }
    return false;
}

class EditorEndToEnd : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }

    std::optional<HistoryMeta> meta(const test::ZorvikProcess& zorvik, const QString& id) const
    {
        return zorvik.historyMeta(id);
    }
    QByteArray metaText(const test::ZorvikProcess& zorvik, const QString& id) const
    {
        QFile file(zorvik.historyRoot() + "/" + id + "/meta.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString previousSettings = Settings::filePath();
    test::TempDir saveFolder;
};

TEST_F(EditorEndToEnd, MarksReachHistoryAndClipboardAndEscEndsTheEditor)
{
    const QString saves = QString::fromStdString(saveFolder.path().string());
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [&] {
                Settings::setBool(SettingsKey::escSaves, true);
                Settings::setString(SettingsKey::saveFolder, saves);
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();

    const std::optional<QString> panelId = test::captureToNewPanel();
    ASSERT_TRUE(panelId) << zorvik.log().toStdString();
    const QRect panel = test::windowFrame(*panelId);
    ASSERT_EQ(zorvik.historyFolders().size(), 1);
    const QString id = zorvik.historyFolders().front();

    // A click on the thumbnail annotates.
    ASSERT_TRUE(mouse({ "mousemove", at(panel.center().x()), at(panel.top() + 40), "click", "1" }));
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    const QString editor = *test::editorWindows().begin();
    const QRect frame = test::windowFrame(editor);
    ASSERT_GE(frame.width(), 900);
    ASSERT_GE(frame.height(), 500);
    QTest::qWait(500);

    // The "r" key picks the rectangle; a drag in the middle of the canvas draws one.
    const QPoint middle = frame.center();
    ASSERT_TRUE(test::xdotool({ "key", "r" }));
    QTest::qWait(200);
    ASSERT_TRUE(mouse({ "mousemove", at(middle.x() - 120), at(middle.y() - 80), "mousedown", "1" }));
    for (int i = 1; i <= 6; ++i) {
        QTest::qWait(30);
        ASSERT_TRUE(mouse({ "mousemove", at(middle.x() - 120 + 40 * i), at(middle.y() - 80 + 25 * i) }));
    }
    ASSERT_TRUE(mouse({ "mouseup", "1" }));

    std::optional<HistoryMeta> stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = meta(zorvik, id);
            return stored && stored->annotations.size() == 1;
        },
        kPatience))
        << metaText(zorvik, id).toStdString() << zorvik.log().toStdString();
    const Annotation mark = stored->annotations.front();
    EXPECT_EQ(mark.kind, AnnotationKind::rectangle);
    EXPECT_NEAR(mark.color.r, 1, 1e-9);
    EXPECT_NEAR(mark.color.g, 0x3B / 255.0, 1e-9);
    EXPECT_NEAR(mark.color.b, 0x30 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(mark.lineWidth, 3) << "three points at one pixel per point";
    EXPECT_TRUE(metaText(zorvik, id).contains("\"background\" : \"auto\"")) << metaText(zorvik, id).toStdString();

    // The write-back also copied the flattened image.
    const QPoint edge(
        static_cast<int>(std::min(mark.start.x, mark.end.x)), static_cast<int>((mark.start.y + mark.end.y) / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasColourNear(test::clipboardImage(), edge, kRed); }, kPatience));
    EXPECT_EQ(test::clipboardImage().size(), QSize(1920, 1080));

    // Undo takes it away, and the write-back follows.
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+z" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = meta(zorvik, id);
            return stored && stored->annotations.empty();
        },
        kPatience))
        << metaText(zorvik, id).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasColourNear(test::clipboardImage(), edge, kRed); }, kPatience));

    // Present mode and back keeps the marks.
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+shift+z" }));
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+shift+b" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = meta(zorvik, id);
            return stored && stored->presentation && stored->annotations.size() == 1;
        },
        kPatience))
        << metaText(zorvik, id).toStdString();
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+shift+b" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = meta(zorvik, id);
            return stored && !stored->presentation && stored->annotations.size() == 1;
        },
        kPatience))
        << metaText(zorvik, id).toStdString();
    EXPECT_EQ(stored->annotations.front(), mark);

    // Opening the same entry again raises the first window and opens no other.
    ASSERT_TRUE(test::xdotool({ "key", "super+shift+e" }));
    QTest::qWait(kPastWriteBack);
    EXPECT_EQ(test::editorWindows(), std::set<QString> { editor });
    EXPECT_EQ(test::runProgram("xdotool", { "getactivewindow" }), editor);

    // Esc copies (the default) and saves (as configured), then the window goes. Another program
    // takes the clipboard first, so what is there afterwards is Esc's copy.
    QProcess other;
    other.start("xclip", { "-selection", "clipboard", "-i" });
    other.write("someone else's text");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(kPatience));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::clipboardImage().isNull(); }, kPatience));
    ASSERT_TRUE(test::xdotool({ "key", "Escape" }));
    ASSERT_TRUE(test::waitForEditors(0)) << zorvik.log().toStdString();
    EXPECT_TRUE(hasColourNear(test::clipboardImage(), edge, kRed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(saves).entryList(QDir::Files).isEmpty(); }, kPatience));
    QImage saved(QDir(saves).entryInfoList(QDir::Files).front().filePath());
    EXPECT_TRUE(hasColourNear(saved, edge, kRed));
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
