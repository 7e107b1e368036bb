/*
 * Checks that BackgroundImage values made by the file, abstract and wallpaper factories compare
 * and hash by both their case and their payload. It also checks that a file image resolves to a
 * path only when its name is one plain entry inside the given folder.
 */
#include "core/background/BackgroundImage.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(BackgroundImage, EqualityAndHashingFollowCaseAndPayload)
{
    const auto a = BackgroundImage::file("A1B2.png");
    const auto sameName = BackgroundImage::file("A1B2.png");
    EXPECT_EQ(a, sameName);
    EXPECT_EQ(std::hash<BackgroundImage> {}(a), std::hash<BackgroundImage> {}(sameName));
    EXPECT_NE(a, BackgroundImage::file("A1B2.jpg"));
    // Values of different cases never compare equal, even when the abstract one has index 0.
    EXPECT_NE(BackgroundImage::abstract(0), BackgroundImage::wallpaper());
    EXPECT_NE(BackgroundImage::abstract(0), BackgroundImage::abstract(1));
    EXPECT_EQ(BackgroundImage::wallpaper(), BackgroundImage::wallpaper());

    // Usable as a cache key: equal values collapse, different ones stay apart.
    std::unordered_set<BackgroundImage> cache { a, sameName, BackgroundImage::abstract(0), BackgroundImage::abstract(0),
        BackgroundImage::wallpaper(), BackgroundImage::file("") };
    // Six values go in: a and sameName collapse, and so do the two abstract(0), which leaves a,
    // abstract(0), wallpaper and file("").
    EXPECT_EQ(cache.size(), 4u);
}

TEST(BackgroundImage, FilePathNeverLeavesTheBackgroundsFolder)
{
    struct Row {
        const char* name;
        BackgroundImage image;
        std::optional<std::string> expected;
    };
    const std::string folder = "/home/u/.local/share/Zorv/Backgrounds";
    // These names give nullopt: any name with a forward or back slash, with '..' anywhere (even
    // inside "a..png"), ".", the empty string, or an embedded NUL. The non-file cases give nullopt
    // too.
    const Row rows[] = {
        { "imported_image", BackgroundImage::file("8F0C-11.png"), folder + "/8F0C-11.png" },
        { "dotted_name_is_fine", BackgroundImage::file("photo.final.jpeg"), folder + "/photo.final.jpeg" },
        { "parent_folder", BackgroundImage::file(".."), std::nullopt },
        { "climbs_out", BackgroundImage::file("../../.ssh/id_rsa"), std::nullopt },
        { "absolute_path", BackgroundImage::file("/etc/passwd"), std::nullopt },
        { "sub_folder", BackgroundImage::file("sub/a.png"), std::nullopt },
        { "backslash", BackgroundImage::file("..\\a.png"), std::nullopt },
        { "double_dot_inside", BackgroundImage::file("a..png"), std::nullopt },
        { "the_folder_itself", BackgroundImage::file("."), std::nullopt },
        { "empty", BackgroundImage::file(""), std::nullopt },
        { "embedded_nul", BackgroundImage::file(std::string("a.png\0/../x", 11)), std::nullopt },
        { "abstract_has_no_file", BackgroundImage::abstract(2), std::nullopt },
        { "wallpaper_has_no_file", BackgroundImage::wallpaper(), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // std::optional comparison, so a refused name must give nullopt and not an empty string.
        EXPECT_EQ(row.image.filePath(folder), row.expected);
    }
    // pathInFolder adds no second separator when the folder already ends in '/', and an empty
    // folder gives the bare name.
    EXPECT_EQ(BackgroundImage::pathInFolder("/bg/", "a.png"), "/bg/a.png");
    EXPECT_EQ(BackgroundImage::pathInFolder("", "a.png"), "a.png");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
