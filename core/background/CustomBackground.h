#pragma once

#include "core/background/GradientFill.h"
#include "core/json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorv {

// One of the user's own backgrounds: a gradient or an imported image.
struct CustomBackground {
    struct Content {
        // An imported image, by its file name inside the custom-background folder.
        struct Image {
            std::string file;
            bool operator==(const Image&) const = default;
        };

        std::variant<GradientFill, Image> value;

        bool operator==(const Content&) const = default;

        static Content gradient(GradientFill fill) { return { std::move(fill) }; }
        static Content image(std::string file) { return { Image { std::move(file) } }; }

        // The payload of the matching case, or null.
        const GradientFill* gradientFill() const { return std::get_if<GradientFill>(&value); }
        const std::string* imageFile() const
        {
            const auto* image = std::get_if<Image>(&value);
            return image ? &image->file : nullptr;
        }

        // {"gradient":{"_0":fill}} or {"image":{"file":name}}.
        json::OrderedJson toJson() const;
        // Exactly one of the two case keys; throws json::DecodeError.
        static Content fromJson(const json::Json& value);
    };

    std::string id; // opaque; callers use the text of a new UUID, nothing here checks it
    std::string name; // stored exactly as given

    // Longer names are refused where names are given: every later read and write carries them.
    static constexpr std::size_t kMaxNameLength = 256; // characters
    Content content;

    bool operator==(const CustomBackground&) const = default;

    // The image file inside `backgroundsFolder`; nothing for a gradient and for a file name
    // that is not a plain name of that folder (an entry written by hand or by an agent must
    // never point the store at another file, least of all when it deletes the entry).
    std::optional<std::string> imagePath(std::string_view backgroundsFolder) const;

    json::OrderedJson toJson() const;
    // "id", "name" and "content" required; throws json::DecodeError.
    static CustomBackground fromJson(const json::Json& value);
};

} // namespace zorv
