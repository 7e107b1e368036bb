/*
 * Computes the geometry of one annotation (its layout boxes, bounds, drag handles, resizing and
 * hit testing) and converts it to and from JSON. Sizes of text-bearing parts are estimated from
 * the grapheme count times fontSize with fixed width factors, not from measured glyphs. bounds
 * builds on markerBody and calloutBubble, while handles, resized and hit branch on the same kind
 * groups (segment, box, pointer marker, callout), so an index from handles() names the same point
 * in resized. fromJson throws json::DecodeError on a bad id, kind or marker name.
 */
#include "core/annotation/Annotation.h"

#include "core/text/Text.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Kinds whose start and end are opposite corners of a box; handles and resized give them four
// corner handles.
bool isBox(AnnotationKind kind)
{
    switch (kind) {
    case AnnotationKind::rectangle:
    case AnnotationKind::ellipse:
    case AnnotationKind::pixelate:
    case AnnotationKind::blur:
    case AnnotationKind::spotlight:
        return true;
    default:
        return false;
    }
}

// Kinds drawn as a segment from start to end, hit by their distance to that segment.
bool isSegment(AnnotationKind kind)
{
    return kind == AnnotationKind::arrow || kind == AnnotationKind::line || kind == AnnotationKind::measure;
}

// Counts graphemes rather than bytes, so a multi-byte character widens an estimate only once.
double characters(const std::string& text)
{
    return static_cast<double>(text::graphemeCount(text));
}

Rect spanningCorners(double minX, double minY, double maxX, double maxY)
{
    return { minX, minY, maxX - minX, maxY - minY };
}

} // namespace

Annotation Annotation::make(Uuid id, AnnotationKind kind, Point start, std::optional<Point> end, RGBA color,
    double lineWidth, double fontSize, std::string text, std::int64_t number, std::optional<MarkerType> marker,
    std::optional<bool> ignoresCanvasGrowth)
{
    // A missing end becomes start, so a kind placed by one point gets a zero-length span.
    return { id, kind, start, end.value_or(start), color, lineWidth, fontSize, std::move(text), number, marker,
        ignoresCanvasGrowth };
}

bool Annotation::hasPointer() const
{
    // An end within half a pixel of start counts as no pointer, and the marker is a badge alone.
    return kind == AnnotationKind::marker && std::hypot(end.x - start.x, end.y - start.y) > 0.5;
}

bool Annotation::markerNoteOnLeft() const
{
    return hasPointer() && end.x > start.x + 0.75 * fontSize;
}

Rect Annotation::markerBody() const
{
    const double r = 0.75 * fontSize;
    const double height = 1.6 * fontSize;
    // Example: fontSize 20 and text "Hi" give note = 26 + 20 * 2 * 0.55 = 48, width = 30 + 48 = 78
    // and height 32; with the note on the left, x = start.x - 15 - 48, so the badge circle stays
    // centred on start.
    const double note = text.empty() ? 0 : (fontSize * 1.3) + (fontSize * characters(text)) * 0.55;
    const double width = 2 * r + note;
    const double y = start.y - 0.5 * height;
    const double x = markerNoteOnLeft() ? start.x - r - note : start.x - r;
    return { x, y, width, height };
}

Rect Annotation::calloutBubble() const
{
    // At least four characters' room, so short or empty text still gets a bubble; fontSize 10 and
    // "ab" give width 4 * 10 * 0.58 + 10 = 33.2 and height 12.5 + 4 = 16.5, with the top-left
    // corner at end.
    const double m = std::max(characters(text), 4.0);
    const double width = (m * fontSize) * 0.58 + 2 * calloutPadH * fontSize;
    const double height = 1.25 * fontSize + 2 * calloutPadV * fontSize;
    return { end.x, end.y, width, height };
}

Rect Annotation::bounds() const
{
    switch (kind) {
    case AnnotationKind::text: {
        // Start is the top-left corner; empty text is sized as one character so the box never has
        // zero width.
        const double n = std::max(characters(text), 1.0);
        return { start.x, start.y, (fontSize * n) * 0.6, fontSize * 1.3 };
    }
    case AnnotationKind::counter: {
        const double r = counterRadius();
        return { start.x - r, start.y - r, 2 * r, 2 * r };
    }
    case AnnotationKind::marker: {
        const Rect body = markerBody();
        if (!hasPointer())
            return body;
        // The union of the body and the pointer tip.
        return spanningCorners(std::min(body.x, end.x), std::min(body.y, end.y), std::max(body.maxX(), end.x),
            std::max(body.maxY(), end.y));
    }
    case AnnotationKind::measure:
        // Padding leaves room around the segment for its label: fontSize on each side
        // horizontally, 1.2 * fontSize vertically.
        return { std::min(start.x, end.x) - fontSize, std::min(start.y, end.y) - 1.2 * fontSize,
            std::abs(end.x - start.x) + 2 * fontSize, std::abs(end.y - start.y) + 2.4 * fontSize };
    case AnnotationKind::callout: {
        const Rect bubble = calloutBubble();
        // The bubble grows right and down from end, so its far edges meet start in the union.
        return spanningCorners(std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, bubble.maxX()),
            std::max(start.y, bubble.maxY()));
    }
    default:
        return Rect::spanning(start, end);
    }
}

