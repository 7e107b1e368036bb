/*
 * Tests BackgroundStore, which keeps the custom background library as library.json in a folder and
 * guards changes with a lock file beside it. It also copies imported images into that folder under
 * fresh ids, and announces changes through backgroundsChanged and session-bus notices.
 * BackgroundStoreTest builds one store over a temporary folder with no session bus, and gathers
 * failure messages through noted, as the interface would show them. Cases cover the first save,
 * unreadable or odd library files, failed and locked saves, import checks, file-name confinement,
 * delete order, concurrent edits and the desktop picture cache. BackgroundStoreNotice, on a
 * private bus, covers notices from other processes.
 */
#include "ZorvApp/present/BackgroundStore.h"
#include "core/background/BuiltInGradients.h"
#include "support/Gzip.h"
#include "support/HeicSamples.h"
#include "support/TestEnvironment.h"
#include "support/app/FailingCalls.h"
#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// A two-stop red-to-blue gradient entry; only its id and name vary, so entries can be told apart.
CustomBackground gradient(std::string id, std::string name)
{
    GradientFill fill;
    fill.stops = { { RGBA { 1, 0, 0, 1 }, 0 }, { RGBA { 0, 0, 1, 1 }, 1 } };
    return { std::move(id), std::move(name), CustomBackground::Content::gradient(fill) };
}

// Bitwise CRC-32 as PNG chunks carry it: start from all ones, shift right one bit at a time and
// fold in the reversed polynomial when the dropped bit was set, then invert at the end; the
// hand-made chunks need it to pass a reader's checksum.
std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        c ^= byte;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Lays out one PNG chunk: a four-byte big-endian length of the data alone, then the type, the
// data, and the CRC over type plus data; pngChunk("IEND", "") is therefore four zero bytes,
// "IEND", and the CRC of "IEND".
std::string pngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::uint32_t crc = crc32(type + data);
    chunk += type + data;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

class BackgroundStoreTest : public ::testing::Test {
protected:
    // The store's folder sits one level below the temporary root, so files written at the root are
    // outside it and imports have to copy them in.
    QString folderPath() const { return QString::fromStdString((root.path() / "Backgrounds").string()); }
    fs::path libraryFile() const { return root.path() / "Backgrounds" / "library.json"; }
    // Writes at the temporary root, outside the store's folder, where a user's own file would be.
    fs::path writePNG(const std::string& name, int width = 4, int height = 3)
    {
        const fs::path path = root.path() / name;
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    fs::path writeHEIC(const std::string& name, const QByteArray& heic)
    {
        const fs::path path = root.path() / name;
        EXPECT_FALSE(heic.isEmpty());
        test::writeFile(path, heic.toStdString());
        return path;
    }
    // A PNG whose pixel data is most of the file.
    fs::path writeNoisyPNG(const std::string& name)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        // The multiply and XOR scatter the colours so the PNG compresses poorly; cutting the file
        // in half then leaves its header whole and its pixel data short.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, static_cast<QRgb>((x * 2654435761u) ^ (y * 40503u)));
        const fs::path path = root.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    static QByteArray redHEIC(int width = 40, int height = 30)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        return test::heicOf(image);
    }
    // Sorted so that listings can be compared directly.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root.path() / "Backgrounds"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the store so that no session bus exists while the store is built; members
    // are constructed in declaration order.
    test::NoSessionBus noBus;
    // Must come before store, whose initializer calls folderPath(), which reads root.
    test::TempDir root;
    BackgroundStore store { folderPath() };
    // The failures the user interface would have shown, in order.
    QStringList errors;
    // Returns its argument unchanged, so a call can sit inside an expectation while any error it
    // carries is recorded in order.
    template <class T> const Expected<T, QString>& noted(const Expected<T, QString>& result)
    {
        if (!result)
            errors << result.error();
        return result;
    }
};

TEST_F(BackgroundStoreTest, FirstSaveCreatesTheFolderAndWritesTheSortedLibrary)
{
    EXPECT_EQ(store.library(), BackgroundLibrary {});
    const BackgroundLibrary library { { gradient("A", "Alpha") } };
    store.save(library);
    // The file holds exactly the library's own encoding, byte for byte.
    EXPECT_EQ(test::readFile(libraryFile()), *library.encoded());
    EXPECT_EQ(store.library(), library);
    EXPECT_EQ(store.loadFromDisk(), library);
}

