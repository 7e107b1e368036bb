#pragma once

#include "core/util/Expected.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

// What loading found in a preset library's stored bytes.
enum class PresetStored {
    none, // no bytes
    library, // bytes that hold a library
    // Bytes that exist but do not decode. Loading then answers as if nothing were stored; set
    // the bytes aside before saving, or the next save replaces them for good.
    unreadable,
};

// The user's named presets of one kind of look, in their order: what the look presets and the
// recording presets share. `look` is the member of a preset that holds its look.
template <class Preset, class Look, Look Preset::*look> struct PresetList {
    using Stored = PresetStored;

    std::vector<Preset> presets;

    bool operator==(const PresetList&) const = default;

    // The first preset showing that look, by the preset's own matching rule.
    std::optional<int> index(const Look& matching) const
    {
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i].matches(matching))
                return static_cast<int>(i);
        return std::nullopt;
    }
    // Appended without any check of names or duplicates.
    void add(Preset preset) { presets.push_back(std::move(preset)); }
    // Out-of-range indexes change nothing; so does an empty new name.
    void update(int at, const Look& value)
    {
        if (contains(at))
            presets[static_cast<std::size_t>(at)].*look = value;
    }
    void rename(int at, std::string name)
    {
        if (contains(at) && !name.empty())
            presets[static_cast<std::size_t>(at)].name = std::move(name);
    }
    void remove(int at)
    {
        if (contains(at))
            presets.erase(presets.begin() + at);
    }

protected:
    bool contains(int at) const { return at >= 0 && static_cast<std::size_t>(at) < presets.size(); }

    // Decodes stored bytes into `library` and drops the presets `isBuiltIn` names; says what
    // was found. `Library` decodes itself from bytes.
    template <class Library, class BuiltIn>
    static Stored readStored(const std::optional<std::string_view>& data, Library& library, BuiltIn isBuiltIn)
    {
        if (!data)
            return Stored::none;
        auto decoded = Library::decode(*data);
        if (!decoded)
            return Stored::unreadable;
        for (Preset& preset : decoded.value().presets)
            if (!isBuiltIn(preset))
                library.presets.push_back(std::move(preset));
        return Stored::library;
    }
};

} // namespace zorv
