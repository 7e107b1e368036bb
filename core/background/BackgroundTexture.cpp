/*
 * Maps each texture kind to its stored text, its display label and its pattern spacing, and
 * converts a texture to JSON and back. rawValue and fromRaw are inverses over allKinds, so
 * decoding accepts exactly the five texts that rawValue writes. fromJson rejects any other kind
 * text with a DecodeError.
 */
#include "core/background/BackgroundTexture.h"

#include <algorithm>
#include <string>

namespace zorv {

std::string_view rawValue(BackgroundTexture::Kind kind)
{
    switch (kind) {
    case BackgroundTexture::Kind::none:
        return "none";
    case BackgroundTexture::Kind::grain:
        return "grain";
    case BackgroundTexture::Kind::dots:
        return "dots";
    case BackgroundTexture::Kind::grid:
        return "grid";
    case BackgroundTexture::Kind::lines:
        return "lines";
    }
    // Reached only for a value outside the five enumerators, such as one cast from an integer. It
    // reads as none.
    return "none";
}

template <> std::optional<BackgroundTexture::Kind> fromRaw<BackgroundTexture::Kind>(std::string_view raw)
{
    // A linear, case-sensitive search over the five kinds: "grain" matches, but "Grain" gives
    // nothing.
    for (BackgroundTexture::Kind kind : BackgroundTexture::allKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string_view label(BackgroundTexture::Kind kind)
{
    switch (kind) {
    case BackgroundTexture::Kind::none:
        return "None";
    case BackgroundTexture::Kind::grain:
        return "Grain";
    case BackgroundTexture::Kind::dots:
        return "Dots";
    case BackgroundTexture::Kind::grid:
        return "Grid";
    case BackgroundTexture::Kind::lines:
        return "Lines";
    }
    return "";
}

double spacing(BackgroundTexture::Kind kind)
{
    switch (kind) {
    case BackgroundTexture::Kind::dots:
        return 16;
    case BackgroundTexture::Kind::grid:
        return 24;
    case BackgroundTexture::Kind::lines:
        return 10;
    case BackgroundTexture::Kind::none:
    case BackgroundTexture::Kind::grain:
        return 0;
    }
    return 0;
}

double BackgroundTexture::spacing() const
{
    return zorv::spacing(kind);
}

double BackgroundTexture::opacity() const
{
    // Written as !(amount > 0) so that NaN, which fails every comparison, also gives 0, as do zero
    // and negative amounts.
    if (!(amount > 0))
        return 0;
    // Worked: amount 0.4 gives 0.4 * 0.35 = 0.14. Amount 2 is clamped to 1 and gives 0.35.
    return std::min(amount, 1.0) * 0.35;
}

json::OrderedJson BackgroundTexture::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["kind"] = std::string(rawValue(kind));
    out["amount"] = amount;
    return out;
}

BackgroundTexture BackgroundTexture::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "BackgroundTexture");
    // The kind is read and checked before the amount, so a bad kind text is reported even when
    // "amount" is also missing.
    const std::string kindText = reader.required<std::string>("kind");
    const std::optional<Kind> kind = fromRaw<Kind>(kindText);
    if (!kind)
        throw json::DecodeError("Cannot initialize Kind from invalid String value " + kindText);
    return { *kind, reader.required<double>("amount") };
}

} // namespace zorv
