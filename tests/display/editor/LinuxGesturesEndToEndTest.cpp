// Keys and gestures of a Linux desktop reach the editor under openbox, whose Alt+drag moves
// windows: Ctrl stands in for Alt, Ctrl+= zooms in, and the wheel over a pop-up the user is
// only scrolling past scrolls the sidebar instead of changing the setting.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/WheelGuard.h"
#include "ZorvApp/present/PresentInspector.h"
#include "core/history/HistoryMeta.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

QString at(int v)
{
    return QString::number(v);
}

QImage screenPart(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

class LinuxGesturesEndToEnd : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }
    QString previousSettings = Settings::filePath();
};

TEST_F(LinuxGesturesEndToEnd, CtrlEqualsZoomsInAndCtrlClickMakesACalloutWithoutATail)
{
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const std::optional<QString> panelId = test::captureToNewPanel();
    ASSERT_TRUE(panelId) << zorvik.log().toStdString();
    const QRect panel = test::windowFrame(*panelId);
    ASSERT_EQ(zorvik.historyFolders().size(), 1);
    const QString id = zorvik.historyFolders().front();
    ASSERT_TRUE(test::xdotool({ "mousemove", at(panel.center().x()), at(panel.top() + 40), "click", "1" }));
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    const QString editor = *test::editorWindows().begin();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::runProgram("xdotool", { "getactivewindow" }).trimmed() == editor; }, kPatience));
    const QRect frame = test::windowFrame(editor);
    // The middle of the canvas, clear of the rail, the sidebar and the bars.
    const QRect canvas(frame.center() - QPoint(150, 100), QSize(200, 200));

    // Ctrl+=, the unshifted key, zooms in: the capture no longer fits, and the canvas scrolls
    // (the captured desktop is plain, so the window as a whole is what changes).
    const QImage fitted = screenPart(frame);
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+equal" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenPart(frame) != fitted; }, kPatience));
    ASSERT_TRUE(test::xdotool({ "key", "ctrl+1" }));

    // The callout tool, then a Ctrl+click: the bubble sits on the spot, with no tail.
    ASSERT_TRUE(test::xdotool({ "key", "k" }));
    ASSERT_TRUE(test::xdotool({ "mousemove", at(canvas.center().x()), at(canvas.center().y()) }));
    ASSERT_TRUE(test::xdotool({ "keydown", "ctrl", "click", "1", "keyup", "ctrl" }));
    ASSERT_TRUE(test::xdotool({ "type", "Hi" }));
    ASSERT_TRUE(test::xdotool({ "key", "Return" }));
    std::optional<HistoryMeta> stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = zorvik.historyMeta(id);
            return stored && stored->annotations.size() == 1;
        },
        kPatience))
        << zorvik.log().toStdString();
    const Annotation callout = stored->annotations.front();
    EXPECT_EQ(callout.kind, AnnotationKind::callout);
    EXPECT_EQ(callout.text, "Hi");
    EXPECT_EQ(callout.start, callout.end) << "a tail would point away from the bubble";

    // A second capture's editor opens beside the first, not exactly on top of it.
    const std::optional<QString> secondPanel = test::captureToNewPanel();
    ASSERT_TRUE(secondPanel) << zorvik.log().toStdString();
    const QRect second = test::windowFrame(*secondPanel);
    ASSERT_TRUE(test::xdotool({ "mousemove", at(second.center().x()), at(second.top() + 40), "click", "1" }));
    ASSERT_TRUE(test::waitForEditors(2)) << zorvik.log().toStdString();
    std::set<QPoint, bool (*)(const QPoint&, const QPoint&)> corners(
        [](const QPoint& a, const QPoint& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    for (const QString& window : test::editorWindows())
        corners.insert(test::windowFrame(window).topLeft());
    EXPECT_EQ(corners.size(), 2u) << "cascaded";
    // For looking at both windows by eye.
    if (const QString shots = qEnvironmentVariable("ZORV_SHOT_DIR"); !shots.isEmpty())
        test::runProgram("import", { "-window", "root", shots + "/two-editors.png" });
    EXPECT_EQ(zorvik.terminate(), 0);
}

TEST(LinuxGestures, WheelOverAnUnfocusedPopUpScrollsTheSidebar)
{
    WheelGuard::install();
    PresentInspector inspector(Presentation {});
    inspector.resize(320, 420);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector, kPatience));
    QComboBox* texture = nullptr;
    for (QComboBox* combo : inspector.findChildren<QComboBox*>())
        if (combo->accessibleName() == "Texture")
            texture = combo;
    ASSERT_NE(texture, nullptr);
    QScrollArea* panel = nullptr;
    for (QWidget* up = texture->parentWidget(); up && !panel; up = up->parentWidget())
        panel = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(panel, nullptr);
    QScrollBar* bar = panel->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the sidebar must be taller than its window";
    // The pop-up in view near the window's top, the panel still able to scroll on.
    panel->ensureWidgetVisible(texture, 0, 20);
    bar->setValue(std::min(bar->maximum() - 40, bar->value()));
    // Showing the window hands the focus to its first control; the user has not clicked this one.
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(texture->hasFocus());
    const int setting = texture->currentIndex();
    const int scrolled = bar->value();

    // A real wheel turn from the X server, through the window manager. On a busy machine the
    // window manager may still be placing the window: aim again wherever the pop-up is now until
    // the application sees the pointer over it.
    // A pointer that lands where it already was crosses nothing, so each new aim moves a pixel.
    QPoint aimed(-1, -1);
    QElapsedTimer sinceAim;
    int nudge = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (texture->underMouse())
                return true;
            const QPoint over = texture->mapToGlobal(texture->rect().center());
            if (over != aimed || sinceAim.hasExpired(500)) {
                nudge = 1 - nudge;
                test::xdotool({ "mousemove", at(over.x() + nudge), at(over.y()) });
                aimed = over;
                sinceAim.start();
            }
            return texture->underMouse();
        },
        kPatience));
    ASSERT_TRUE(test::xdotool({ "click", "5" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() != scrolled; }, kPatience));
    EXPECT_EQ(texture->currentIndex(), setting);
    EXPECT_FALSE(texture->hasFocus());
    // For looking at the sidebar by eye.
    if (const QString shots = qEnvironmentVariable("ZORV_SHOT_DIR"); !shots.isEmpty()) {
        inspector.grab().save(shots + "/present-sidebar-controls.png");
        bar->setValue(0);
        inspector.grab().save(shots + "/present-sidebar.png");
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
