#pragma once

class QScreen;

namespace zorv {

// What a recording records. Only the whole-display case is made by the shell.
struct RecordingTarget {
    enum class Kind { display };
    Kind kind = Kind::display;
    QScreen* screen = nullptr;

    static RecordingTarget display(QScreen* screen) { return {Kind::display, screen}; }
};

} // namespace zorv
