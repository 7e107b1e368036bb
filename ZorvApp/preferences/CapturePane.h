#pragma once

#include "ZorvApp/preferences/PrefsPane.h"

#include <QButtonGroup>
#include <QColor>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <cstdint>

namespace zorv {

// What fills the space around a captured window, a clean desktop, and the limits of
// scrolling capture.
class CapturePane : public PrefsPane {
    Q_OBJECT
public:
    explicit CapturePane(QWidget* parent = nullptr);

    // 0xRRGGBB of a colour in sRGB; components at or below 0 give 0, above 1 count as 1.
    static std::uint32_t hex(const QColor& colour);

    QButtonGroup* backgroundChoices() const { return background_; }
    QWidget* colorRow() const { return colorRow_; }
    QPushButton* colorWell() const { return well_; }
    QSpinBox* maxHeight() const { return maxHeight_; }
    QSlider* scrollSpeed() const { return speed_; }
    // What the colour well stores when a colour is chosen.
    void chooseColor(const QColor& colour);

private:
    void pickColor();

    QButtonGroup* background_ = nullptr;
    QWidget* colorRow_ = nullptr;
    QPushButton* well_ = nullptr;
    QSpinBox* maxHeight_ = nullptr;
    QSlider* speed_ = nullptr;
};

} // namespace zorv
