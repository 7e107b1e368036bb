#pragma once

#include "core/history/HistoryMeta.h"
#include "core/util/Expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zorv {

// A ".zorv" project file: one capture's PNG with its metadata and edits.
struct ZorvProject {
    static constexpr std::string_view fileExtension = "zorv";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    HistoryMeta meta;
    std::string imagePNG; // the PNG file's bytes, not inspected here

    bool operator==(const ZorvProject&) const = default;

    // The format's own reading error; callers show "That project was made by a newer version
    // of Zorvik".
    struct ReadError {
        std::int64_t newerVersion = 0;
        bool operator==(const ReadError&) const = default;
    };
    // Why decode() gave nothing: the reader's message (callers show "Couldn't open " and the
    // file name), or a file from a newer version.
    using Failure = std::variant<std::string, ReadError>;

    ZorvProject() = default;
    ZorvProject(HistoryMeta meta, std::string imagePNG);

    json::OrderedJson toJson() const;
    // Compact, keys sorted at every level, so "imagePNG" comes first.
    Expected<std::string, std::string> encoded() const;
    // The version is compared only after the whole file decoded.
    static Expected<ZorvProject, Failure> decode(std::string_view bytes);
};

} // namespace zorv
