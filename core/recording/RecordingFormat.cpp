/*
 * Maps each recording format to its stored name, file extension and label, and parses a stored
 * name back by trying every format in kAllRecordingFormats.
 */
#include "core/recording/RecordingFormat.h"

namespace zorv {

std::string_view rawValue(RecordingFormat format)
{
    switch (format) {
    case RecordingFormat::mp4:
        return "mp4";
    case RecordingFormat::gif:
        return "gif";
    }
    // A value outside the enum falls back to mp4's name.
    return "mp4";
}

template <> std::optional<RecordingFormat> fromRaw<RecordingFormat>(std::string_view raw)
{
    // The match is exact and case-sensitive, so an unknown name gives nothing.
    for (RecordingFormat format : kAllRecordingFormats) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

std::string_view fileExtension(RecordingFormat format)
{
    // Extensions are the stored names, so changing a rawValue also renames files.
    return rawValue(format);
}

std::string_view label(RecordingFormat format)
{
    switch (format) {
    case RecordingFormat::mp4:
        return "MP4 video";
    case RecordingFormat::gif:
        return "Animated GIF";
    }
    return "MP4 video";
}

} // namespace zorv
