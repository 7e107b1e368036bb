#pragma once

#include "core/shortcut/Shortcut.h"

#include <QKeySequence>
#include <QString>

#include <optional>

namespace zorv::KeyNames {

// Names the Meta modifier "Super" wherever Qt writes a key sequence for the user (shortcut
// fields, accessibility). Installs once per application; later calls do nothing. Main thread
// only, after the application exists.
void install();

// A key sequence in the one notation the user reads everywhere: "Ctrl+Alt+Shift+Super+K".
// Qt's own text puts Meta first, so menus and tool tips go through this instead.
QString text(const QKeySequence& key);
// A global hot key, command as Super.
QString text(const Shortcut& shortcut);
// "Save (Ctrl+S)".
QString withKey(const QString& title, const QKeySequence& key);

// A menu item's text with its key shown after a tab, in our notation; the menu then draws it
// instead of Qt's own, which would order Super first.
QString menuText(const QString& title, const QKeySequence& key);
QString menuText(const QString& title, const std::optional<Shortcut>& shortcut);

// The editor's and pins' Alt gestures. Many window managers take Alt+drag to move windows, so
// Ctrl, which they leave alone, does the same.
bool altGesture(Qt::KeyboardModifiers modifiers);
// How hints name that gesture: "Alt- or Ctrl-click".
inline constexpr const char* kAltClick = "Alt- or Ctrl-click";

} // namespace zorv::KeyNames
