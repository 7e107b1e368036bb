/*
 * Places and blurs image backdrops, and reads and writes these options as JSON. The stored focus
 * and blur are limited to 0…1 only where they are used.
 */
#include "core/background/BackgroundImageOptions.h"

#include <algorithm>

namespace zorv {

namespace {

double unit(double value)
{
    // Written so that NaN lands on 0 rather than passing through.
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

} // namespace

Rect BackgroundImageOptions::coverRect(double imageWidth, double imageHeight, const Rect& target) const
{
    if (!(imageWidth > 0) || !(imageHeight > 0))
        return target;
    // The larger scale makes the image cover the target on both axes. For example, a 200×100 image
    // on a 100×100 target scales by 1 and is drawn 200×100; with focus x 0.5 it starts 50 to the
    // left.
    const double s = std::max(target.width / imageWidth, target.height / imageHeight);
    const double drawnWidth = imageWidth * s;
    const double drawnHeight = imageHeight * s;
    return { target.x - (drawnWidth - target.width) * unit(focus.x),
        target.y - (drawnHeight - target.height) * unit(focus.y), drawnWidth, drawnHeight };
}

double BackgroundImageOptions::blurRadius(double width, double height) const
{
    // For example, blur 0.5 on a 1000×600 background gives 1000 × 0.5 × 0.04 = 20 pixels.
    return std::max(width, height) * unit(blur) * 0.04;
}

json::OrderedJson BackgroundImageOptions::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["focus"] = focus.toJson();
    out["blur"] = blur;
    return out;
}

BackgroundImageOptions BackgroundImageOptions::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "BackgroundImageOptions");
    return { Point::fromJson(reader.require("focus")), reader.required<double>("blur") };
}

} // namespace zorv
