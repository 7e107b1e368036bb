/*
 * Turns raw file bytes into SVG text that is safe to render, or into a reason for refusing them.
 * prepare first gets the plain text: gzip input goes through gunzip, capped at kMaxBytes, and
 * plain input over kMaxBytes is refused. It then makes one streaming pass with QXmlStreamReader
 * and stops at the first breach. A breach is a DTD entity naming an outside resource, a root that
 * isn't svg, too many elements, an href other than "#…" or "data:", or too many numbers across all
 * d and points attributes. looksLikeSvg is only a cheap sniff and does no parsing.
 */
#include "platform/image/SvgDocument.h"

#include <QXmlStreamReader>

#include <zlib.h>

namespace zorv {

namespace {

bool isGzip(const QByteArray& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
        && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Inflates a gzip stream, stopping as soon as the output passes `limit`.
Expected<QByteArray, SvgDocument::Error> gunzip(const QByteArray& bytes, qsizetype limit)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than a zlib
    // one.
    if (::inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return Unexpected { SvgDocument::Error::notSvg };
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    char chunk[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const qsizetype produced = static_cast<qsizetype>(sizeof chunk - stream.avail_out);
        // The size is checked before appending, so out never exceeds limit. With 10 bytes of room
        // left, a full 64 KiB chunk gives tooLarge.
        if (out.size() + produced > limit) {
            ::inflateEnd(&stream);
            return Unexpected { SvgDocument::Error::tooLarge };
        }
        out.append(chunk, produced);
        // With no output and no input left, the loop would otherwise spin on Z_OK forever; the
        // forced status ends it as notSvg.
        if (produced == 0 && stream.avail_in == 0 && status == Z_OK)
            status = Z_BUF_ERROR; // truncated
    }
    ::inflateEnd(&stream);
    // Reached both for truncation and for a corrupt stream that broke out with Z_DATA_ERROR or
    // similar.
    if (status != Z_STREAM_END)
        return Unexpected { SvgDocument::Error::notSvg };
    return out;
}

// Only references inside the document itself ("#id") and inline data.
bool isInternal(QStringView reference)
{
    const QStringView trimmed = reference.trimmed();
    return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The numbers in path data or a point list, each counted where it starts ("1.5e-3" is one).
qsizetype numbersIn(QStringView data)
{
    qsizetype count = 0;
    QChar previous;
    bool inNumber = false;
    for (const QChar c : data) {
        const bool exponent = c == QLatin1Char('e') || c == QLatin1Char('E');
        const bool sign = c == QLatin1Char('-') || c == QLatin1Char('+');
        const bool afterExponent = previous == QLatin1Char('e') || previous == QLatin1Char('E');
        // For "1.5e-3", '1' starts the count and the rest join it, so the result is 1. "3-4" gives
        // 2 because that '-' doesn't follow an exponent. A leading '-' is not counted itself; the
        // digit after it starts the number.
        const bool part = c.isDigit() || c == QLatin1Char('.') || (inNumber && (exponent || (sign && afterExponent)));
        if (part && !inNumber)
            ++count;
        inNumber = part;
        previous = c;
    }
    return count;
}

} // namespace

bool SvgDocument::looksLikeSvg(const QByteArray& bytes)
{
    if (isGzip(bytes))
        return true;
    // Only the first 4 KiB is inspected, after dropping a UTF-8 byte order mark and surrounding
    // whitespace.
    QByteArray head = bytes.left(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed();
    return head.startsWith('<') && head.contains("<svg");
}

Expected<QByteArray, SvgDocument::Error> SvgDocument::prepare(const QByteArray& bytes)
{
    QByteArray text;
    if (isGzip(bytes)) {
        // The bound applies to the inflated size, not to the compressed file.
        auto inflated = gunzip(bytes, kMaxBytes);
        if (!inflated)
            return Unexpected { inflated.error() };
        text = std::move(inflated).value();
    } else {
        if (bytes.size() > kMaxBytes)
            return Unexpected { Error::tooLarge };
        text = bytes;
    }

    QXmlStreamReader reader(text);
    int elements = 0;
    qsizetype coordinates = 0;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities naming outside resources would be fetched by a resolving reader.
            for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    return Unexpected { Error::external };
            }
            break;
        case QXmlStreamReader::StartElement:
            // Only the first start element is checked as the root; later elements merely add to
            // the count.
            if (!sawRoot) {
                if (reader.name() != QLatin1String("svg"))
                    return Unexpected { Error::notSvg };
                sawRoot = true;
            }
            if (++elements > kMaxElements)
                return Unexpected { Error::tooLarge };
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                // name() is the local name, so xlink:href and plain href are both caught.
                if (attribute.name() == QLatin1String("href") && !isInternal(attribute.value()))
                    return Unexpected { Error::external };
                if (attribute.name() == QLatin1String("d") || attribute.name() == QLatin1String("points")) {
                    // The count runs across the whole document, not per attribute.
                    coordinates += numbersIn(attribute.value());
                    if (coordinates > kMaxCoordinates)
                        return Unexpected { Error::tooLarge };
                }
            }
            break;
        default:
            break;
        }
    }
    // This catches malformed or truncated XML, and also input with no element at all, such as an
    // empty file.
    if (reader.hasError() || !sawRoot)
        return Unexpected { Error::notSvg };
    return text;
}

} // namespace zorv