TEST_F(BackgroundStoreTest, AnUnreadableLibraryIsSetAsideNeverOverwritten)
{
    test::writeFile(libraryFile(), "{ this is not a library");
    // An unreadable file loads as an empty library rather than as a failure, and is left exactly
    // as it was.
    EXPECT_EQ(store.loadFromDisk(), BackgroundLibrary {});
    EXPECT_EQ(test::readFile(libraryFile()), "{ this is not a library") << "reading changes nothing";

    const BackgroundLibrary library { { gradient("A", "Alpha") } };
    // The first save after that moves the bad file aside to a name beginning
    // library.json.unreadable- rather than writing over it; the test matches only that prefix.
    store.save(library);
    EXPECT_EQ(store.loadFromDisk(), library);
    std::vector<std::string> asideFiles;
    for (const auto& name : folderEntries())
        if (name.rfind("library.json.unreadable-", 0) == 0)
            asideFiles.push_back(name);
    ASSERT_EQ(asideFiles.size(), 1u);
    EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / asideFiles[0]), "{ this is not a library");
}

TEST_F(BackgroundStoreTest, AFailedSaveIsReportedAndNeitherCachedNorAnnounced)
{
    const BackgroundLibrary before { { gradient("A", "Alpha") } };
    store.save(before);
    // Drains the queued notice of the first save, so the spy starts counting from zero.
    QCoreApplication::processEvents();
    QSignalSpy notices(&store, &BackgroundStore::backgroundsChanged);

    // A folder where the library file should be makes every write fail, even for root.
    fs::remove(libraryFile());
    fs::create_directories(libraryFile());
    // save reports the failure, emits no notice, and the cached library keeps the last good one.
    EXPECT_FALSE(store.save(BackgroundLibrary { { gradient("B", "Beta") } }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(store.library(), before);

    // The parent of this folder is made a plain file, so the folder can't be created and the store
    // stays empty.
    BackgroundStore unwritable(QString::fromStdString((root.path() / "file" / "Backgrounds").string()));
    test::writeFile(root.path() / "file", "a file, not a folder");
    EXPECT_FALSE(unwritable.save(before));
    EXPECT_EQ(unwritable.library(), BackgroundLibrary {});
}

TEST_F(BackgroundStoreTest, TheLocalNoticeArrivesAfterSaveReturned)
{
    QSignalSpy notices(&store, &BackgroundStore::backgroundsChanged);
    store.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    // The notice is queued: nothing is emitted during save, only once the event loop runs.
    EXPECT_EQ(notices.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(BackgroundStoreTest, CopiesImagesUnderNewIds)
{
    struct Case {
        std::string name;
        std::string file;
        std::optional<QString> given;
        std::string extension;
        std::string shown;
    };
    // Extensions are lowercased, and a file with none is named for what it holds (png here); a
    // given name is trimmed, and a blank one falls back to the file name without its last
    // extension, so my.shot.png shows as my.shot.
    const std::vector<Case> cases = {
        { "upper_case_extension", "Photo.JPG", std::nullopt, "jpg", "Photo" },
        { "no_extension", "frame", std::nullopt, "png", "frame" },
        { "name_trimmed", "a.png", QStringLiteral("  Sky \n"), "png", "Sky" },
        { "blank_name_uses_stem", "my.shot.png", QStringLiteral(" \n\t "), "png", "my.shot" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = writePNG(c.file);
        const std::string original = test::readFile(source);
        const CustomBackground copied = *store.images().copy(QString::fromStdString(source.string()), c.given);
        EXPECT_EQ(copied.name, c.shown);
        EXPECT_TRUE(
            std::regex_match(copied.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
        ASSERT_TRUE(copied.content.imageFile());
        EXPECT_EQ(*copied.content.imageFile(), copied.id + "." + c.extension);
        EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / *copied.content.imageFile()), original);
        // The source is only read, never moved or altered.
        EXPECT_EQ(test::readFile(source), original);
    }
    EXPECT_EQ(store.loadFromDisk(), BackgroundLibrary {}) << "copying leaves the library alone";
}

TEST_F(BackgroundStoreTest, RefusesWhatIsNoUsableImageWithoutWaiting)
{
    const fs::path text = root.path() / "notes.png";
    test::writeFile(text, "just words");
    const fs::path fifo = root.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(root.path() / "folder.png");
    // A PNG header that claims 40000 x 40000 pixels: refused before anything is decoded.
    const std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8)
        + pngChunk("IHDR", std::string("\0\0\x9c\x40\0\0\x9c\x40\x08\x02\0\0\0", 13)) + pngChunk("IDAT", "xx")
        + pngChunk("IEND", "");
    test::writeFile(root.path() / "bomb.png", bomb);
    const QByteArray heic = redHEIC();
    const fs::path cutHEIC = writeHEIC("cut.heic", heic.left(heic.size() / 2));
    const fs::path wideHEIC = writeHEIC("wide.heic", test::withStoredSize(heic, 40000, 100));
    const fs::path hugeHEIC = writeHEIC("huge.heic", test::withStoredSize(heic, 20000, 20000));
    // A whole header with the pixels cut off.
    const std::string noisy = test::readFile(writeNoisyPNG("noisy.png"));
    test::writeFile(root.path() / "cut.png", noisy.substr(0, noisy.size() / 2));
    // Small as stored, far beyond any real drawing once inflated.
    test::writeFile(root.path() / "bomb.svgz",
        test::gzipped("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><!--"
            + QByteArray(64 * 1024 * 1024, ' ') + "--></svg>")
            .toStdString());
    // Drawing this would open the FIFO and wait on it for good.
    test::writeFile(root.path() / "linked.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><image href=\"" + fifo.string()
            + "\" width=\"10\" height=\"10\"/></svg>");

    struct Case {
        std::string name;
        fs::path path;
        std::string message;
    };
    // Files that can't be opened share one message; files whose stored size is over the limit name
    // that size, read from the header without decoding; the inflated SVGZ names no size; an SVG
    // pointing at another file is refused before anything is drawn.
    const std::vector<Case> cases = {
        { "missing", root.path() / "gone.png", "There's no file at " + (root.path() / "gone.png").string() },
        { "text_named_png", text, "Couldn't open notes.png as an image. Use PNG, JPEG, HEIC, TIFF or SVG." },
        { "fifo", fifo, "Couldn't open pipe.png as an image. Use PNG, JPEG, HEIC, TIFF or SVG." },
        { "folder", root.path() / "folder.png",
            "Couldn't open folder.png as an image. Use PNG, JPEG, HEIC, TIFF or SVG." },
        { "decompression_bomb", root.path() / "bomb.png",
            "bomb.png is too large to use as a background (40000 \u00D7 40000 pixels)." },
        { "truncated_heic", cutHEIC, "Couldn't open cut.heic as an image. Use PNG, JPEG, HEIC, TIFF or SVG." },
        { "heic_side_too_long", wideHEIC, "wide.heic is too large to use as a background (40000 \u00D7 100 pixels)." },
        { "heic_area_too_large", hugeHEIC,
            "huge.heic is too large to use as a background (20000 \u00D7 20000 pixels)." },
        { "truncated_png", root.path() / "cut.png",
            "Couldn't open cut.png as an image. Use PNG, JPEG, HEIC, TIFF or SVG." },
        { "svgz_bomb", root.path() / "bomb.svgz", "bomb.svgz is too large to use as a background." },
        { "svg_naming_a_fifo", root.path() / "linked.svg",
            "linked.svg refers to other files. Use an SVG that holds everything it shows." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copied = store.images().copy(QString::fromStdString(c.path.string()), std::nullopt);
        // The streamed text appears only when a case was accepted.
        ASSERT_FALSE(copied) << "accepted";
        EXPECT_EQ(copied.error().toStdString(), c.message);
    }
    // Refusals leave nothing behind: the folder is either absent or holds at most one entry.
    EXPECT_FALSE(fs::exists(root.path() / "Backgrounds") && folderEntries().size() > 1);
}

TEST_F(BackgroundStoreTest, SvgImportsAreStoredAsPlainCheckedText)
{
    const QByteArray svg
        = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)";
    test::writeFile(root.path() / "shape.svgz", test::gzipped(svg).toStdString());
    // The gzipped SVGZ is stored inflated under an .svg extension, byte for byte the text that was
    // compressed.
    const CustomBackground copied
        = *store.images().copy(QString::fromStdString((root.path() / "shape.svgz").string()), std::nullopt);
    EXPECT_EQ(copied.name, "shape");
    ASSERT_TRUE(copied.content.imageFile());
    EXPECT_EQ(*copied.content.imageFile(), copied.id + ".svg");
    EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / *copied.content.imageFile()), svg.toStdString());
}

TEST_F(BackgroundStoreTest, AnImportOnAFullDiskLeavesNothingAndSaysWhy)
{
    const fs::path source = writePNG("sky.png");
    {
        // While full is in scope the import fails, and its message ends with the system's text for
        // a full disk.
        test::FullDisk full;
        EXPECT_FALSE(noted(store.importImage(QString::fromStdString(source.string()))));
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(": No space left on device")) << errors[0].toStdString();
    // Only the lock file may remain; no partial copy of the image is left.
    for (const std::string& name : folderEntries())
        EXPECT_TRUE(name == "library.json.lock") << name;
}

TEST_F(BackgroundStoreTest, ALinkInPlaceOfTheLockIsNeverFollowed)
{
    store.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    const std::string before = test::readFile(libraryFile());
    const fs::path elsewhere = root.path() / "made-through-the-link";
    // The lock lives beside the library as library.json.lock.
    const fs::path lockFile = libraryFile().string() + ".lock";
    fs::remove(lockFile);
    // The link points at a path that doesn't exist, so following it would create a file there.
    fs::create_symlink(elsewhere, lockFile);

    noted(store.edit([](BackgroundLibrary& library) { library.add(gradient("B", "Beta")); }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0],
        "Couldn't save backgrounds: Couldn't open " + QString::fromStdString(lockFile.string())
            + ": it is a symbolic link");
    // Nothing was created through the link, and the library is as it was.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(test::readFile(libraryFile()), before);
}

TEST_F(BackgroundStoreTest, AnEditNeverWritesWithoutTheLock)
{
    store.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    const std::string before = test::readFile(libraryFile());
    // Another process holding the lock (a separate open file stands for it) and not letting go.
    const int other = ::open((libraryFile().string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // How long save waits for the lock before giving up.
    store.lockWait = std::chrono::milliseconds(200);

    // The agent server's save waits its while, then gives up.
    const auto saved = store.save(BackgroundLibrary { { gradient("B", "Beta") } });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(),
        "Another program has been changing the backgrounds for too long; nothing was changed. Try again.");
    // The user's edits on the main thread don't wait at all (a wait would hold this test for
    // hours): they tell the user at once.
    store.lockWait = std::chrono::hours(1);
    // edit, deleteBackground and importImage try the lock once and fail at once, whatever lockWait
    // says, each adding the same message.
    noted(store.edit([](BackgroundLibrary& library) { library.add(gradient("C", "Gamma")); }));
    noted(store.deleteBackground("A"));
    EXPECT_FALSE(noted(store.importImage(QString::fromStdString(writePNG("sky.png").string()))));
    ASSERT_EQ(errors.size(), 3);
    for (const QString& error : errors)
        EXPECT_EQ(error,
            "Couldn't save backgrounds: Another program is changing the backgrounds right now; nothing was "
            "changed. Try again.");
    EXPECT_EQ(test::readFile(libraryFile()), before);
    // The refused import left no copy: only library.json and its lock remain.
    for (const std::string& name : folderEntries())
        EXPECT_TRUE(name.starts_with("library.json")) << name << " left behind by a refused import";

    ::close(other);
    // With the lock released the edit goes through, and A plus C makes two entries.
    noted(store.edit([](BackgroundLibrary& library) { library.add(gradient("C", "Gamma")); }));
    EXPECT_EQ(store.loadFromDisk().backgrounds.size(), 2u);
}

TEST_F(BackgroundStoreTest, DeletingRemovesOnlyOurOwnCopiesNoEntryStillShows)
{
    const fs::path source = writePNG("sky.png");
    const CustomBackground copied = *store.images().copy(QString::fromStdString(source.string()), std::nullopt);
    const std::string shared = *copied.content.imageFile();
    // Named like a set-aside library, so deleting must not take it for one of the store's copies.
    const std::string aside = "library.json.unreadable-20260101-000000";
    test::writeFile(root.path() / "Backgrounds" / aside, "an older library");
    test::writeFile(root.path() / "Backgrounds" / "notes.png", "someone's file");
    // L, U and N point at files the store didn't copy in; S1 and S2 share one copied file.
    store.save(BackgroundLibrary { {
        { "L", "Library", CustomBackground::Content::image("library.json") },
        { "U", "Set aside", CustomBackground::Content::image(aside) },
        { "N", "Not ours", CustomBackground::Content::image("notes.png") },
        { "S1", "Shared", CustomBackground::Content::image(shared) },
        { "S2", "Shared too", CustomBackground::Content::image(shared) },
    } });

    // These four deletions succeed without error but remove no file: the first three aren't
    // copies, and S2 still uses the shared one.
    for (const char* id : { "L", "U", "N", "S1" })
        noted(store.deleteBackground(id));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(store.loadFromDisk().backgrounds.size(), 1u);
    EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / aside), "an older library");
    EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / "notes.png"), "someone's file");
    EXPECT_TRUE(fs::exists(root.path() / "Backgrounds" / shared)) << "the other entry still shows it";

    // The last entry naming the copy goes, and the file goes with it.
    noted(store.deleteBackground("S2"));
    EXPECT_FALSE(fs::exists(root.path() / "Backgrounds" / shared));
    EXPECT_EQ(store.loadFromDisk(), BackgroundLibrary {});
}

