#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

namespace zorv::test {

// The longest a display check waits for a helper program or a condition: the tests' patience,
// minutes, since each wait ends as soon as its condition holds.
constexpr int kDisplayPatience = kPatience;

// The window titles of the executable that the display tests look for.
inline const QString kQuickAccessTitle = "Zorvik quick access";
inline const QString kSelectionTitle = "Zorvik selection";
// The X window role of every image editor window.
inline const QString kEditorRole = "zorvik-editor";

// Runs a program to its end and returns its standard output, trimmed; empty when it hangs.
QString runProgram(const QString& program, const QStringList& arguments);

// Runs xdotool with these arguments; true when it succeeded.
bool xdotool(const QStringList& arguments);

// A window's frame on screen, as xdotool reads it.
QRect windowFrame(const QString& id);

// The visible windows of exactly this title, by id.
std::set<QString> windowsNamed(const QString& title);

// Waits for a window of the title that was not among `before`.
bool waitForNewWindow(const QString& title, const std::set<QString>& before, int patience = kDisplayPatience);

// The corner thumbnails on screen; each capture's panel is a new window.
std::set<QString> quickAccessPanels();

// Takes a full-screen capture with its hot key and returns the corner thumbnail it opens, or
// nothing when none opened in time.
std::optional<QString> captureToNewPanel(int patience = kDisplayPatience);

// The image editor windows on screen.
std::set<QString> editorWindows();
// Waits until exactly `count` editor windows are on screen.
bool waitForEditors(std::size_t count, int patience = kDisplayPatience);

// How many area overlays are on screen.
std::size_t overlaysShown();

// The whole window tree as xwininfo prints it, with names and classes.
QString windowTree();

// Whether a window of class "zorvik" is embedded in the tray panel.
bool trayIconEmbedded();

// Whether another client holds the key on the root window, so our own grab of it fails.
// `modifiers` are X modifier bits.
bool keyTaken(std::uint32_t keysym, std::uint16_t modifiers);
// X modifier bits, as keyTaken takes them.
inline constexpr std::uint16_t kXShift = 1 << 0;
inline constexpr std::uint16_t kXControl = 1 << 2;
inline constexpr std::uint16_t kXAlt = 1 << 3;
inline constexpr std::uint16_t kXSuper = 1 << 6;
inline constexpr std::uint16_t kXSuperShift = kXSuper | kXShift;

// Where the server has a window's top-left corner on the screen now; nothing when it is gone.
std::optional<QPoint> windowOrigin(std::uint32_t window);

// The deepest window under the pointer as the server routes the pointer's input now, input shapes
// and the window manager's frames included: where a click would go. 0 when there is none.
std::uint32_t windowUnderPointer();

// The clipboard's contents of one type as another program reads them; empty when there are none.
QByteArray clipboard(const QString& type);

// The clipboard's PNG, decoded; null when there is none.
QImage clipboardImage();

} // namespace zorv::test
