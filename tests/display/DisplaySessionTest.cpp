#include "display/support/DisplayTools.h"
#include "display/support/PrivateXServer.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
namespace ZORV_UNITY_ID {

class SolidWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 30, 60)); }
};

// The private X session the display tests run in: a real screen of the promised size, and a
// window drawn on it can be read back from the screen's pixels.
TEST(DisplaySession, DrawsAWindowAndReadsItsPixelBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1920, 1080));

    SolidWidget widget;
    widget.setGeometry(300, 200, 240, 160);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, zorv::test::kPatience));

    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    QColor seen;
    (void)QTest::qWaitFor(
        [&] {
            seen = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixelColor(0, 0);
            return seen == QColor(200, 30, 60);
        },
        zorv::test::kPatience);
    EXPECT_EQ(seen, QColor(200, 30, 60));
}

// What one client leaves on the root window of a display: a server that reset when its last client
// left has forgotten it, and refused connections while it did.
std::optional<std::string> rootMark(const QString& display, const std::optional<std::string>& set)
{
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    std::optional<std::string> mark;
    if (xcb_connection_has_error(connection) == 0) {
        const char name[] = "ZORV_TEST_MARK";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom && set) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                static_cast<std::uint32_t>(set->size()), set->data());
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // a round trip
        } else if (atom) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 64), nullptr);
            if (property && property->type == XCB_ATOM_STRING)
                mark = std::string(static_cast<const char*>(xcb_get_property_value(property)),
                    static_cast<std::size_t>(xcb_get_property_value_length(property)));
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return mark;
}

// A test's own X server stays as it is between its clients, so a helper program that comes and
// goes never leaves it resetting under the next one.
TEST(DisplaySession, APrivateServerStaysUpWhenItsLastClientLeaves)
{
    const zorv::test::PrivateXServer server({ "-screen", "0", "640x480x24" });
    ASSERT_FALSE(server.name().isEmpty());
    rootMark(server.name(), "still here");
    EXPECT_EQ(rootMark(server.name(), std::nullopt), "still here");
    for (int client = 0; client < 20; ++client)
        ASSERT_NE(zorv::test::runProgram("xdpyinfo", { "-display", server.name() }), QString()) << "client " << client;
    EXPECT_EQ(rootMark(server.name(), std::nullopt), "still here");
}

} // namespace ZORV_UNITY_ID
} // namespace
