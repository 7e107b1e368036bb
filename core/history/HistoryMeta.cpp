/*
 * Builds the text a history entry shows and is searched by, and converts the entry to and from
 * JSON. Search lower-cases the query into words and requires each to be a substring of searchText,
 * which joins the summary and any recognised text. toJson writes optional fields only when set;
 * fromJson reads strictly and throws DecodeError on a bad date or an unknown background value.
 * encoded and decode wrap the two directions in Expected so failures come back as messages.
 */
#include "core/history/HistoryMeta.h"

#include "core/json/JsonWriter.h"
#include "core/text/Text.h"

namespace zorv {

namespace {

// A Date counts nanoseconds in 64 bits, so it spans only the years 1677 to 2262; a stored
// date beyond them must fail the reading, not overflow in the conversion.
std::optional<Date> parseStoredDate(std::string_view text)
{
    // The first four characters must be digits forming the year, so "2024-05-…" gives 2024; a
    // short or non-digit start fails before any full parse.
    int year = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        year = year * 10 + (text[i] - '0');
    }
    // The edge years 1677 and 2262 are refused whole, so no date within them reaches the
    // conversion.
    if (year < 1678 || year > 2261)
        return std::nullopt;
    return json::parseISO8601(text);
}

} // namespace

std::string HistoryMeta::summary() const
{
    // Sizes come from a file: one no image can have is shown as unknown, not as 19 digits.
    const auto side = [](std::int64_t pixels) {
        // A side of 1440 shows as "1440"; a side of 0, a negative one or 2'000'000 shows as "–".
        return pixels > 0 && pixels <= kMaxShownSide ? std::to_string(pixels) : std::string("\u2013");
    };
    std::string out = side(pixelWidth) + "\u00D7" + side(pixelHeight);
    if (!annotations.empty()) {
        out += " \u00B7 " + std::to_string(annotations.size()) + " annotation";
        // The plural "s" goes on any count but one; zero never reaches here because an empty list
        // adds no suffix.
        if (annotations.size() != 1)
            out += "s";
    }
    return out;
}

bool HistoryMeta::matches(std::string_view query) const
{
    const std::vector<std::string> words = queryWords(query);
    // The search text is rebuilt on each call, so repeated searches over one entry should build it
    // once and use containsWords.
    return words.empty() || containsWords(searchText(), words);
}

std::string HistoryMeta::searchText() const
{
    // The space between the parts stops a match from joining the summary's last character to the
    // text's first; query words hold no white space, so none spans the gap.
    return text::lowercased(summary() + " " + recognizedText.value_or(""));
}

std::vector<std::string> HistoryMeta::queryWords(std::string_view query)
{
    return text::splitOnWhitespace(text::lowercased(query));
}

bool HistoryMeta::containsWords(std::string_view searched, const std::vector<std::string>& words)
{
    // A plain substring test: "ann" matches "annotations", and the words may occur in any order.
    for (const std::string& word : words)
        if (searched.find(word) == std::string_view::npos)
            return false;
    return true;
}

json::OrderedJson HistoryMeta::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["id"] = id;
    out["createdAt"] = json::formatISO8601(createdAt);
    out["scale"] = scale;
    out["pixelWidth"] = pixelWidth;
    out["pixelHeight"] = pixelHeight;
    json::OrderedJson list = json::OrderedJson::array();
    for (const Annotation& annotation : annotations)
        list.push_back(annotation.toJson());
    out["annotations"] = std::move(list);
    // Each optional is written only when set, so an unset one leaves no key at all rather than a
    // null.
    if (canvas)
        out["canvas"] = canvas->toJson();
    if (background)
        out["background"] = std::string(rawValue(*background));
    if (presentation)
        out["presentation"] = presentation->toJson();
    if (recognizedText)
        out["recognizedText"] = *recognizedText;
    return out;
}

HistoryMeta HistoryMeta::fromJson(const json::Json& value)
{
    const json::ObjectReader object(value, "meta");
    HistoryMeta meta;
    meta.id = object.required<std::string>("id");
    const std::string created = object.required<std::string>("createdAt");
    // A year outside the accepted range fails with the same message as a malformed date.
    const auto date = parseStoredDate(created);
    if (!date)
        throw json::DecodeError("Expected date string to be ISO8601-formatted.");
    meta.createdAt = *date;
    meta.scale = object.required<double>("scale");
    meta.pixelWidth = object.required<std::int64_t>("pixelWidth");
    meta.pixelHeight = object.required<std::int64_t>("pixelHeight");
    // The annotations key is required even when the list is empty, and one bad annotation fails
    // the whole entry.
    for (const json::Json& item : json::requireArray(object.require("annotations"), "annotations"))
        meta.annotations.push_back(Annotation::fromJson(item));
    if (const json::Json* canvas = object.find("canvas"))
        meta.canvas = Rect::fromJson(*canvas);
    if (const auto background = object.optional<std::string>("background")) {
        const auto fill = fromRaw<CanvasBackground>(*background);
        if (!fill)
            throw json::DecodeError("Cannot initialize CanvasBackground from invalid String value " + *background);
        meta.background = *fill;
    }
    if (const json::Json* presentation = object.find("presentation"))
        meta.presentation = Presentation::fromJson(*presentation);
    // A missing recognizedText stays empty, and the entry then searches on its summary alone.
    meta.recognizedText = object.optional<std::string>("recognizedText");
    return meta;
}

Expected<std::string, std::string> HistoryMeta::encoded() const
{
    try {
        return json::write(toJson(), { .pretty = true, .sortedKeys = true });
    } catch (const json::EncodeError& error) {
        return Unexpected { std::string(error.what()) };
    }
}

Expected<HistoryMeta, std::string> HistoryMeta::decode(std::string_view bytes)
{
    return json::decodeDocument<HistoryMeta>(bytes);
}

} // namespace zorv
