#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace zorv {

// The pictograms of the preferences and help sidebars, drawn here so they look the same on
// every desktop, with or without an icon theme.
namespace PrefsSymbols {

// The symbol in one colour (and in another on a selected row, when given); a symbol without a
// drawing gives an empty icon.
QIcon glyph(const QString& name, const QColor& colour, const QColor& selected = {});
// The symbol drawn white on a rounded square of the tint: a preferences section's icon.
QIcon tile(const QString& name, const QColor& tint);
bool isDrawn(const QString& name);

} // namespace PrefsSymbols
} // namespace zorv
