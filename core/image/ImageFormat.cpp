/*
 * Maps each image format to its stored name, file extension and menu label, and decodes formats
 * from JSON strings by matching the stored names. The switches end in fallbacks reached only for
 * values outside the enumerators.
 */
#include "core/image/ImageFormat.h"

namespace zorv {

std::string_view rawValue(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return "png";
    case ImageFormat::jpeg:
        return "jpeg";
    case ImageFormat::heic:
        return "heic";
    }
    return "png";
}

template <> std::optional<ImageFormat> fromRaw<ImageFormat>(std::string_view raw)
{
    // Compares against each format's stored name exactly, so a name in other letter case gives no
    // match.
    for (ImageFormat format : kAllImageFormats)
        if (rawValue(format) == raw)
            return format;
    return std::nullopt;
}

std::string_view fileExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return "png";
    case ImageFormat::jpeg:
        // The extension differs from the stored name "jpeg".
        return "jpg";
    case ImageFormat::heic:
        return "heic";
    }
    return "png";
}

std::string_view label(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return "PNG (lossless)";
    case ImageFormat::jpeg:
        return "JPEG";
    case ImageFormat::heic:
        return "HEIC";
    }
    return "";
}

bool isLossy(ImageFormat format)
{
    // Only PNG counts as lossless.
    return format != ImageFormat::png;
}

std::string oneXName(std::string_view name)
{
    return std::string(name) + "@1x";
}

json::OrderedJson toJson(ImageFormat format)
{
    return std::string(rawValue(format));
}

ImageFormat imageFormatFromJson(const json::Json& value)
{
    // The stored name is the JSON form, so this inverts toJson; an unknown name throws rather than
    // falling back to PNG.
    const std::string raw = json::readString(value, "ImageFormat");
    if (auto format = fromRaw<ImageFormat>(raw))
        return *format;
    throw json::DecodeError("Cannot initialize ImageFormat from invalid String value " + raw);
}

} // namespace zorv
