/*
 * Helpers for display tests that watch the X session from outside the program under test. Most run
 * a short-lived helper program (xdotool, xprop, xwininfo, xclip) through QProcess and parse its
 * text output; keyTaken, windowOrigin and windowUnderPointer speak to the server directly over
 * xcb, each opening and closing its own connection. Window lookups return sets of window ids as
 * xdotool prints them, so callers take a snapshot before an action and compare it with one taken
 * after. Waits go through QTest::qWaitFor, which keeps this process's events running while it
 * polls.
 */
#include "display/support/DisplayTools.h"

#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace zorv::test {

QString runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Empty output only when the program outlives kDisplayPatience; a program that fails but ends
    // still returns whatever it printed, since the exit code is not checked.
    if (!process.waitForFinished(kDisplayPatience))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

QRect windowFrame(const QString& id)
{
    // With --shell, xdotool prints KEY=value lines, for example "WIDTH=640".
    const QStringList lines = runProgram("xdotool", { "getwindowgeometry", "--shell", id }).split('\n');
    QRect frame;
    for (const QString& line : lines) {
        // Everything after the first '=', so "WIDTH=640" gives "640"; a missing key leaves that
        // part of the frame at zero.
        const QString value = line.section('=', 1);
        // moveLeft and moveTop keep the size and setWidth and setHeight keep the corner, so the
        // lines may come in any order.
        if (line.startsWith("X="))
            frame.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            frame.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            frame.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            frame.setHeight(value.toInt());
    }
    return frame;
}

std::set<QString> windowsNamed(const QString& title)
{
    // The ^ and $ anchors make the pattern match the whole title, so a window whose title only
    // begins with `title` is not counted.
    const QString out = runProgram("xdotool", { "search", "--onlyvisible", "--name", "^" + title + "$" });
    std::set<QString> ids;
    // SkipEmptyParts turns empty output (no match, or a hung search) into an empty set.
    for (const QString& id : out.split('\n', Qt::SkipEmptyParts))
        ids.insert(id.trimmed());
    return ids;
}

bool waitForNewWindow(const QString& title, const std::set<QString>& before, int patience)
{
    return QTest::qWaitFor(
        [&] {
            for (const QString& id : windowsNamed(title))
                if (!before.count(id))
                    return true;
            return false;
        },
        patience);
}

std::set<QString> quickAccessPanels()
{
    return windowsNamed(kQuickAccessTitle);
}

std::optional<QString> captureToNewPanel(int patience)
{
    const std::set<QString> before = quickAccessPanels();
    if (!xdotool({ "key", "super+shift+1" }))
        return std::nullopt;
    std::optional<QString> found;
    // Nothing found is the answer when the wait runs out.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            for (const QString& id : quickAccessPanels())
                if (!before.contains(id))
                    found = id;
            return found.has_value();
        },
        patience));
    return found;
}

std::set<QString> editorWindows()
{
    // Editors are titled after their captures; their X window role tells them apart.
    std::set<QString> ids;
    // Every visible window of the class is listed, then each one's role is read with its own xprop
    // run.
    const QString out = runProgram("xdotool", { "search", "--onlyvisible", "--class", "zorvik" });
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QString id = line.trimmed();
        // The quotes match the role exactly as xprop prints it, so a role that only contains
        // kEditorRole as part of a longer name does not count.
        if (runProgram("xprop", { "-id", id, "WM_WINDOW_ROLE" }).contains("\"" + kEditorRole + "\""))
            ids.insert(id);
    }
    return ids;
}

bool waitForEditors(std::size_t count, int patience)
{
    // Exactly `count`, not at least: a wait for 1 keeps failing while 2 editors are open.
    return QTest::qWaitFor([count] { return editorWindows().size() == count; }, patience);
}

std::size_t overlaysShown()
{
    return windowsNamed(kSelectionTitle).size();
}

QString windowTree()
{
    return runProgram("xwininfo", { "-root", "-tree" });
}

bool trayIconEmbedded()
{
    const QStringList lines = windowTree().split('\n');
    // xwininfo -tree indents each child deeper than its parent; the indent here is the number of
    // whitespace characters trimmed off the line.
    auto indent = [](const QString& line) { return line.size() - line.trimmed().size(); };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains("(\"panel\" \"trayer\")"))
            continue;
        // The lines after the trayer window that are indented deeper form its subtree; the first
        // line at the same or a shallower indent ends it.
        for (qsizetype j = i + 1; j < lines.size() && indent(lines[j]) > indent(lines[i]); ++j) {
            if (lines[j].contains("(\"zorvik\" \"Zorvik\")"))
                return true;
        }
    }
    return false;
}

// Tries to grab the key on the root window itself: the server refuses a grab that another client
// already holds, so an error means the key is taken.
bool keyTaken(std::uint32_t keysym, std::uint16_t modifiers)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    // A keysym with no keycode on this keyboard falls back to keycode 0.
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    // The probe holds the key for a moment: with the server held too, no other client's grab of
    // it (the program's own, made meanwhile) can land in that moment and be refused.
    xcb_grab_server(connection);
    xcb_generic_error_t* error = xcb_request_check(connection,
        xcb_grab_key_checked(connection, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool taken = error != nullptr;
    std::free(error);
    if (!taken)
        xcb_ungrab_key(connection, code, root, modifiers);
    xcb_ungrab_server(connection);
    // Waiting for a reply makes the server handle the ungrab requests before the connection goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return taken;
}

std::optional<QPoint> windowOrigin(std::uint32_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Translating the window's (0, 0) into root coordinates gives its corner on screen; the reply
    // is null when the window no longer exists.
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    std::optional<QPoint> origin;
    if (reply)
        origin = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    xcb_disconnect(connection);
    return origin;
}

std::uint32_t windowUnderPointer()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Starts at the root and descends one level per query until the window holding the pointer has
    // no child under it.
    xcb_window_t window = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Each answer names the child of the window asked about that holds the pointer.
    while (xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr)) {
        const xcb_window_t child = reply->child;
        std::free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        window = child;
    }
    xcb_disconnect(connection);
    return window;
}

QByteArray clipboard(const QString& type)
{
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", type, "-o" });
    // Events keep running meanwhile: when this process owns the clipboard, it must answer.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, kDisplayPatience)
        || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

QImage clipboardImage()
{
    QImage image;
    // Empty or undecodable bytes leave the image null.
    image.loadFromData(clipboard("image/png"), "PNG");
    return image;
}

} // namespace zorv::test
