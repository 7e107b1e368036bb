#pragma once

#include <QImage>

#include <string_view>

namespace zorv::test {

// Kinds of screen content that compress very differently, for the PNG encoder's tests and
// benchmarks: what its filter and strategy choices were measured on.
enum class ScreenKind {
    flatDesktop, // one wallpaper colour and a panel
    text, // a terminal or editor full of monospaced lines
    photo, // smooth colour fields with fine grain, like a photograph or a video frame
    noise, // every channel random: nothing to find
};

std::string_view screenKindName(ScreenKind kind);

// A screen of that kind, the same for the same arguments. Needs a QGuiApplication (text is
// drawn with the system's monospaced font).
QImage screenSample(ScreenKind kind, int width, int height);

} // namespace zorv::test
