/*
 * Maps each preferences section to its stored raw name, sidebar title, symbol name and tint
 * through one static table indexed by the enum's value. Lookups by raw name scan the sections in
 * sidebar order.
 */
#include "ZorvApp/preferences/PrefsSection.h"

namespace zorv {
namespace {

struct Row {
    std::string_view raw;
    const char* title;
    const char* symbol;
    QColor tint;
};

const Row& row(PrefsSection section)
{
    // Rows must stay in the enum's declaration order, because row() indexes by the enumerator's
    // integer: capture is 1, so it reads the second row.
    static const Row rows[] = {
        { "general", "General", "gearshape.fill", QColor(142, 142, 147) },
        { "capture", "Capture", "viewfinder", QColor(0, 122, 255) },
        { "saving", "Saving", "square.and.arrow.down", QColor(48, 176, 199) },
        { "editor", "Editor", "pencil", QColor(255, 149, 0) },
        { "recording", "Recording", "record.circle", QColor(255, 59, 48) },
        { "backgrounds", "Backgrounds", "photo.on.rectangle", QColor(175, 82, 222) },
        { "agents", "Agents", "sparkles", QColor(88, 86, 214) },
        { "shortcuts", "Shortcuts", "keyboard", QColor(85, 85, 85) },
    };
    return rows[static_cast<int>(section)];
}

} // namespace

std::string_view rawValue(PrefsSection section)
{
    return row(section).raw;
}

std::optional<PrefsSection> prefsSectionFromRaw(std::string_view raw)
{
    // The comparison is exact and case-sensitive: "saving" gives saving, and "Saving" gives
    // nothing.
    for (const PrefsSection section : kAllPrefsSections)
        if (row(section).raw == raw)
            return section;
    return std::nullopt;
}

QString title(PrefsSection section)
{
    return QString::fromLatin1(row(section).title);
}
QString symbol(PrefsSection section)
{
    return QString::fromLatin1(row(section).symbol);
}
QColor tint(PrefsSection section)
{
    return row(section).tint;
}

} // namespace zorv
