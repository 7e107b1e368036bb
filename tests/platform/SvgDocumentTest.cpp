/*
 * Tests SvgDocument::prepare against a table of inputs. Each input either passes, and its raw
 * bytes must then also satisfy looksLikeSvg, or fails with a stated Error. Plain and gzipped
 * documents, references inside the document and inline data images pass. References to files,
 * relative paths, URLs and entities fail as external. Inputs past the byte, element or coordinate
 * bounds fail as too large. A final pair of checks shows that a gzipped document comes back as
 * exactly the plain bytes, and that a PNG signature isn't taken for SVG.
 */
#include "platform/image/SvgDocument.h"

#include "support/Gzip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

const QByteArray kPlain
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)";

// Declares both the svg and the xlink namespaces on the root, so rows can use xlink:href as well
// as plain href.
QByteArray svgWith(const QByteArray& inner)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="10">)"
        + inner + "</svg>";
}

TEST(SvgDocument, PassesOnlyBoundedSelfContainedSvg)
{
    QByteArray manyElements = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    // The loop runs kMaxElements + 1 times, so with the root the document holds kMaxElements + 2
    // elements and is past the bound however the root is counted.
    for (int i = 0; i <= SvgDocument::kMaxElements; ++i)
        manyElements += "<g/>";
    manyElements += "</svg>";
    // Twice the bound once inflated, some kilobytes as sent.
    const QByteArray bomb = test::gzipped(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--" + QByteArray(SvgDocument::kMaxBytes * 2, ' ') + "--></svg>");
    // Keeps the compressed form small, so the failure has to come from the inflated size and not
    // from the size as sent.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    // Numbers across every path and point list, signed and with exponents among them.
    const auto withCoordinates = [](qsizetype count) {
        // The path gives 2 + 2 × ((half − 2) / 2) numbers and the polyline 2 × ((count − half) /
        // 2). With a count of 1000 that is 500 + 500, and with 1004 it is 502 + 502, so an even
        // bound is met exactly.
        const qsizetype half = count / 2;
        return svgWith(R"(<path d="M0 0)" + QByteArray(" l-1.5e-3,2").repeated((half - 2) / 2) + R"("/>)"
            + R"(<polyline points=")" + QByteArray("1 2 ").repeated((count - half) / 2) + R"("/>)");
    };

    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<SvgDocument::Error> error; // nothing: passes unchanged once inflated
    };
    // The relative-file row has a leading space in its href, and it must still be refused as
    // external. The truncated-gzip row keeps only the first 20 bytes and must fail as notSvg.
    const Row rows[] = {
        { "plain", kPlain, std::nullopt },
        { "gzip", test::gzipped(kPlain), std::nullopt },
        { "internal_reference", svgWith(R"(<defs><rect id="r" width="1" height="1"/></defs><use xlink:href="#r"/>)"),
            std::nullopt },
        { "inline_image", svgWith(R"(<image href="data:image/png;base64,iVBORw0KGgo=" width="1" height="1"/>)"),
            std::nullopt },
        { "image_of_a_file", svgWith(R"(<image xlink:href="/tmp/fifo" width="1" height="1"/>)"),
            SvgDocument::Error::external },
        { "image_of_a_relative_file", svgWith(R"(<image href=" pic.png" width="1" height="1"/>)"),
            SvgDocument::Error::external },
        { "image_of_a_url", svgWith(R"(<image href="file:///etc/passwd" width="1" height="1"/>)"),
            SvgDocument::Error::external },
        { "external_entity", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"/tmp/fifo\">]>" + kPlain,
            SvgDocument::Error::external },
        { "bomb", bomb, SvgDocument::Error::tooLarge },
        { "too_long", kPlain + QByteArray(SvgDocument::kMaxBytes, ' '), SvgDocument::Error::tooLarge },
        { "too_many_elements", manyElements, SvgDocument::Error::tooLarge },
        { "coordinates_up_to_the_bound", withCoordinates(SvgDocument::kMaxCoordinates), std::nullopt },
        { "too_many_coordinates", withCoordinates(SvgDocument::kMaxCoordinates + 4), SvgDocument::Error::tooLarge },
        { "truncated_gzip", test::gzipped(kPlain).left(20), SvgDocument::Error::notSvg },
        { "not_svg", "<html><body/></html>", SvgDocument::Error::notSvg },
        { "not_well_formed", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>", SvgDocument::Error::notSvg },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto prepared = SvgDocument::prepare(row.bytes);
        if (row.error) {
            ASSERT_FALSE(prepared);
            EXPECT_EQ(prepared.error(), *row.error);
        } else {
            ASSERT_TRUE(prepared);
            // Also run for the gzip row, so looksLikeSvg accepts compressed input as well.
            EXPECT_TRUE(SvgDocument::looksLikeSvg(row.bytes));
        }
    }
    // The prepared result is the inflated text itself, byte for byte.
    EXPECT_EQ(*SvgDocument::prepare(test::gzipped(kPlain)), kPlain);
    EXPECT_FALSE(SvgDocument::looksLikeSvg("\x89PNG\r\n\x1a\n"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
