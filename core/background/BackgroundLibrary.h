#pragma once

#include "core/background/CustomBackground.h"
#include "core/json/Json.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The user's custom backgrounds in display order: the content of "library.json". Pure:
// reading and writing go through bytes, the store does the file work.
struct BackgroundLibrary {
    std::vector<CustomBackground> backgrounds;

    bool operator==(const BackgroundLibrary&) const = default;

    static BackgroundLibrary empty() { return {}; }

    // The library in `bytes`, or the reason it can't be read. A store uses this to tell a
    // file that exists but is damaged (to be set aside, never overwritten) from one that
    // holds a library.
    static Expected<BackgroundLibrary, std::string> decode(std::string_view bytes);
    // Absent bytes, or bytes that fail any reading rule, give the empty library.
    static BackgroundLibrary load(const std::optional<std::string>& bytes);
    // Pretty-printed UTF-8 JSON with sorted keys; nothing when a number is not finite.
    std::optional<std::string> encoded() const;

    // The first entry with that id.
    std::optional<CustomBackground> background(std::string_view id) const;

    // Whether any entry's image is the file of that name.
    bool usesImageFile(std::string_view file) const;

    // Appends, whether or not the id is already used.
    void add(CustomBackground background);
    // Replaces the first entry with the same id, in place; no such entry: unchanged.
    void update(const CustomBackground& background);
    // Renames the first entry with that id, exactly as given; no such entry: unchanged.
    void rename(std::string_view id, std::string name);
    // Removes every entry with that id.
    void remove(std::string_view id);
    // Takes the entry at `from` out and inserts it at `to` limited to the remaining range,
    // so `to` is its index afterwards. `from` out of range: unchanged.
    void move(int from, int to);

    json::OrderedJson toJson() const;
    // Strict: every key required at every level; throws json::DecodeError.
    static BackgroundLibrary fromJson(const json::Json& value);
};

} // namespace zorv
