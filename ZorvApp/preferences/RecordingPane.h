#pragma once

#include "ZorvApp/preferences/PrefsPane.h"

#include <QButtonGroup>

#include <initializer_list>
#include <utility>

namespace zorv {

// The settings a recording reads when it starts: format, frame rate, countdown, pointer,
// audio, webcam and what happens on screen meanwhile.
class RecordingPane : public PrefsPane {
    Q_OBJECT
public:
    explicit RecordingPane(QWidget* parent = nullptr);

    QButtonGroup* format() const { return format_; }
    QButtonGroup* frameRate() const { return fps_; }
    QButtonGroup* countdown() const { return countdown_; }
    QButtonGroup* bubbleSize() const { return bubble_; }

private:
    // A row of exclusive buttons, one per (title, id), in a group owned by the pane.
    QWidget* segmented(QButtonGroup** group, const char* name, std::initializer_list<std::pair<QString, int>> choices);

    QButtonGroup* format_ = nullptr;
    QButtonGroup* fps_ = nullptr;
    QButtonGroup* countdown_ = nullptr;
    QButtonGroup* bubble_ = nullptr;
};

} // namespace zorv
