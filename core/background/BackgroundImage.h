#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorv {

// An image source of a backdrop, turned into pixels by the image renderer. Exists only
// while drawing; it has no stored form.
struct BackgroundImage {
    // An imported image, by its file name inside the custom-background folder.
    struct File {
        std::string name;
        bool operator==(const File&) const = default;
    };
    // An index into AbstractBackground::all().
    struct Abstract {
        int index = 0;
        bool operator==(const Abstract&) const = default;
    };
    // The current desktop picture.
    struct Wallpaper {
        bool operator==(const Wallpaper&) const = default;
    };

    std::variant<File, Abstract, Wallpaper> value;

    bool operator==(const BackgroundImage&) const = default;

    static BackgroundImage file(std::string name) { return { File { std::move(name) } }; }
    static BackgroundImage abstract(int index) { return { Abstract { index } }; }
    static BackgroundImage wallpaper() { return { Wallpaper {} }; }

    // True for a plain file name that names an entry of a folder and nothing else: not
    // empty, no path separator, no "..", not ".". Library entries come from a shared file
    // that agents also write, so a name is never trusted as a path.
    static bool isSafeFileName(std::string_view name);
    // True for the name the store gives an imported copy: a UUID, a dot and a short extension of
    // letters and digits. Only such files are ever deleted with an entry; a damaged library
    // naming "library.json" or a set-aside file must not lead a delete to it.
    static bool isImportedFileName(std::string_view name);
    // `folder` + "/" + `name` for a safe name; nothing otherwise, which callers treat as a
    // missing image.
    static std::optional<std::string> pathInFolder(std::string_view folder, std::string_view name);
    // The path of a file image inside the custom-background folder; nothing for the other
    // cases and for an unsafe name.
    std::optional<std::string> filePath(std::string_view backgroundsFolder) const;
};

} // namespace zorv

template <> struct std::hash<zorv::BackgroundImage> {
    std::size_t operator()(const zorv::BackgroundImage& image) const noexcept;
};
