/*
 * Converts a Presentation and its nested Backdrop and Aspect to and from JSON, and supplies the
 * built-in canvas shapes and the raw names, labels and bar heights of frames. A backdrop is
 * written as a single tagged case by visiting its variant, and read back by checking the case name
 * and dispatching on it. Presentation::fromJson starts from a default look and overwrites only the
 * members it finds, so absent keys keep their defaults. Frames round-trip through rawValue and
 * fromRaw, which scans kAllPresentationFrames for a matching raw name.
 */
#include "core/presentation/Presentation.h"

#include "core/json/TaggedVariant.h"

namespace zorv {

namespace {

// The case names readTaggedCase accepts. Any name here that fromJson does not test explicitly
// falls through to the shader branch, so a new case must be added both here and to the chain in
// fromJson.
const std::initializer_list<std::string_view> kBackdropCases
    = { "gradient", "solid", "transparent", "custom", "abstract", "wallpaper", "shader" };

} // namespace

json::OrderedJson Presentation::Backdrop::toJson() const
{
    // One overload per variant alternative. A new case with no overload here makes std::visit fail
    // to compile rather than write nothing.
    struct Writer {
        // The index is written as stored, unchecked, for example {"gradient":{"_0":3}}.
        json::OrderedJson operator()(const Gradient& c) const { return json::taggedCase("gradient", c.index); }
        json::OrderedJson operator()(const Solid& c) const { return json::taggedCase("solid", c.color.toJson()); }
        // Cases without a payload get only their tag.
        json::OrderedJson operator()(const Transparent&) const { return json::taggedCase("transparent"); }
        json::OrderedJson operator()(const Custom& c) const { return json::taggedCase("custom", c.id); }
        json::OrderedJson operator()(const Abstract& c) const { return json::taggedCase("abstract", c.index); }
        json::OrderedJson operator()(const Wallpaper&) const { return json::taggedCase("wallpaper"); }
        json::OrderedJson operator()(const Shader& c) const
        {
            return json::taggedCase("shader", c.background.toJson());
        }
    };
    return std::visit(Writer {}, value);
}

Presentation::Backdrop Presentation::Backdrop::fromJson(const json::Json& value)
{
    const json::TaggedCase tagged = json::readTaggedCase(value, kBackdropCases, "backdrop");
    const std::string& name = tagged.name;
    // The payload-free cases return before unnamed() is asked for a payload they do not carry.
    if (name == "transparent")
        return transparent();
    if (name == "wallpaper")
        return wallpaper();
    const json::Json& payload = tagged.unnamed();
    if (name == "gradient")
        return gradient(json::readInt64(payload, "gradient"));
    if (name == "solid")
        return solid(RGBA::fromJson(payload));
    if (name == "custom")
        return custom(json::readString(payload, "custom"));
    if (name == "abstract")
        return abstract(json::readInt64(payload, "abstract"));
    // Only "shader" is left once the six names above are ruled out.
    return shader(ShaderBackground::fromJson(payload));
}

json::OrderedJson Presentation::Aspect::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["name"] = name;
    out["width"] = width;
    out["height"] = height;
    // Each fixed side is written only when set, so a shape with no fixed size round-trips with
    // both keys absent.
    if (exactWidth)
        out["exactWidth"] = *exactWidth;
    if (exactHeight)
        out["exactHeight"] = *exactHeight;
    return out;
}

Presentation::Aspect Presentation::Aspect::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "aspect");
    // Braced-list elements are evaluated left to right, so a missing "name" throws before any
    // number is read.
    return { reader.required<std::string>("name"), reader.required<double>("width"), reader.required<double>("height"),
        reader.optional<std::int64_t>("exactWidth"), reader.optional<std::int64_t>("exactHeight") };
}

