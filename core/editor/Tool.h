#pragma once

#include "core/annotation/AnnotationKind.h"
#include "core/annotation/MarkerType.h"

#include <optional>
#include <string_view>

namespace zorv {

// The image editor's tools. The raw values are the tags of the tool rail and the Draw menu.
enum class Tool {
    select = 0,
    arrow = 1,
    line = 2,
    rectangle = 3,
    ellipse = 4,
    text = 5,
    counter = 6,
    pixelate = 7,
    crop = 8,
    markerIssue = 9,
    markerQuestion = 10,
    markerLike = 11,
    markerIdea = 12,
    blur = 13,
    spotlight = 14,
    callout = 15,
};

inline constexpr Tool kAllTools[] = {
    Tool::select,
    Tool::arrow,
    Tool::line,
    Tool::rectangle,
    Tool::ellipse,
    Tool::text,
    Tool::counter,
    Tool::pixelate,
    Tool::crop,
    Tool::markerIssue,
    Tool::markerQuestion,
    Tool::markerLike,
    Tool::markerIdea,
    Tool::blur,
    Tool::spotlight,
    Tool::callout,
};

struct ToolInfo {
    // Nothing for a tag outside 0 … 15; callers ignore such tags.
    static std::optional<Tool> fromRawValue(int raw);
    static int rawValue(Tool tool) { return static_cast<int>(tool); }

    static std::string_view title(Tool tool);
    // One lower-case character; typing it on the canvas picks the tool.
    static std::string_view shortcut(Tool tool);
    // The symbol name of the rail button.
    static std::string_view symbol(Tool tool);
    // The kind a drag or click with the tool makes, if any.
    static std::optional<AnnotationKind> kind(Tool tool);
    // The critique type the four marker tools stamp.
    static std::optional<MarkerType> markerType(Tool tool);

    // The first tool whose shortcut is the typed character, compared in lower case.
    static std::optional<Tool> forShortcut(char32_t typed);
    // The title of the first tool that makes this kind ("Pixelate" for pixelate regions).
    static std::optional<std::string_view> titleForKind(AnnotationKind kind);
};

} // namespace zorv
