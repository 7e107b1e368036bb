/*
 * Exercises OutputService's encoding, downscaling and saving under a settings fixture that
 * supplies a save folder, a log, the quarters() test image and savedFiles(). The encoding tests
 * decode the produced bytes with Qt's readers and compare pixels, size and stored density. The
 * saving tests set settings keys, call save, and then inspect the folder listing, the returned
 * path or error, and the log lines. Each table row first clears whatever the previous row left at
 * the save folder, so every listing starts empty.
 */
#include "ZorvApp/capture/OutputService.h"

#include "support/app/OutputSettingsFixture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

#include <regex>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Returns a null image when the bytes don't decode, which then fails the callers' size or pixel
// checks.
QImage decode(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// A file that can't be opened yields empty bytes rather than an error.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class OutputServiceTest : public test::OutputSettingsFixture { };

TEST_F(OutputServiceTest, PngKeepsEveryPixelAndRecordsTheScale)
{
    struct Row {
        const char* name;
        double scale;
        int dotsPerMetre;
    };
    // 2835, 5669 and 4252 dots per metre are 72, 144 and 108 dots per inch, rounded, so the stored
    // density grows in step with the scale.
    const Row rows[] = { { "standard", 1, 2835 }, { "high_density", 2, 5669 }, { "fractional", 1.5, 4252 } };
    const QImage image = quarters(31, 17, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> png = OutputService::pngData(image, row.scale);
        ASSERT_TRUE(png);
        const QImage back = decode(*png);
        // Equality after conversion means the PNG round trip is pixel-exact, transparency
        // included.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGBA8888), image);
        EXPECT_EQ(back.dotsPerMeterX(), row.dotsPerMetre);
        EXPECT_EQ(back.dotsPerMeterY(), row.dotsPerMetre);
    }
    // An empty image has nothing to encode, so pngData yields no bytes.
    EXPECT_FALSE(OutputService::pngData(QImage(), 1));
}

TEST_F(OutputServiceTest, DownscalesToOnePixelPerPoint)
{
    struct Row {
        const char* name;
        QSize pixels;
        double scale;
        QSize expected;
        double expectedScale;
    };
    // Dividing each side by the scale rounds up, so 3025 × 1965 at scale 2 becomes 1513 × 983; a
    // scale of 1 or below leaves both the image and its scale unchanged.
    const Row rows[] = {
        { "retina", { 3024, 1964 }, 2, { 1512, 982 }, 1 },
        { "odd_sides_round_up", { 3025, 1965 }, 2, { 1513, 983 }, 1 },
        { "scale_one_unchanged", { 300, 200 }, 1, { 300, 200 }, 1 },
        { "below_one_unchanged", { 300, 200 }, 0.5, { 300, 200 }, 0.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Capture capture { quarters(row.pixels.width(), row.pixels.height()), row.scale, "ID" };
        const Capture small = OutputService::downscaledToPoints(capture);
        EXPECT_EQ(small.image.size(), row.expected);
        EXPECT_EQ(small.scale, row.expectedScale);
        EXPECT_EQ(small.historyID, capture.historyID);
        // Matching corner colours show that the shrink keeps the image aligned rather than
        // cropping an edge.
        EXPECT_EQ(small.image.pixelColor(0, 0), capture.image.pixelColor(0, 0));
        EXPECT_EQ(small.image.pixelColor(small.image.width() - 1, small.image.height() - 1),
            capture.image.pixelColor(capture.image.width() - 1, capture.image.height() - 1));
    }
}

TEST_F(OutputServiceTest, EncodesEachFormatAsAStandardReaderSeesIt)
{
    const Capture capture { quarters(64, 48, true), 2, std::nullopt };
    struct Row {
        const char* name;
        ImageFormat format;
        QByteArray readerFormat;
        bool keepsTransparency;
    };
    const Row rows[] = {
        { "png", ImageFormat::png, "png", true },
        { "jpeg_flattened_on_white", ImageFormat::jpeg, "jpeg", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> bytes = OutputService::encodedData(capture, row.format, true);
        ASSERT_TRUE(bytes);
        // QBuffer takes a non-const array pointer, but the reader only reads through it.
        QBuffer buffer(const_cast<QByteArray*>(&*bytes));
        QImageReader reader(&buffer);
        // reader.format() is detected from the bytes themselves, so this checks the real encoding
        // rather than a name or extension.
        EXPECT_EQ(reader.format(), row.readerFormat);
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), QSize(64, 48));
        const QColor corner = back.pixelColor(0, 0);
        if (row.keepsTransparency) {
            EXPECT_EQ(corner.alpha(), 0);
        } else {
            EXPECT_EQ(corner.alpha(), 255);
            EXPECT_GT(corner.red(), 200); // white shows through, not black
            // The JPEG still records the scale of 2 as 5669 dots per metre.
            EXPECT_EQ(back.dotsPerMeterX(), 5669);
        }
    }
    const std::optional<QByteArray> heic = OutputService::encodedData(capture, ImageFormat::heic, true);
    ASSERT_TRUE(heic);
    // In the ISO base media layout, a 4-byte box size is followed by the ftyp type and the major
    // brand, so bytes 4 to 11 identify a HEIC file.
    EXPECT_EQ(heic->mid(4, 8), "ftypheic");
}

TEST_F(OutputServiceTest, QualityIsClampedForLossyFormats)
{
    const Capture capture { quarters(40, 30), 1, std::nullopt };
    auto jpegAt = [&](double quality) {
        Settings::setDouble(SettingsKey::exportQuality, quality);
        return OutputService::encodedData(capture, ImageFormat::jpeg, true).value_or(QByteArray());
    };
    // Qualities below 0.1 or above 1.0 give the same bytes as the bounds themselves, while the two
    // bounds differ from each other; this shows clamping into 0.1 to 1.0 rather than the setting
    // being ignored.
    EXPECT_EQ(jpegAt(0), jpegAt(0.1));
    EXPECT_EQ(jpegAt(-3), jpegAt(0.1));
    EXPECT_EQ(jpegAt(1.5), jpegAt(1.0));
    EXPECT_NE(jpegAt(0.1), jpegAt(1.0));
}

TEST_F(OutputServiceTest, ConvertsToSrgbOnlyWhenAsked)
{
    QImage wide = quarters(16, 16);
    wide.setColorSpace(QColorSpace::DisplayP3);
    const Capture capture { wide, 1, std::nullopt };
    const QImage plain = decode(OutputService::encodedData(capture, ImageFormat::png, true).value());
    Settings::setBool(SettingsKey::convertToSRGB, true);
    const QImage converted = decode(OutputService::encodedData(capture, ImageFormat::png, true).value());
    // P3's pure-ish red lies outside sRGB's, so the converted pixel differs.
    EXPECT_EQ(plain.pixelColor(15, 0), wide.pixelColor(15, 0));
    EXPECT_NE(converted.pixelColor(15, 0), wide.pixelColor(15, 0));
}

TEST_F(OutputServiceTest, SavesUnderTheTemplateNeverOverwritingAndWithItsOneXCopy)
{
    Settings::setString(SettingsKey::filenameTemplate, "Shot");
    Settings::setBool(SettingsKey::alsoSave1x, true);
    const Capture capture { quarters(40, 30), 2, std::nullopt };

    const auto first = OutputService::save(capture, std::nullopt);
    const auto second = OutputService::save(capture, std::nullopt);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // A name already taken gets " 2" before the extension instead of being overwritten.
    EXPECT_EQ(*first, saveFolder + "/Shot.png");
    EXPECT_EQ(*second, saveFolder + "/Shot 2.png");
    // Each save at scale 2 adds an "@1x" sibling, so two saves leave four files.
    EXPECT_EQ(savedFiles(), (QStringList { "Shot 2.png", "Shot 2@1x.png", "Shot.png", "Shot@1x.png" }));
    EXPECT_EQ(decode(fileBytes(*first)).size(), QSize(40, 30));
    const QImage oneX = decode(fileBytes(saveFolder + "/Shot@1x.png"));
    EXPECT_EQ(oneX.size(), QSize(20, 15));
    // The half-size copy records 2835, the density for scale 1.
    EXPECT_EQ(oneX.dotsPerMeterX(), 2835);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    // A stray copy of the next name is kept; the new copy gets a name of its own.
    QFile stray(saveFolder + "/Shot 3@1x.png");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("keep me");
    stray.close();
    ASSERT_TRUE(OutputService::save(capture, std::nullopt));
    EXPECT_EQ(fileBytes(saveFolder + "/Shot 3@1x.png"), "keep me");
    // The collision check also covers the copy's own name: it gets " 2" after "@1x" instead of
    // replacing the stray file.
    EXPECT_TRUE(QFile::exists(saveFolder + "/Shot 3@1x 2.png"));
}

TEST_F(OutputServiceTest, WritesTheOneXCopyOnlyWhenItMeansSomething)
{
    struct Row {
        const char* name;
        double scale;
        bool downscaleTo1x;
        QStringList expected;
    };
    // The copy is written only when its pixels would differ: scale 1 has nothing to halve, and
    // with downscaleTo1x on, the main file is already 20 × 15.
    const Row rows[] = {
        { "scale_one", 1, false, { "Shot.png" } },
        { "already_downscaled", 2, true, { "Shot.png" } },
        { "scale_two", 2, false, { "Shot.png", "Shot@1x.png" } },
    };
    Settings::setString(SettingsKey::filenameTemplate, "Shot");
    Settings::setBool(SettingsKey::alsoSave1x, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(saveFolder).removeRecursively();
        Settings::setBool(SettingsKey::downscaleTo1x, row.downscaleTo1x);
        ASSERT_TRUE(OutputService::save({ quarters(40, 30), row.scale, std::nullopt }, std::nullopt));
        EXPECT_EQ(savedFiles(), row.expected);
        if (row.downscaleTo1x) {
            EXPECT_EQ(decode(fileBytes(saveFolder + "/Shot.png")).size(), QSize(20, 15));
        }
    }
}

TEST_F(OutputServiceTest, UsesTheGivenPngOnlyForAPlainPngSave)
{
    Settings::setString(SettingsKey::filenameTemplate, "Shot");
    const Capture capture { quarters(8, 8), 1, std::nullopt };
    // These bytes are not a PNG, so comparing bytes tells a verbatim write apart from a fresh
    // encode.
    const QByteArray given = "the caller's PNG";
    struct Row {
        const char* name;
        bool convertToSRGB;
        QString format;
        bool writesGiven;
    };
    const Row rows[] = {
        { "plain_png", false, "png", true },
        { "png_with_srgb", true, "png", false },
        { "jpeg", false, "jpeg", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(saveFolder).removeRecursively();
        Settings::setBool(SettingsKey::convertToSRGB, row.convertToSRGB);
        Settings::setString(SettingsKey::exportFormat, row.format);
        const auto saved = OutputService::save(capture, given);
        ASSERT_TRUE(saved);
        // Anything that changes the output, whether sRGB conversion or another format, must
        // re-encode the capture instead of writing the given bytes.
        EXPECT_EQ(fileBytes(*saved) == given, row.writesGiven);
        if (!row.writesGiven) {
            EXPECT_EQ(decode(fileBytes(*saved)).size(), QSize(8, 8));
        }
    }
}

TEST_F(OutputServiceTest, NamesFilesFromTheDefaultTemplate)
{
    Settings::setString(SettingsKey::filenameTemplate, "");
    const auto saved = OutputService::save({ quarters(8, 8), 1, std::nullopt }, std::nullopt);
    ASSERT_TRUE(saved);
    const std::string name = QFileInfo(*saved).fileName().toStdString();
    // An empty template falls back to "Screenshot" followed by the date and a time whose fields
    // are separated by dots.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.png)"))) << name;
}

TEST_F(OutputServiceTest, GuardsTheFolderAndTheRenderedName)
{
    struct Row {
        const char* name;
        QString folderSetting; // relative to the test folder unless it starts with "~"
        QString templateText;
        QString expectedPath; // relative to HOME when it starts with "~"
    };
    const Row rows[] = {
        { "tilde_folder", "~/ZorvShots", "Shot", "~/ZorvShots/Shot.png" },
        { "relative_folder_goes_in_home", "ZorvRelative", "Shot", "~/ZorvRelative/Shot.png" },
        { "slash_in_template", "~/ZorvShots", "a/b", "~/ZorvShots/a-b.png" },
        { "template_of_spaces", "~/ZorvShots", "   ", "~/ZorvShots/Screenshot.png" },
        { "unclosed_brace_kept", "~/ZorvShots", "Shot {yyyy", "~/ZorvShots/Shot {yyyy.png" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setString(SettingsKey::saveFolder, row.folderSetting);
        Settings::setString(SettingsKey::filenameTemplate, row.templateText);
        const auto saved = OutputService::save({ quarters(8, 8), 1, std::nullopt }, std::nullopt);
        ASSERT_TRUE(saved);
        // mid(1) drops the "~" so the expected path is rooted at the real home. A relative folder
        // also lands in home, a slash in the name becomes a hyphen, a blank template becomes
        // "Screenshot", and an unclosed brace is kept as literal text.
        EXPECT_EQ(*saved, QDir::homePath() + row.expectedPath.mid(1));
        // These rows write into the real home folder, so each file is removed at once.
        QFile::remove(*saved);
    }
    // A very long template still makes a file.
    Settings::setString(SettingsKey::filenameTemplate, QString(400, 'x'));
    const auto saved = OutputService::save({ quarters(8, 8), 1, std::nullopt }, std::nullopt);
    ASSERT_TRUE(saved);
    // The 400-character name is cut to 240 characters before ".png" is added.
    EXPECT_EQ(QFileInfo(*saved).fileName(), QString(240, 'x') + ".png");
}

TEST_F(OutputServiceTest, AFolderThatCantBeCreatedFailsWithOneLogLine)
{
    // A file stands where the folder should be.
    QFile blocker(saveFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder can't be created because a plain file already stands at saveFolder, so the save
    // fails after a single log line naming the folder.
    Settings::setString(SettingsKey::saveFolder, saveFolder + "/inner");
    EXPECT_FALSE(OutputService::save({ quarters(8, 8), 1, std::nullopt }, std::nullopt));
    EXPECT_EQ(
        log, QStringList { "Zorvik: failed to save screenshot: couldn't create the folder " + saveFolder + "/inner" });
}

TEST_F(OutputServiceTest, AFailedSaveGivesTheReasonWhenTheFolderIsNotToBlame)
{
    struct Row {
        const char* name;
        bool folderBlocked;
        QImage image;
        QString reason; // what the user is told beyond "couldn't save"
    };
    const Row rows[] = {
        { "folder_cant_be_made", true, quarters(8, 8), "" },
        { "image_cant_be_encoded", false, QImage(), "couldn't encode the image as JPG" },
    };
    Settings::setString(SettingsKey::exportFormat, "jpeg");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both removals are needed because the previous row may have left either a folder or a
        // blocking file at this path.
        QDir(saveFolder).removeRecursively();
        QFile::remove(saveFolder);
        if (row.folderBlocked) {
            QFile blocker(saveFolder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        log.clear();
        const Expected<QString, QString> saved = OutputService::save({ row.image, 1, std::nullopt }, std::nullopt);
        ASSERT_FALSE(saved);
        // A folder failure returns an empty reason, since its log line already names the folder;
        // an encoding failure returns its reason and logs it after the usual prefix.
        EXPECT_EQ(saved.error(), row.reason);
        ASSERT_EQ(log.size(), 1);
        if (!row.reason.isEmpty()) {
            EXPECT_EQ(log[0], "Zorvik: failed to save screenshot: " + row.reason);
        }
    }
    // Removes the blocking file so later tests don't find it.
    QFile::remove(saveFolder);
}

TEST_F(OutputServiceTest, AFailedOneXCopyLeavesTheSaveSuccessful)
{
    // A folder path so long that the full-size file's path just fits the system's limit and
    // the copy's, three bytes longer, doesn't.
    // The name is longer than the temporary file's, which is written beside it first.
    const QString base = "A-rather-long-shot-name";
    QString deep = saveFolder;
    // With a 23-character base, target is 4095 - 1 - 27 = 4067. The loop adds 150-character parts
    // until deep is within 200 of target, and the last part pads deep to exactly 4067. The full
    // path is then 4067 + 1 + 23 + 4 = 4095 bytes, and the "@1x" name reaches 4098.
    const int target = 4095 - 1 - (base.size() + 4); // "/Shot.png"
    while (deep.size() < target - 200)
        deep += "/" + QString(150, 'd');
    deep += "/" + QString(target - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size() + 1 + base.size() + 4, 4095);
    Settings::setString(SettingsKey::saveFolder, deep);
    Settings::setString(SettingsKey::filenameTemplate, base);
    Settings::setBool(SettingsKey::alsoSave1x, true);

    const auto saved = OutputService::save({ quarters(40, 30), 2, std::nullopt }, std::nullopt);
    ASSERT_TRUE(saved) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(*saved));
    ASSERT_EQ(log.size(), 1);
    // The main file is kept and reported, and the copy's failure is the only line logged.
    EXPECT_TRUE(log[0].startsWith("Zorvik: failed to save the @1x copy of the screenshot: ")) << log[0].toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