TEST_F(BackgroundStoreTest, ALibraryThatIsNoRegularFileIsNeitherWaitedOnNorReplaced)
{
    fs::create_directories(root.path() / "Backgrounds");
    // A FIFO stands in the library's place, where a plain read would block.
    ASSERT_EQ(::mkfifo(libraryFile().c_str(), 0600), 0);
    // Loading gives an empty library without waiting on the FIFO.
    EXPECT_EQ(store.loadFromDisk(), BackgroundLibrary {});
    const auto saved = store.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    ASSERT_FALSE(saved) << "saved over a FIFO";
    EXPECT_TRUE(saved.error().contains(QStringLiteral("not a regular file"))) << saved.error().toStdString();
    // The refused save left the FIFO in place rather than replacing it.
    EXPECT_TRUE(fs::is_fifo(libraryFile()));
}

TEST_F(BackgroundStoreTest, ImportsHeicPhotosThatQtCantRead)
{
    struct Case {
        std::string name;
        std::string file;
        std::string extension;
        std::string shown;
    };
    // A HEIC with no extension is stored as .png and later read by its contents; the other cases
    // keep their lowercased extension.
    const std::vector<Case> cases = {
        { "heic", "Beach.heic", "heic", "Beach" },
        { "upper_case_extension", "IMG_0042.HEIC", "heic", "IMG_0042" },
        { "heif_extension", "scan.heif", "heif", "scan" },
        { "no_extension", "holiday", "png", "holiday" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = writeHEIC(c.file, redHEIC());
        const std::string original = test::readFile(source);
        const auto imported = noted(store.importImage(QString::fromStdString(source.string())));
        ASSERT_TRUE(imported) << errors.join("; ").toStdString();
        EXPECT_EQ(imported->name, c.shown);
        ASSERT_TRUE(imported->content.imageFile());
        EXPECT_EQ(*imported->content.imageFile(), imported->id + "." + c.extension);
        EXPECT_EQ(test::readFile(root.path() / "Backgrounds" / *imported->content.imageFile()), original);
        EXPECT_TRUE(store.loadFromDisk().background(imported->id));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(BackgroundStoreTest, ImageFileNamesNeverLeaveTheFolder)
{
    const QString folder = folderPath();
    // path keeps only the last part of a name, inside the folder, so ../../x.png and /etc/passwd
    // both land there; a last part of "..", an empty name or a trailing slash maps to nothing.
    const std::vector<std::pair<std::string, std::optional<QString>>> cases = {
        { "x.png", folder + "/x.png" },
        { "../../x.png", folder + "/x.png" },
        { "/etc/passwd", folder + "/passwd" },
        { "..", std::nullopt },
        { "a/..", std::nullopt },
        { "", std::nullopt },
        { "dir/", std::nullopt },
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(store.images().path(file), expected);
    }

    // Deleting an entry whose file name points outside removes nothing outside.
    const fs::path outside = root.path() / "keep.png";
    test::writeFile(outside, "keep");
    // remove goes through the same mapping, so ../keep.png can only name a file inside the folder.
    store.images().remove({ "X", "X", CustomBackground::Content::image("../keep.png") });
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(BackgroundStoreTest, DeleteSavesBeforeRemovingTheFile)
{
    const fs::path source = writePNG("sky.png");
    const auto imported = noted(store.importImage(QString::fromStdString(source.string())));
    ASSERT_TRUE(imported) << errors.join("; ").toStdString();
    const fs::path file = root.path() / "Backgrounds" / *imported->content.imageFile();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(store.loadFromDisk().backgrounds, std::vector<CustomBackground> { *imported });

    // A save that fails keeps both the entry and its file.
    const std::string saved = test::readFile(libraryFile());
    fs::remove(libraryFile());
    fs::create_directories(libraryFile());
    // The save runs first; when it fails the file is kept, so the entry still in the library still
    // has its image.
    noted(store.deleteBackground(imported->id));
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Couldn't save backgrounds: ")) << errors[0].toStdString();
    fs::remove_all(libraryFile());
    test::writeFile(libraryFile(), saved);

    // With the library back, the delete saves and only then removes the file.
    noted(store.deleteBackground(imported->id));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(store.loadFromDisk(), BackgroundLibrary {});
}

TEST_F(BackgroundStoreTest, AnImportWhoseSaveFailsLeavesNoCopyBehind)
{
    fs::create_directories(libraryFile()); // every save fails
    const fs::path source = writePNG("sky.png");
    EXPECT_FALSE(noted(store.importImage(QString::fromStdString(source.string()))));
    // Only the directory standing in for the library and the lock remain: the copied image went
    // away when the save failed.
    EXPECT_EQ(folderEntries(), (std::vector<std::string> { "library.json", "library.json.lock" }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Couldn't save backgrounds: "));
}

TEST_F(BackgroundStoreTest, ConcurrentEditsLoseNoUpdate)
{
    // Two stores over one folder stand for two processes; flock() also parts threads.
    BackgroundStore other(folderPath());
    // Ids a0–a39 and b0–b39 never clash, so finding 80 entries shows that no read-modify-write
    // lost the other store's additions.
    constexpr int kEach = 40;
    const auto addMany = [](BackgroundStore& target, const std::string& prefix) {
        for (int i = 0; i < kEach; ++i)
            target.edit([&](BackgroundLibrary& library) { library.add(gradient(prefix + std::to_string(i), "x")); });
    };
    std::thread first([&] { addMany(store, "a"); });
    std::thread second([&] { addMany(other, "b"); });
    first.join();
    second.join();
    EXPECT_EQ(store.loadFromDisk().backgrounds.size(), 2u * kEach);
}

TEST_F(BackgroundStoreTest, BackdropsResolveAgainstTheLibrary)
{
    const CustomBackground alpha = gradient("A", "Alpha");
    store.save(BackgroundLibrary { { alpha } });
    // A custom backdrop takes its fill from the library entry with that id.
    EXPECT_EQ(store.fill(Presentation::Backdrop::custom("A")), BackgroundFill::gradient(*alpha.content.gradientFill()));
    noted(store.deleteBackground("A"));
    // Once the entry is gone, the backdrop falls back to the first built-in gradient.
    EXPECT_EQ(store.fill(Presentation::Backdrop::custom("A")),
        BackgroundFill::gradient(BuiltInGradients::all().front().fill));
}

TEST_F(BackgroundStoreTest, SavingWithoutASessionBusNeitherFailsNorWaits)
{
    // NoSessionBus is in force for this fixture: the save below must simply work.
    store.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    EXPECT_EQ(store.loadFromDisk().backgrounds.size(), 1u);
}

// Asking starts the desktop's settings tools: reading what is known never does, on any thread.
TEST_F(BackgroundStoreTest, TheDesktopPictureIsReadWithoutAskingAndAskedOnlyWhenRefreshed)
{
    int asked = 0;
    std::optional<QString> answer = QStringLiteral("/pictures/sea.jpg");
    // Counts every real ask, so the test can show that reads never cause one.
    store.desktop().ask = [&] {
        ++asked;
        return answer;
    };
    // Reads from a fresh thread, which must get the cached answer without asking.
    const auto fromWorker = [&] {
        std::optional<QString> seen;
        std::thread([&] { seen = store.desktop().wallpaperURL(); }).join();
        return seen;
    };

    EXPECT_EQ(fromWorker(), std::nullopt) << "nothing is known before a refresh";
    EXPECT_EQ(store.desktop().wallpaperURL(), std::nullopt) << "nor does the main thread wait for the desktop";
    EXPECT_EQ(asked, 0);
    // refresh asks once and keeps the answer, which reads on any thread then return.
    EXPECT_EQ(store.desktop().refresh(), answer);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store.desktop().wallpaperURL(), answer);
    EXPECT_EQ(fromWorker(), answer);
    EXPECT_EQ(asked, 1) << "a known picture is not asked for again";

    answer = QStringLiteral("/pictures/hill.png");
    // Every refresh asks again, even with an answer known: three refreshes make three asks.
    EXPECT_EQ(store.desktop().refresh(), answer);
    EXPECT_EQ(fromWorker(), answer);
    answer.reset();
    EXPECT_EQ(store.desktop().refresh(), std::nullopt);
    EXPECT_EQ(store.desktop().wallpaperURL(), std::nullopt) << "an absent answer clears the picture";
    EXPECT_EQ(asked, 3) << "and the desktop isn't asked again on every draw";
}

class BackgroundStoreNotice : public ::testing::Test {
protected:
    // Each test here builds its own stores, so the fixture holds only the private bus and a
    // folder.
    test::PrivateSessionBus bus;
    test::TempDir root;
};

TEST_F(BackgroundStoreTest, AnAskAheadIsNotDoubledAndItsNewAnswerIsTold)
{
    struct Desk {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        int asked = 0;
        std::optional<QString> answer = QStringLiteral("/pictures/sea.jpg");
    };
    // Held by a shared pointer because the ask lambda, stored in the store and run on pool
    // threads, keeps its own copy.
    const auto desk = std::make_shared<Desk>();
    // Each ask blocks until release is called, so a second refreshAhead arrives while the first
    // ask is still running.
    store.desktop().ask = [desk] {
        std::unique_lock<std::mutex> hold(desk->mutex);
        ++desk->asked;
        // Bounded only so that a caller that waits for it can't hang the test run for good.
        desk->released.wait_for(hold, std::chrono::minutes(5), [&] { return desk->open; });
        return desk->answer;
    };
    const auto release = [&] {
        const std::lock_guard<std::mutex> hold(desk->mutex);
        desk->open = true;
        desk->released.notify_all();
    };
    const auto asked = [&] {
        const std::lock_guard<std::mutex> hold(desk->mutex);
        return desk->asked;
    };
    QSignalSpy told(&store, &BackgroundStore::backgroundsChanged);
    QThreadPool pool;
    // The caller goes on while the desktop is asked; a second ask meanwhile is not started.
    store.desktop().refreshAhead(pool);
    // Waits until the pool thread is inside ask before trying the second refreshAhead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() == 1; }, test::kPatience));
    store.desktop().refreshAhead(pool);
    EXPECT_EQ(store.desktop().wallpaperURL(), std::nullopt) << "what is known meanwhile: nothing yet";
    release();
    // release lets the one pending ask return, and waitForDone makes sure no second ask is still
    // queued behind it.
    pool.waitForDone();
    EXPECT_EQ(asked(), 1);
    // The new answer is announced exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() == 1; }, test::kPatience));
    EXPECT_EQ(store.desktop().wallpaperURL(), QStringLiteral("/pictures/sea.jpg"));

    // The same answer is not told again; no picture where there was one is.
    store.desktop().refreshAhead(pool);
    pool.waitForDone();
    {
        const std::lock_guard<std::mutex> hold(desk->mutex);
        desk->answer.reset();
    }
    // The previous refresh repeated the same answer: second ask, no notice. Now there is no
    // answer: third ask, and clearing the picture is announced, making two notices in all.
    store.desktop().refreshAhead(pool);
    pool.waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() == 2; }, test::kPatience));
    EXPECT_EQ(asked(), 3);
    EXPECT_EQ(store.desktop().wallpaperURL(), std::nullopt);
}

TEST_F(BackgroundStoreNotice, OtherProcessesAreHeardAndOwnNoticesIgnored)
{
    ASSERT_TRUE(bus.started());
    const QString folder = QString::fromStdString((root.path() / "Backgrounds").string());
    BackgroundStore watcher(folder);
    // Subscribes the watcher to the bus signal that stores send after saving.
    watcher.watchOtherProcesses();
    QSignalSpy changes(&watcher, &BackgroundStore::backgroundsChanged);

    // Another writer changes the file and announces it with its own process id.
    BackgroundStore writer(folder);
    writer.save(BackgroundLibrary { { gradient("A", "Alpha") } });
    QCoreApplication::processEvents(); // writer's own local notice, not the watcher's
    EXPECT_EQ(changes.count(), 0) << "a notice carrying this process's id is ignored";

    QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), QStringLiteral("test-sender"));
    ASSERT_TRUE(sender.isConnected());
    // A signal from a separate bus connection, on the path, interface and member the watcher
    // listens to.
    QDBusMessage notice = QDBusMessage::createSignal(
        QStringLiteral("/zod/uruva/zorv"), QStringLiteral("zod.uruva.zorv"), QStringLiteral("backgroundsChanged"));
    notice << QStringLiteral("1");
    ASSERT_TRUE(sender.send(notice));
    ASSERT_TRUE(changes.wait(test::kPatience));
    EXPECT_EQ(changes.count(), 1);
    // On a notice it heard, the watcher reloads library.json from disk.
    EXPECT_EQ(watcher.library().backgrounds.size(), 1u) << "the watcher re-read the file";
    QDBusConnection::disconnectFromBus(QStringLiteral("test-sender"));
}

