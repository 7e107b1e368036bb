/*
 * Builds the fonts and faded text colours used by sidebar and toolbar labels. font takes the
 * platform's general font and sets a pixel size and weight, setTone fades a widget's text colours,
 * and label combines the two.
 */
#include "ZorvApp/kit/KitText.h"

#include <QFontDatabase>
#include <QPalette>

#include <cmath>

namespace zorv::KitText {

QFont font(double size, QFont::Weight weight)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size is rounded to whole pixels and kept at least 1, because Qt rejects pixel sizes
    // below 1. For example, 12.4 gives 12 and 0.3 gives 1.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    result.setWeight(weight);
    return result;
}

QFont monospacedDigitFont(double size, QFont::Weight weight)
{
    // The common desktop sans faces draw their figures at one width already.
    return font(size, weight);
}

void setTone(QWidget* widget, double alpha)
{
    QPalette palette = widget->palette();
    // Only the Active and Inactive groups change. Disabled keeps its own colours, so disabled text
    // still looks disabled.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        QColor colour = palette.color(group, QPalette::WindowText);
        colour.setAlphaF(static_cast<float>(alpha));
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

QLabel* label(const QString& text, double size, double alpha, QFont::Weight weight)
{
    auto* result = new QLabel(text);
    result->setFont(font(size, weight));
    // At full opacity the palette is left as inherited.
    if (alpha < 1)
        setTone(result, alpha);
    return result;
}

} // namespace zorv::KitText
