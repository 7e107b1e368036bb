/*
 * Writes the pointer log one JSON line per event and reads it back into a CursorTrackBuilder,
 * shape images, a scale and a timeline. Reading checks the header line first. It then applies each
 * newline-terminated event in order and stops at the first line that doesn't parse or doesn't
 * validate, keeping everything applied before it. Shapes must arrive with consecutive indices, and
 * a shape change may only name a shape already read. track() turns the result into video time,
 * using the logged timeline if there is one.
 */
#include "core/recording/PointerLog.h"

#include "core/json/Base64.h"
#include "core/json/Json.h"
#include "core/json/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorv::PointerLog {

namespace {

std::string line(const json::OrderedJson& value)
{
    // Only finite numbers come here; one that isn't is written as nothing rather than a bad line.
    const std::optional<std::string> text = json::tryWrite(value);
    // An empty string means the event adds nothing to the appended log, not even a newline.
    return text ? *text + '\n' : std::string();
}

std::string point(const char* kind, double host, double x, double y)
{
    return line(json::OrderedJson::array({ kind, host, x, y }));
}

bool finite(const json::Json& value)
{
    return value.is_number() && std::isfinite(value.get<double>());
}

// Checks the half-open range [from, to); callers check the array's size first, so every index
// exists.
bool allFinite(const json::Json& event, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (!finite(event[i]))
            return false;
    return true;
}

// True only for an integer in [0, below). The negative test comes before the unsigned compare, so
// −1 can't wrap into range.
bool index(const json::Json& value, std::size_t below, int& out)
{
    if (!value.is_number_integer())
        return false;
    const std::int64_t i = value.get<std::int64_t>();
    if (i < 0 || static_cast<std::uint64_t>(i) >= below)
        return false;
    out = static_cast<int>(i);
    return true;
}

// Applies one event to `contents`; false when the line is not a well-formed event.
bool apply(const json::Json& event, Contents& contents)
{
    if (!event.is_array() || event.empty() || !event[0].is_string())
        return false;
    const std::string kind = event[0].get<std::string>();
    CursorTrackBuilder& builder = contents.builder;
    // Position and click lines share one layout and differ only in which builder call they make.
    if ((kind == "p" || kind == "c") && event.size() == 4 && allFinite(event, 1, 4)) {
        const double host = event[1].get<double>(), x = event[2].get<double>(), y = event[3].get<double>();
        if (kind == "p")
            builder.addPosition(host, x, y);
        else
            builder.addClick(host, x, y);
        return true;
    }
    // Only fields 2 to 5 (points and hot spot) must be finite. Fields 1, 6 and 7 are checked as
    // indices below.
    if (kind == "s" && event.size() == 9 && allFinite(event, 2, 6) && event[8].is_string()) {
        int at = 0;
        int width = 0;
        int height = 0;
        // The index must equal the current shape count, so shapes are read strictly as 0, 1, 2 and
        // so on. A repeat or a gap ends the log. Each pixel side must be from 1 to kMaxShapeSide.
        if (!index(event[1], builder.shapes.size() + 1, at) || at != static_cast<int>(builder.shapes.size())
            || !index(event[6], kMaxShapeSide + 1, width) || !index(event[7], kMaxShapeSide + 1, height) || width < 1
            || height < 1)
            return false;
        const std::optional<std::string> pixels = json::base64Decode(event[8].get<std::string>());
        // The decoded bytes must be exactly RGBA for the stated size; a 16×16 picture needs 1024
        // bytes.
        if (!pixels || pixels->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
            return false;
        RgbaImage image { width, height, std::vector<std::uint8_t>(pixels->begin(), pixels->end()) };
        // The shape and its image are appended together, keeping images index-aligned with
        // builder.shapes.
        builder.addShape(
            { event[2].get<double>(), event[3].get<double>(), event[4].get<double>(), event[5].get<double>() });
        contents.images.push_back(std::move(image));
        return true;
    }
    if (kind == "to" && event.size() == 3 && finite(event[1])) {
        int shape = 0;
        // Only shapes already read may be named, so a change can't come before its shape.
        if (!index(event[2], builder.shapes.size(), shape))
            return false;
        builder.changeShape(event[1].get<double>(), shape);
        return true;
    }
    if (kind == "k" && event.size() == 2 && finite(event[1]) && event[1].get<double>() > 0) {
        // A later "k" line replaces an earlier one.
        contents.scale = event[1].get<double>();
        return true;
    }
    if (kind == "t" && event.size() == 3 && finite(event[1]) && event[2].is_array()) {
        // A fresh timeline is filled and assigned only at the end, so one bad pause rejects the
        // line and leaves the earlier timeline in place.
        RecordingTimeline timeline;
        timeline.start = event[1].get<double>();
        for (const json::Json& pause : event[2]) {
            if (!pause.is_array() || pause.size() != 2 || !allFinite(pause, 0, 2))
                return false;
            timeline.pauses.push_back({ pause[0].get<double>(), pause[1].get<double>() });
        }
        contents.timeline = std::move(timeline);
        return true;
    }
    return false;
}

} // namespace

std::string header()
{
    json::OrderedJson value = json::OrderedJson::object();
    value["pointerLog"] = kVersion;
    return line(value);
}

std::string position(double host, double x, double y)
{
    return point("p", host, x, y);
}

std::string click(double host, double x, double y)
{
    return point("c", host, x, y);
}

// The pixels are viewed as raw bytes and Base64-encoded, which read() decodes and size-checks.
std::string shape(int index, const CursorTrack::Shape& shape, const RgbaImage& image)
{
    const std::string_view bytes(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    return line(json::OrderedJson::array({ "s", index, shape.width, shape.height, shape.hotspotX, shape.hotspotY,
        image.width, image.height, json::base64Encode(bytes) }));
}

std::string shapeChange(double host, int index)
{
    return line(json::OrderedJson::array({ "to", host, index }));
}

std::string scale(double scale)
{
    return line(json::OrderedJson::array({ "k", scale }));
}

std::string timeline(const RecordingTimeline& timeline)
{
    json::OrderedJson pauses = json::OrderedJson::array();
    for (const RecordingTimeline::Pause& pause : timeline.pauses)
        pauses.push_back(json::OrderedJson::array({ pause.lower, pause.upper }));
    return line(json::OrderedJson::array({ "t", timeline.start, pauses }));
}

CursorTrack Contents::track() const
{
    if (timeline)
        return builder.build(*timeline, scale);
    // Cut short before the video's start was logged: the first thing logged is close to it.
    double first = std::numeric_limits<double>::infinity();
    // The front of each list is taken as its earliest entry; the earlier of the two becomes the
    // assumed start.
    for (const auto* points : { &builder.samples, &builder.clicks })
        if (!points->empty())
            first = std::min(first, points->front().host);
    RecordingTimeline assumed;
    // With nothing logged, the start is 0.
    assumed.start = std::isfinite(first) ? first : 0;
    return builder.build(assumed, scale);
}

Expected<Contents, std::string> read(std::string_view text)
{
    // The header must end with a newline, so a log torn inside its first line is not read at all.
    const std::size_t headerEnd = text.find('\n');
    if (headerEnd == std::string_view::npos)
        return Unexpected(std::string("not a pointer log"));
    const std::optional<json::Json> head = json::parse(text.substr(0, headerEnd));
    if (!head || !head->is_object() || !head->contains("pointerLog") || !(*head)["pointerLog"].is_number_integer())
        return Unexpected(std::string("not a pointer log"));
    // A header that parses but names another version gets its own message.
    if ((*head)["pointerLog"].get<std::int64_t>() != kVersion)
        return Unexpected(std::string("a pointer log of another version"));
    Contents contents;
    // Each pass reads one line, from at up to its newline.
    std::size_t at = headerEnd + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // A line without its end was being written when the recording stopped.
        if (end == std::string_view::npos)
            break;
        const std::optional<json::Json> event = json::parse(text.substr(at, end - at));
        // A bad line ends reading but not with an error; the contents so far are returned.
        if (!event || !apply(*event, contents))
            break;
        at = end + 1;
    }
    // A log holding only its header gives empty contents: no shapes, scale 1 and no timeline.
    return contents;
}

} // namespace zorv::PointerLog
