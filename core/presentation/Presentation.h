#pragma once

#include "core/background/BackgroundImageOptions.h"
#include "core/background/BackgroundTexture.h"
#include "core/background/ShaderBackground.h"
#include "core/geometry/Color.h"
#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorv {

struct BackgroundFill;
struct BackgroundLibrary;

// The look Present mode gives a capture. One JSON form of it is stored in history metadata,
// project files, presets, settings and recording styles. Nothing is limited when set or read;
// the layout and the renderers limit what they use.
struct Presentation {
    // What fills the canvas behind the card. Indexes and ids are references stored unchecked;
    // resolution limits them when drawing.
    struct Backdrop {
        // No member initialisers in the cases: the variant must be default-constructible
        // inside this still incomplete class; it value-initialises its first case anyway.
        struct Gradient {
            std::int64_t index; // into the built-in gradients
            bool operator==(const Gradient&) const = default;
        };
        struct Solid {
            RGBA color;
            bool operator==(const Solid&) const = default;
        };
        struct Transparent {
            bool operator==(const Transparent&) const = default;
        };
        struct Custom {
            std::string id; // of a CustomBackground
            bool operator==(const Custom&) const = default;
        };
        struct Abstract {
            std::int64_t index; // into AbstractBackground::all()
            bool operator==(const Abstract&) const = default;
        };
        struct Wallpaper {
            bool operator==(const Wallpaper&) const = default;
        };
        struct Shader {
            ShaderBackground background;
            bool operator==(const Shader&) const = default;
        };

        std::variant<Gradient, Solid, Transparent, Custom, Abstract, Wallpaper, Shader> value;

        bool operator==(const Backdrop&) const = default;

        static Backdrop gradient(std::int64_t index) { return { Gradient { index } }; }
        static Backdrop solid(RGBA color) { return { Solid { color } }; }
        static Backdrop transparent() { return { Transparent {} }; }
        static Backdrop custom(std::string id) { return { Custom { std::move(id) } }; }
        static Backdrop abstract(std::int64_t index) { return { Abstract { index } }; }
        static Backdrop wallpaper() { return { Wallpaper {} }; }
        static Backdrop shader(ShaderBackground background) { return { Shader { std::move(background) } }; }

        // Resolution against the user's library; total: every backdrop resolves.
        BackgroundFill fill(const BackgroundLibrary& library) const;
        bool isImage(const BackgroundLibrary& library) const;
        std::string name(const BackgroundLibrary& library) const;

        // {"case":{"_0":payload}}, {"transparent":{}} or {"wallpaper":{}}.
        json::OrderedJson toJson() const;
        // Exactly one case key; throws json::DecodeError.
        static Backdrop fromJson(const json::Json& value);
    };

    // The bar drawn above the image.
    enum class Frame { none, browserLight, browserDark, window };

    // A fixed shape, and optionally a fixed pixel size, of the whole canvas.
    struct Aspect {
        std::string name;
        double width = 0; // only width ÷ height matters, and only when both are above 0
        double height = 0;
        std::optional<std::int64_t> exactWidth; // the fixed size applies only when both are at least 1
        std::optional<std::int64_t> exactHeight;

        bool operator==(const Aspect&) const = default;

        json::OrderedJson toJson() const;
        // "name", "width" and "height" required; throws json::DecodeError.
        static Aspect fromJson(const json::Json& value);
    };

    Backdrop backdrop;
    double padding = 64; // points on every side of the card
    double cornerRadius = 10; // points
    double shadow = 0.5; // 0 … 1
    std::optional<Aspect> aspect; // absent: the canvas follows the image
    Frame frame = Frame::none;
    std::string urlText;
    BackgroundImageOptions imageOptions;
    BackgroundTexture texture = BackgroundTexture::none;

    bool operator==(const Presentation&) const = default;

    static Presentation defaultValue() { return {}; }
    // The built-in shapes, in the order the shape control offers them.
    static const std::vector<Aspect>& aspects();

    // The nine keys in field order, "aspect" only when set.
    json::OrderedJson toJson() const;
    // Tolerant of missing keys and nulls (they take the default), strict about present ones;
    // throws json::DecodeError.
    static Presentation fromJson(const json::Json& value);
};

inline constexpr Presentation::Frame kAllPresentationFrames[] = { Presentation::Frame::none,
    Presentation::Frame::browserLight, Presentation::Frame::browserDark, Presentation::Frame::window };
std::string_view rawValue(Presentation::Frame frame);
template <> std::optional<Presentation::Frame> fromRaw<Presentation::Frame>(std::string_view raw);
// How the inspectors name a frame.
std::string_view label(Presentation::Frame frame);
// Height in points of the bar the frame adds above the image.
double barHeight(Presentation::Frame frame);

} // namespace zorv
