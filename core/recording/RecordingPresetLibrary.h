#pragma once

#include "core/json/Json.h"
#include "core/recording/RecordingPreset.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The user's saved recording styles, kept as JSON in the "recordingPresets" setting.
struct RecordingPresetLibrary {
    std::vector<RecordingPreset> presets;

    bool operator==(const RecordingPresetLibrary&) const = default;

    // What loading found in the stored bytes.
    enum class Stored {
        none, // no bytes
        library, // bytes that hold a library
        // Bytes that exist but do not decode. Loading then answers as if nothing were stored;
        // set the bytes aside before saving, or the next save replaces them for good.
        unreadable,
    };
    struct Loaded;

    // Stored presets equal to a built-in one are dropped; when no library could be read, a
    // legacy default style that is neither plain nor built in becomes "My default" at the
    // front. Never fails and never writes.
    static Loaded loadReporting(const std::optional<std::string_view>& data,
                                const std::optional<RecordingStyle>& legacyDefault);
    static RecordingPresetLibrary load(const std::optional<std::string_view>& data,
                                       const std::optional<RecordingStyle>& legacyDefault);

    // The first preset with exactly that style; names are ignored.
    std::optional<int> index(const RecordingStyle& matching) const;
    // Appended without any check of names or duplicates.
    void add(RecordingPreset preset);
    // Out-of-range indexes change nothing; so does an empty new name (kept untrimmed otherwise).
    void update(int at, const RecordingStyle& style);
    void rename(int at, std::string name);
    void remove(int at);

    // Compact, keys in writing order; nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    static Expected<RecordingPresetLibrary, std::string> decode(std::string_view bytes);

    json::OrderedJson toJson() const;
    // "presets" required and every element must read; throws json::DecodeError.
    static RecordingPresetLibrary fromJson(const json::Json& value);
};

struct RecordingPresetLibrary::Loaded {
    RecordingPresetLibrary library;
    Stored stored = Stored::none;
};

} // namespace zorv
