#pragma once

#include "core/annotation/Annotation.h"
#include "core/annotation/CanvasBackground.h"
#include "core/geometry/Geometry.h"
#include "core/json/Iso8601.h"
#include "core/json/Json.h"
#include "core/presentation/Presentation.h"
#include "core/util/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// One capture of the history: its "meta.json", also embedded in project files. The sizes
// and the canvas come from files: check them with CanvasLimits before allocating for them.
struct HistoryMeta {
    std::string id {};
    Date createdAt {};
    double scale = 1;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::vector<Annotation> annotations {};
    std::optional<Rect> canvas {};
    std::optional<CanvasBackground> background {};
    std::optional<Presentation> presentation {};
    std::optional<std::string> recognizedText {};

    bool operator==(const HistoryMeta&) const = default;

    // "1440×900", "1440×900 · 1 annotation", "2940×1912 · 3 annotations"
    std::string summary() const;
    // The widest side a summary shows; beyond it the side is shown as unknown ("–").
    static constexpr std::int64_t kMaxShownSide = 1'000'000;
    // The history window's search: every lower-cased word of the query occurs in the summary
    // or the recognised text; a blank query matches everything.
    bool matches(std::string_view query) const;
    // What the search looks at, lower-cased: made once per entry, then tested per keystroke.
    std::string searchText() const;
    // Whether every word occurs in the lower-cased text; no words match everything.
    static bool containsWords(std::string_view searched, const std::vector<std::string>& words);
    // The query's lower-cased words.
    static std::vector<std::string> queryWords(std::string_view query);

    // Keys sorted at every level, absent optionals left out.
    json::OrderedJson toJson() const;
    static HistoryMeta fromJson(const json::Json& value);

    // The bytes of "meta.json" (pretty-printed), or the writer's message.
    Expected<std::string, std::string> encoded() const;
    // Strict: a missing required key, a wrong type or an unknown raw value fails the whole
    // document with the reader's message.
    static Expected<HistoryMeta, std::string> decode(std::string_view bytes);
};

} // namespace zorv
