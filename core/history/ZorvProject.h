#pragma once

#include "core/history/HistoryMeta.h"
#include "core/json/Json.h"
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
    // More than `limits` allow, refused before parsing.
    struct TooLarge {
        bool operator==(const TooLarge&) const = default;
    };
    // Why decode() gave nothing: the reader's message (callers show "Couldn't open " and the
    // file name), a file from a newer version, or one too large to read.
    using Failure = std::variant<std::string, ReadError, TooLarge>;

    // Far beyond the marks of any real capture (tens of thousands); the image is one value
    // however large. A real project nests a handful deep.
    static constexpr json::Limits limits { 64, 1'000'000 };

    ZorvProject() = default;
    ZorvProject(HistoryMeta meta, std::string imagePNG);

    json::OrderedJson toJson() const;
    // Compact, keys sorted at every level, so "imagePNG" comes first.
    Expected<std::string, std::string> encoded() const;
    // The version is compared only after the whole file decoded.
    static Expected<ZorvProject, Failure> decode(std::string_view bytes);
};

} // namespace zorv