const std::vector<Presentation::Aspect>& Presentation::aspects()
{
    // Built once on first call. Presets find shapes here by name, so renaming an entry makes those
    // lookups find nothing. The Dribbble shape keeps the 4:3 ratio of its 1600×1200 fixed size.
    static const std::vector<Aspect> shapes = {
        { "16:9", 16, 9, std::nullopt, std::nullopt },
        { "4:3", 4, 3, std::nullopt, std::nullopt },
        { "1:1", 1, 1, std::nullopt, std::nullopt },
        { "Dribbble 1600×1200", 4, 3, 1600, 1200 },
    };
    return shapes;
}

// Keys appear in insertion order. "aspect" is left out when unset, and that absence is what reads
// back as following the image.
json::OrderedJson Presentation::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["backdrop"] = backdrop.toJson();
    out["padding"] = padding;
    out["cornerRadius"] = cornerRadius;
    out["shadow"] = shadow;
    if (aspect)
        out["aspect"] = aspect->toJson();
    // The frame is stored as its raw name, not its enumerator number.
    out["frame"] = rawValue(frame);
    out["urlText"] = urlText;
    out["imageOptions"] = imageOptions.toJson();
    out["texture"] = texture.toJson();
    return out;
}

Presentation Presentation::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "Presentation");
    // Defaults come from the member initialisers; every key below that is missing leaves its
    // default in place.
    Presentation look;
    if (const json::Json* member = reader.find("backdrop"))
        look.backdrop = Backdrop::fromJson(*member);
    look.padding = reader.orDefault<double>("padding", look.padding);
    look.cornerRadius = reader.orDefault<double>("cornerRadius", look.cornerRadius);
    look.shadow = reader.orDefault<double>("shadow", look.shadow);
    if (const json::Json* member = reader.find("aspect"))
        look.aspect = Aspect::fromJson(*member);
    // A present frame must be one of the four raw names. For example, "browser" throws "Cannot
    // initialize Frame from invalid String value browser."
    if (const auto raw = reader.optional<std::string>("frame")) {
        const auto frame = fromRaw<Frame>(*raw);
        if (!frame)
            throw json::DecodeError("Cannot initialize Frame from invalid String value " + *raw + ".");
        look.frame = *frame;
    }
    look.urlText = reader.orDefault<std::string>("urlText", look.urlText);
    if (const json::Json* member = reader.find("imageOptions"))
        look.imageOptions = BackgroundImageOptions::fromJson(*member);
    if (const json::Json* member = reader.find("texture"))
        look.texture = BackgroundTexture::fromJson(*member);
    return look;
}

std::string_view rawValue(Presentation::Frame frame)
{
    switch (frame) {
    case Presentation::Frame::none:
        return "none";
    case Presentation::Frame::browserLight:
        return "browserLight";
    case Presentation::Frame::browserDark:
        return "browserDark";
    case Presentation::Frame::window:
        return "window";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return "none";
}

template <> std::optional<Presentation::Frame> fromRaw<Presentation::Frame>(std::string_view raw)
{
    // The match is exact and case-sensitive: "Window" gives nullopt, while "window" gives
    // Frame::window.
    for (const auto frame : kAllPresentationFrames) {
        if (rawValue(frame) == raw)
            return frame;
    }
    return std::nullopt;
}

std::string_view label(Presentation::Frame frame)
{
    switch (frame) {
    case Presentation::Frame::none:
        return "None";
    case Presentation::Frame::browserLight:
        return "Browser (light)";
    case Presentation::Frame::browserDark:
        return "Browser (dark)";
    case Presentation::Frame::window:
        return "Linux window";
    }
    return "None";
}

double barHeight(Presentation::Frame frame)
{
    switch (frame) {
    case Presentation::Frame::none:
        return 0;
    case Presentation::Frame::browserLight:
    case Presentation::Frame::browserDark:
        // The height is in points; the layout multiplies it by its scale, so at scale 2 a browser
        // bar is 80 pixels tall.
        return 40;
    case Presentation::Frame::window:
        return 28;
    }
    return 0;
}

} // namespace zorv
