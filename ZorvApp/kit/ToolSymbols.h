#pragma once

#include <QColor>
#include <QString>

#include <map>

class QPainter;

namespace zorv::Symbols {

using SymbolPainter = void (*)(QPainter&, const QColor&);

// The outline pictograms of the editor's tools and toolbar, each on a 32 × 32 canvas in one
// colour, so the rail reads the same on every desktop whatever its icon theme.
const std::map<QString, SymbolPainter>& toolDrawings();

} // namespace zorv::Symbols
