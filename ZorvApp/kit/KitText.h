#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace zorv {

// The text looks of the kit's sidebars and toolbars. Sizes are in device-independent pixels, so a
// 13-point title is as tall here as on the platforms these layouts were drawn for.
namespace KitText {

inline constexpr double kSecondaryAlpha = 0.55;
inline constexpr double kTertiaryAlpha = 0.3;

QFont font(double size, QFont::Weight weight = QFont::Normal);
// The font with digits of one width, for values that change while the user drags.
QFont monospacedDigitFont(double size, QFont::Weight weight = QFont::Normal);

// Text in the palette's text colour at `alpha` (1 for primary text).
void setTone(QWidget* widget, double alpha);

// A label in `size` pixels and the given tone.
QLabel* label(const QString& text, double size, double alpha = 1, QFont::Weight weight = QFont::Normal);

} // namespace KitText
} // namespace zorv
