/*
 * Gives each editor tool its rail title, one-character shortcut, symbol name and the annotation
 * kind it makes, all read from one static table indexed by the tool's raw value. The accessors
 * each read a single column of that table. markerType answers through a switch instead. The two
 * reverse lookups scan kAllTools in order, so when several tools match, the first one wins.
 */
#include "core/editor/Tool.h"

namespace zorv {

namespace {

struct Row {
    std::string_view title;
    std::string_view shortcut;
    std::string_view symbol;
    std::optional<AnnotationKind> kind;
};

// The tool's raw value is the row index, so the rows must stay in the enum's order from 0 to 15,
// and a new tool needs a row at its own position.
const Row& row(Tool tool)
{
    static const Row rows[] = {
        { "Select / move", "v", "cursorarrow", std::nullopt },
        { "Arrow", "a", "arrow.up.right", AnnotationKind::arrow },
        { "Line", "l", "line.diagonal", AnnotationKind::line },
        { "Rectangle", "r", "rectangle", AnnotationKind::rectangle },
        { "Oval", "o", "circle", AnnotationKind::ellipse },
        { "Text", "t", "textformat", AnnotationKind::text },
        { "Numbered badge", "n", "1.circle", AnnotationKind::counter },
        { "Pixelate", "b", "square.grid.3x3", AnnotationKind::pixelate },
        { "Crop", "c", "crop", std::nullopt },
        { "Issue marker", "1", "xmark.circle", AnnotationKind::marker },
        { "Question marker", "2", "questionmark.circle", AnnotationKind::marker },
        { "Like marker", "3", "checkmark.circle", AnnotationKind::marker },
        { "Idea marker", "4", "lightbulb", AnnotationKind::marker },
        { "Blur", "u", "drop", AnnotationKind::blur },
        { "Spotlight", "s", "flashlight.on.fill", AnnotationKind::spotlight },
        { "Callout", "k", "bubble.left", AnnotationKind::callout },
    };
    return rows[static_cast<int>(tool)];
}

} // namespace

std::optional<Tool> ToolInfo::fromRawValue(int raw)
{
    // The upper bound 15 is the last enumerator, callout; adding a tool means raising it together
    // with the table.
    if (raw < 0 || raw > 15)
        return std::nullopt;
    return static_cast<Tool>(raw);
}

std::string_view ToolInfo::title(Tool tool)
{
    return row(tool).title;
}
std::string_view ToolInfo::shortcut(Tool tool)
{
    return row(tool).shortcut;
}
std::string_view ToolInfo::symbol(Tool tool)
{
    return row(tool).symbol;
}
std::optional<AnnotationKind> ToolInfo::kind(Tool tool)
{
    return row(tool).kind;
}

std::optional<MarkerType> ToolInfo::markerType(Tool tool)
{
    switch (tool) {
    case Tool::markerIssue:
        return MarkerType::issue;
    case Tool::markerQuestion:
        return MarkerType::question;
    case Tool::markerLike:
        return MarkerType::like;
    case Tool::markerIdea:
        return MarkerType::idea;
    default:
        return std::nullopt;
    }
}

std::optional<Tool> ToolInfo::forShortcut(char32_t typed)
{
    // Only ASCII capitals are folded to lower case, so 'A' finds the arrow tool. Digits pass
    // through unchanged and pick the markers, so '3' finds the like marker.
    if (typed >= U'A' && typed <= U'Z')
        typed = typed - U'A' + U'a';
    for (Tool tool : kAllTools) {
        const std::string_view key = shortcut(tool);
        // Each shortcut is one byte, widened to char32_t for the comparison; a longer or empty
        // shortcut could never match.
        if (key.size() == 1 && static_cast<char32_t>(key[0]) == typed)
            return tool;
    }
    return std::nullopt;
}

std::optional<std::string_view> ToolInfo::titleForKind(AnnotationKind kind)
{
    // The four marker tools all make AnnotationKind::marker, so that kind maps to the first of
    // them in kAllTools, "Issue marker". A kind that no tool makes gives nothing.
    for (Tool tool : kAllTools)
        if (ToolInfo::kind(tool) == kind)
            return title(tool);
    return std::nullopt;
}

} // namespace zorv
