/*
 * Converts a custom background and its content to and from JSON, and resolves an image entry to a
 * path inside the backgrounds folder. Content is written as a one-key object tagged "gradient" or
 * "image". Content::fromJson accepts only those two tags, and CustomBackground::fromJson requires
 * all three keys.
 */
#include "core/background/CustomBackground.h"

#include "core/background/BackgroundImage.h"
#include "core/json/TaggedVariant.h"

namespace zorv {

json::OrderedJson CustomBackground::Content::toJson() const
{
    // Content holds exactly one of its two alternatives. When it is not a gradient it is an Image,
    // so imageFile() below is not null.
    if (const auto* fill = gradientFill())
        return json::taggedCase("gradient", fill->toJson());
    json::OrderedJson payload = json::OrderedJson::object();
    payload["file"] = *imageFile();
    return json::taggedCaseObject("image", std::move(payload));
}

CustomBackground::Content CustomBackground::Content::fromJson(const json::Json& value)
{
    const json::TaggedCase tagged = json::readTaggedCase(value, { "gradient", "image" }, "content");
    if (tagged.name == "gradient")
        return gradient(GradientFill::fromJson(tagged.unnamed()));
    // readTaggedCase was given only two names, so any tag other than "gradient" reaching this line
    // is "image".
    return image(json::ObjectReader(*tagged.payload, "image").required<std::string>("file"));
}

std::optional<std::string> CustomBackground::imagePath(std::string_view backgroundsFolder) const
{
    const std::string* file = content.imageFile();
    // Gradient content has no file, so it has no path.
    if (!file)
        return std::nullopt;
    return BackgroundImage::pathInFolder(backgroundsFolder, *file);
}

json::OrderedJson CustomBackground::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["id"] = id;
    out["name"] = name;
    out["content"] = content.toJson();
    return out;
}

CustomBackground CustomBackground::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "background");
    return { reader.required<std::string>("id"), reader.required<std::string>("name"),
        Content::fromJson(reader.require("content")) };
}

} // namespace zorv