std::vector<Point> Annotation::handles() const
{
    // Two handles here: index 0 is start, index 1 is end; text, counters and pointerless markers
    // get none.
    if (isSegment(kind) || kind == AnnotationKind::callout || hasPointer())
        return { start, end };
    if (isBox(kind)) {
        const Rect b = Rect::spanning(start, end);
        // Corners go clockwise from the top-left of the normalised box, so the corner opposite
        // handle i is (i + 2) % 4.
        return { { b.x, b.y }, { b.maxX(), b.y }, { b.maxX(), b.maxY() }, { b.x, b.maxY() } };
    }
    return {};
}

Annotation Annotation::resized(int handle, Point p) const
{
    Annotation copy = *this;
    if (isSegment(kind) || kind == AnnotationKind::callout || hasPointer()) {
        if (handle == 0)
            copy.start = p;
        else
            copy.end = p;
    } else if (isBox(kind) && handle >= 0 && handle < 4) {
        // The opposite corner stays put: dragging handle 1 (top-right) keeps handle 3
        // (bottom-left), and p may cross it since later code spans start and end.
        copy.start = handles()[static_cast<std::size_t>((handle + 2) % 4)];
        copy.end = p;
    }
    return copy;
}

void Annotation::translate(double dx, double dy)
{
    start.x += dx;
    start.y += dy;
    end.x += dx;
    end.y += dy;
}

double Annotation::distance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    if (length <= 0)
        return std::hypot(p.x - a.x, p.y - a.y);
    // Projects p onto the line and clamps, so past either end the distance is to that endpoint: a
    // (0,0), b (10,0), p (15,3) give t = 1 and about 5.83.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool Annotation::hit(Point p, double tolerance) const
{
    const double t = tolerance;
    // Half the stroke width is added so the drawn edge of a thick line also hits.
    if (isSegment(kind))
        return distance(p, start, end) <= t + lineWidth * 0.5;
    if (hasPointer())
        return markerBody().contains(p, t) || distance(p, start, end) <= t + (0.75 * fontSize) * 0.3;
    if (kind == AnnotationKind::callout) {
        const Rect bubble = calloutBubble();
        const Point centre { bubble.x + bubble.width / 2, bubble.y + bubble.height / 2 };
        // The leader runs from start to the bubble centre.
        return bubble.contains(p, t) || distance(p, start, centre) <= t + 0.2 * fontSize;
    }
    if (kind == AnnotationKind::spotlight) {
        // Only a band along the border is hit, so marks inside a large spotlight stay reachable.
        const double band = std::max(t, 4.0);
        const Rect b = Rect::spanning(start, end);
        const double innerX = b.x + band;
        const double innerY = b.y + band;
        // When the box is narrower or shorter than two bands, the inner range is empty, so the
        // whole box hits.
        const bool inInner = p.x >= innerX && p.x <= innerX + (b.width - 2 * band) && p.y >= innerY
            && p.y <= innerY + (b.height - 2 * band);
        return b.contains(p, band) && !inInner;
    }
    // Text, counters, pointerless markers and the other box kinds hit anywhere in their bounds.
    return bounds().contains(p, t);
}

json::OrderedJson Annotation::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["id"] = id.text();
    out["kind"] = std::string(rawValue(kind));
    out["start"] = start.toJson();
    out["end"] = end.toJson();
    out["color"] = color.toJson();
    out["lineWidth"] = lineWidth;
    out["fontSize"] = fontSize;
    out["text"] = text;
    out["number"] = number;
    // Absent optionals are left out, so a round trip keeps absent apart from false.
    if (marker)
        out["marker"] = std::string(rawValue(*marker));
    if (ignoresCanvasGrowth)
        out["ignoresCanvasGrowth"] = *ignoresCanvasGrowth;
    return out;
}

Annotation Annotation::fromJson(const json::Json& value)
{
    const json::ObjectReader object(value, "annotation");
    Annotation a;
    const std::string idText = object.required<std::string>("id");
    const auto id = Uuid::parse(idText);
    if (!id)
        throw json::DecodeError("Attempted to decode UUID from invalid UUID string.");
    a.id = *id;
    const std::string kindText = object.required<std::string>("kind");
    const auto kind = fromRaw<AnnotationKind>(kindText);
    if (!kind)
        throw json::DecodeError("Cannot initialize AnnotationKind from invalid String value " + kindText);
    a.kind = *kind;
    a.start = Point::fromJson(object.require("start"));
    a.end = Point::fromJson(object.require("end"));
    a.color = RGBA::fromJson(object.require("color"));
    a.lineWidth = object.required<double>("lineWidth");
    a.fontSize = object.required<double>("fontSize");
    a.text = object.required<std::string>("text");
    a.number = object.required<std::int64_t>("number");
    // The key may be missing, but a present value must name a known MarkerType.
    if (const auto markerText = object.optional<std::string>("marker")) {
        const auto type = fromRaw<MarkerType>(*markerText);
        if (!type)
            throw json::DecodeError("Cannot initialize MarkerType from invalid String value " + *markerText);
        a.marker = *type;
    }
    a.ignoresCanvasGrowth = object.optional<bool>("ignoresCanvasGrowth");
    return a;
}

} // namespace zorv
