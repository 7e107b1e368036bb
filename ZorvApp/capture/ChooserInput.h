#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace zorv {

// The keyboard and pointer of a full-screen chooser (the area overlay, the window picker). Their
// windows bypass the window manager, so they take input by grabs rather than by focus.
// Main thread only.
namespace ChooserInput {

// Tests run without a window system, where there is nothing to grab or raise.
bool offscreen();

// Grabs both for `view`. A grab fails while another client holds one (a menu closing, the hot
// key still down); those end within moments, so it is tried again for a while, as long as
// `wanted` says the chooser is still shown. Retries stop with `context`.
void grab(QWidget* view, QObject* context, std::function<bool()> wanted);

// Gives both back.
void release(QWidget* view);

// Shows `view` over `frame` (a screen's geometry), above everything, and grabs its input.
void present(QWidget* view, const QRect& frame, QObject* context, std::function<bool()> wanted);
// Gives the input back and hides `view` (kept for the next showing).
void dismiss(QWidget* view);

} // namespace ChooserInput
} // namespace zorv