TEST_F(BackgroundStoreNotice, AFloodOfNoticesCostsOneReload)
{
    ASSERT_TRUE(bus.started());
    const QString folder = QString::fromStdString((root.path() / "Backgrounds").string());
    BackgroundStore watcher(folder);
    watcher.watchOtherProcesses();
    QSignalSpy changes(&watcher, &BackgroundStore::backgroundsChanged);
    // A temporary store writes the file; its own notice is drained and the spy cleared, so that
    // only the flood is counted.
    BackgroundStore(folder).save(BackgroundLibrary { { gradient("A", "Alpha") } });
    QCoreApplication::processEvents();
    changes.clear();

    QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), QStringLiteral("test-flood"));
    ASSERT_TRUE(sender.isConnected());
    QDBusMessage notice = QDBusMessage::createSignal(
        QStringLiteral("/zod/uruva/zorv"), QStringLiteral("zod.uruva.zorv"), QStringLiteral("backgroundsChanged"));
    notice << QStringLiteral("1");
    // Two thousand notices in one burst.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(sender.send(notice));
    // A round trip through the bus: every notice before it has been delivered to the watcher.
    sender.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    ASSERT_TRUE(changes.wait(test::kPatience));
    // Gives any reload still pending from the flood a second to happen, so surplus reloads would
    // show in the count.
    QTest::qWait(1000);
    // One reload per short delay while they keep coming, never one per notice.
    EXPECT_LT(changes.count(), 100);
    // However many reloads ran, they end on the one saved entry.
    EXPECT_EQ(watcher.library().backgrounds.size(), 1u);
    QDBusConnection::disconnectFromBus(QStringLiteral("test-flood"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
