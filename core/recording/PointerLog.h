#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/CursorTrackBuilder.h"
#include "core/recording/RecordingTimeline.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The pointer log of a recording as it is kept on disk while the recording runs: JSON lines,
// appended as they come, so that a recording cut short keeps its pointer up to the last write.
// The first line names the format and its version ({"pointerLog":1}); each later line is one
// event, an array whose first element says which:
//   ["p", host, x, y]       a position          ["c", host, x, y]   a click
//   ["s", index, width, height, hotspotX, hotspotY, pixelWidth, pixelHeight, "<Base64 RGBA>"]
//                           a new shape (points) and its picture
//   ["to", host, index]     the pointer took shape `index`
//   ["k", scale]            the scale the track is built with (video pixels per area pixel)
//   ["t", start, [[lower, upper], …]]   the video's timeline so far
// Host times are seconds of the host clock, positions video pixels.
namespace PointerLog {

inline constexpr int kVersion = 1;
// A shape's picture larger than this a side is no pointer: the log is read up to it.
inline constexpr int kMaxShapeSide = 1024;

// Each is one whole line, newline included.
std::string header();
std::string position(double host, double x, double y);
std::string click(double host, double x, double y);
std::string shape(int index, const CursorTrack::Shape& shape, const RgbaImage& image);
std::string shapeChange(double host, int index);
std::string scale(double scale);
std::string timeline(const RecordingTimeline& timeline);

struct Contents {
    CursorTrackBuilder builder;
    std::vector<RgbaImage> images; // one per shape of the builder
    double scale = 1;
    std::optional<RecordingTimeline> timeline; // the last one logged

    // The track in video time: with the logged timeline, else as if the video began with the
    // first thing logged.
    CursorTrack track() const;
};

// Every whole, well-formed line up to the first that isn't (a last line torn by a crash ends
// the log there); the reason when the text is not a pointer log of a version we read.
Expected<Contents, std::string> read(std::string_view text);

} // namespace PointerLog
} // namespace zorv
