/*
 * Validates background file names, builds paths inside the backgrounds folder, and hashes
 * BackgroundImage values. filePath goes through pathInFolder, which refuses any name
 * isSafeFileName rejects, so a name holding a separator, a NUL or ".." never becomes a path.
 */
#include "core/background/BackgroundImage.h"

#include "core/util/Uuid.h"

#include <algorithm>

namespace zorv {

bool BackgroundImage::isSafeFileName(std::string_view name)
{
    if (name.empty() || name == ".")
        return false;
    // Any ".." substring is refused, which also rejects ordinary names such as "a..png".
    if (name.find("..") != std::string_view::npos)
        return false;
    // The explicit length of 3 keeps the NUL character in the set; a plain string literal would
    // end at it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool BackgroundImage::isImportedFileName(std::string_view name)
{
    constexpr std::size_t kUuidLength = 36;
    // The name must be 36 UUID characters, a dot, then an extension of 1 to 10 characters: 38 to
    // 47 characters in all.
    if (name.size() < kUuidLength + 2 || name.size() > kUuidLength + 1 + 10 || name[kUuidLength] != '.')
        return false;
    const std::string_view extension = name.substr(kUuidLength + 1);
    const bool plain = std::all_of(extension.begin(), extension.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    return plain && Uuid::parse(name.substr(0, kUuidLength)).has_value();
}

std::optional<std::string> BackgroundImage::pathInFolder(std::string_view folder, std::string_view name)
{
    if (!isSafeFileName(name))
        return std::nullopt;
    std::string path(folder);
    // A separator is added only when missing, so "dir" and "dir/" both give "dir/name"; an empty
    // folder gives the bare name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::optional<std::string> BackgroundImage::filePath(std::string_view backgroundsFolder) const
{
    if (const auto* file = std::get_if<File>(&value))
        return pathInFolder(backgroundsFolder, file->name);
    return std::nullopt;
}

} // namespace zorv

std::size_t std::hash<zorv::BackgroundImage>::operator()(const zorv::BackgroundImage& image) const noexcept
{
    const std::size_t tag = image.value.index();
    std::size_t payload = 0;
    if (const auto* file = std::get_if<zorv::BackgroundImage::File>(&image.value))
        payload = std::hash<std::string> {}(file->name);
    else if (const auto* abstract = std::get_if<zorv::BackgroundImage::Abstract>(&image.value))
        payload = std::hash<int> {}(abstract->index);
    // Mixes the variant index into the payload hash, so a File and an Abstract with equal payload
    // hashes still differ. Wallpaper has payload 0 and is told apart by its tag alone.
    return payload ^ (tag + 0x9e3779b97f4a7c15ull + (payload << 6) + (payload >> 2));
}
