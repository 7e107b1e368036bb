/*
 * Tests LibraryService directly, with no tool calls. previewPNG must return an encoded PNG of
 * exactly the asked size for every kind of fill. A clear fill must preview as fully transparent,
 * and a missing image file must fall back to the first built-in gradient. importImage must reject
 * a path by its extension before looking at the file.
 */
#include "ZorvApp/agent/LibraryService.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/background/BuiltInGradients.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A two-stop gradient from one opaque colour at position 0 to another at 1, so each gradient kind
// is drawn with the same colours.
GradientFill twoColours(GradientFill::Kind kind)
{
    GradientFill fill;
    fill.kind = kind;
    fill.stops = { { RGBA { 1, 0.4, 0, 1 }, 0 }, { RGBA { 0.1, 0.2, 0.9, 1 }, 1 } };
    return fill;
}

QImage decodePNG(const std::string& bytes)
{
    QImage image;
    EXPECT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"));
    // Converted to premultiplied ARGB so qAlpha reads alike whatever format the PNG decodes to.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(LibraryService, PreviewsAreEncodedPNGsOfExactlyTheAskedSize)
{
    LibraryService service;
    const std::vector<std::pair<std::string, BackgroundFill>> fills = {
        { "linear", BackgroundFill::gradient(twoColours(GradientFill::Kind::linear)) },
        { "radial", BackgroundFill::gradient(twoColours(GradientFill::Kind::radial)) },
        { "mesh", BackgroundFill::gradient(twoColours(GradientFill::Kind::mesh)) },
        { "solid", BackgroundFill::solid(RGBA { 0.2, 0.4, 0.6, 1 }) },
        { "abstract_image", BackgroundFill::image(BackgroundImage::abstract(2)) },
        { "shader", BackgroundFill::shader(ShaderBackground(ShaderBackground::Kind::chrome)) },
    };
    for (const auto& [name, fill] : fills) {
        // A tall, narrow size and a wide one, so a preview that kept some other aspect would fail
        // the size check.
        for (const auto& size : { QSize(64, 2048), QSize(960, 600) }) {
            SCOPED_TRACE(name + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            const auto png = service.previewPNG(fill, size.width(), size.height());
            ASSERT_TRUE(png);
            const QImage image = decodePNG(*png);
            EXPECT_EQ(image.size(), size);
            // Each of these fills covers the whole image, so its centre pixel must be opaque.
            EXPECT_EQ(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
        }
    }
}

TEST(LibraryService, AClearPreviewIsFullyTransparent)
{
    LibraryService service;
    const auto png = service.previewPNG(BackgroundFill::clear(), 70, 90);
    ASSERT_TRUE(png);
    const QImage image = decodePNG(*png);
    EXPECT_EQ(image.size(), QSize(70, 90));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST(LibraryService, AMissingImageShowsTheFirstBuiltInGradient)
{
    const auto missing
        = LibraryService::previewImage(BackgroundFill::image(BackgroundImage::file("gone.png")), 120, 80);
    const auto builtIn
        = LibraryService::previewImage(BackgroundFill::gradient(BuiltInGradients::all().front().fill), 120, 80);
    ASSERT_TRUE(missing && builtIn);
    // QImage equality compares pixels, so the fallback must match the first built-in gradient at
    // the same size exactly.
    EXPECT_EQ(*missing, *builtIn);
}

TEST(LibraryService, ImportLooksAtTheExtensionBeforeTheFile)
{
    struct Case {
        std::string path;
        bool image;
    };
    const std::vector<Case> cases = {
        { "/tmp/notes.txt", false },
        { "/tmp/noextension", false },
        { "/tmp/archive.tar.gz", false },
        { "/tmp/a.png", true },
        { "/tmp/B.JPG", true },
        { "/tmp/c.jpeg", true },
        { "/tmp/d.tiff", true },
        { "/tmp/e.svg", true },
        { "/tmp/f.heic", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Matching ignores case, as B.JPG shows, and only the last extension counts, as
        // archive.tar.gz shows.
        EXPECT_EQ(LibraryService::hasImageExtension(c.path), c.image);
    }

    LibraryService service;
    // Both paths lie in a folder that does not exist, so getting the extension message proves the
    // extension is checked before the file is opened.
    for (const std::string name : { "notes.txt", "noextension" }) {
        SCOPED_TRACE(name);
        try {
            service.importImage("/no/such/folder/" + name, std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.what(), name + " isn't an image file. Use PNG, JPEG, HEIC, TIFF or SVG.");
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
