#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace zorv {

// The kit's small pictograms. The few the shell must always show (state marks, the status item)
// are drawn here so they look the same on every desktop; the others come from the icon theme and
// may be empty where no theme is installed.
namespace Symbols {

inline const QColor systemGreen { 52, 199, 89 };
inline const QColor systemOrange { 255, 149, 0 };
inline const QColor systemRed { 255, 59, 48 };
inline const QColor systemYellow { 255, 204, 0 };
inline const QColor systemIndigo { 88, 86, 214 };
inline const QColor systemBlue { 0, 122, 255 };

// `name` is the kit's symbol name ("checkmark.circle.fill", "camera.viewfinder" …). A valid
// `tint` colours drawn symbols; otherwise they take `fallbackTint`.
QIcon icon(const QString& name, const QColor& tint = {});

// True when `icon(name)` is drawn by the kit rather than looked up in the theme.
bool isDrawn(const QString& name);

// The freedesktop icon name looked up for a symbol the kit does not draw, empty when none fits.
QString themeName(const QString& name);

} // namespace Symbols
} // namespace zorv
