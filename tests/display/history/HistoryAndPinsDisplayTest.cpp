// The history window and pins on a real X server with a window manager. With ZORV_SHOT_DIR set,
// pictures of both are left there to look at.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/PinWindowController.h"
#include "display/support/DisplayTools.h"
#include "platform/x11/X11ApplicationSync.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;

class ClickCounter : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// Once `shown` has drawn itself and the server has its pixels.
void keepPicture(const QString& name, QWidget* shown)
{
    const QString folder = qEnvironmentVariable("ZORV_SHOT_DIR");
    if (folder.isEmpty())
        return;
    shown->repaint();
    syncApplicationDisplay();
    QProcess::execute("import", { "-window", "root", folder + "/" + name });
}

QImage sample(QSize size, QColor top, QColor bottom, const QString& text)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 8);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

// Moves the pointer to `point` until the server routes it to `window`, a pixel aside each time so
// that the server places the pointer anew.
bool aimUntilUnder(QPoint point, WId window)
{
    int nudge = 0;
    return QTest::qWaitFor(
        [&] {
            nudge = 1 - nudge;
            xdotool({ "mousemove", QString::number(point.x() + nudge), QString::number(point.y()) });
            return test::windowUnderPointer() == window;
        },
        kPatience);
}

TEST(HistoryAndPinsOnX11, TheWindowListsTheHistoryAndAPinFloatsMovesAndLetsClicksThrough)
{
    QDir(HistoryStore::rootFolder()).removeRecursively();
    Settings::setInt(SettingsKey::historyLimit, 20);
    const HistoryServices services;
    HistoryStore::add({ sample({ 1440, 900 }, QColor(40, 90, 200), QColor(20, 30, 80), "Dashboard"), 2, std::nullopt });
    HistoryStore::add({ sample({ 800, 1200 }, QColor(200, 80, 40), QColor(90, 20, 20), "Phone"), 2, std::nullopt });
    const auto id = HistoryStore::add(
        { sample({ 1024, 640 }, QColor(30, 150, 90), QColor(10, 60, 30), "Editor"), 1, std::nullopt });
    ASSERT_TRUE(id);
    HistoryStore::update(*id, EditorState {});
    HistoryStore::waitForPendingWrites();

    HistoryWindowController history(services);
    history.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history.window(), kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.model().thumbnailsPending(); }, kPatience));
    EXPECT_EQ(history.model().rowCount(), 3);
    keepPicture("history.png", history.window());
    history.setSearchText("1440");
    EXPECT_EQ(history.model().rowCount(), 1);
    history.window()->hide();

    ClickCounter beneath;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    beneath.setGeometry(screen.adjusted(50, 50, -50, -50));
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&beneath, kPatience));

    ASSERT_TRUE(xdotool({ "mousemove", "700", "500" }));
    const auto loaded = HistoryStore::load(*id);
    ASSERT_TRUE(loaded);
    PinWindowController* pin = PinWindowController::pin(loaded->first, services);
    QWidget* panel = pin->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kPatience));
    keepPicture("pin.png", panel);
    const QRect before = panel->frameGeometry();

    // Dragged by its picture; it stays above the window it was dragged over.
    const QPoint grip = before.center();
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1" }));
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(30);
        ASSERT_TRUE(
            xdotool({ "mousemove", QString::number(grip.x() + 12 * step), QString::number(grip.y() + 6 * step) }));
    }
    QTest::qWait(100);
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->frameGeometry().topLeft() != before.topLeft(); }, kPatience))
        << "the pin follows the pointer";
    beneath.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&beneath, kPatience));
    const QPoint centre = panel->frameGeometry().center();
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(centre.x()), QString::number(centre.y()) }));
    const int widthBefore = panel->width();
    ASSERT_TRUE(xdotool({ "click", "4" })); // wheel up
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->width() > widthBefore; }, kPatience)) << "above, it gets the wheel";
    EXPECT_EQ(beneath.clicks, 0);

    // Where the pin is, the pointer reaches the pin, not the window beneath.
    const QPoint through = panel->frameGeometry().center();
    ASSERT_TRUE(aimUntilUnder(through, panel->winId())) << "the pin is under the pointer";
    // The pin's window takes no input at once, but the frame the window manager put around it
    // lets input through only once the window manager has copied that onto it, later on a busy
    // machine: the click waits until the pointer reaches the window beneath.
    pin->setClickThrough(true);
    ASSERT_TRUE(aimUntilUnder(through, beneath.winId())) << "the pin lets the pointer through";
    ASSERT_TRUE(xdotool({ "click", "1" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return beneath.clicks == 1; }, kPatience)) << "clicks pass through";
    PinWindowController::makeAllClickable();
    PinWindowController::closeAll();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
