/*
 * Holds the pointer drawing options, writes every option as a JSON key and reads them back,
 * keeping the default for each absent key.
 */
#include "core/recording/CursorStyle.h"

#include <algorithm>

namespace zorv {

double CursorStyle::sigma() const
{
    // Smoothing above 1 counts as 1, and a negative or NaN value gives 0 because the comparison
    // fails; smoothing 0.4 gives 0.1 seconds.
    return smoothing >= 0 ? std::min(smoothing, 1.0) * 0.25 : 0;
}

json::OrderedJson CursorStyle::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["show"] = show;
    out["clicks"] = clicks;
    out["size"] = size;
    out["smoothing"] = smoothing;
    out["hideWhenIdle"] = hideWhenIdle;
    return out;
}

CursorStyle CursorStyle::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "CursorStyle");
    CursorStyle style;
    style.show = r.orDefault("show", style.show);
    style.clicks = r.orDefault("clicks", style.clicks);
    style.size = r.orDefault("size", style.size);
    style.smoothing = r.orDefault("smoothing", style.smoothing);
    style.hideWhenIdle = r.orDefault("hideWhenIdle", style.hideWhenIdle);
    return style;
}

} // namespace zorv
