#pragma once

#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace zorv {

// The overlay pattern laid over a backdrop, with its strength (meaningful from 0 to 1, stored
// unclamped). A texture of kind none still carries its amount.
struct BackgroundTexture {
    enum class Kind { none, grain, dots, grid, lines };
    static constexpr std::array<Kind, 5> allKinds { Kind::none, Kind::grain, Kind::dots, Kind::grid, Kind::lines };

    Kind kind = Kind::none;
    double amount = 0.4;

    bool operator==(const BackgroundTexture&) const = default;

    // Kind none with amount 0.4: the texture of the default look.
    static const BackgroundTexture none;

    // Points between neighbouring dots, grid lines or lines; 0 for kinds without a pattern.
    double spacing() const;
    // 0 for no strength, else min(amount, 1) * 0.35.
    double opacity() const;

    // Both keys always written and both required.
    json::OrderedJson toJson() const;
    static BackgroundTexture fromJson(const json::Json& value);
};

inline constexpr BackgroundTexture BackgroundTexture::none { BackgroundTexture::Kind::none, 0.4 };

std::string_view rawValue(BackgroundTexture::Kind kind);
template <> std::optional<BackgroundTexture::Kind> fromRaw<BackgroundTexture::Kind>(std::string_view raw);
// "None", "Grain", "Dots", "Grid", "Lines".
std::string_view label(BackgroundTexture::Kind kind);
double spacing(BackgroundTexture::Kind kind);

} // namespace zorv
