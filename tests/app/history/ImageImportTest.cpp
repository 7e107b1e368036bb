/*
 * Drives ImageImport through the services and recorded editors of test::HistoryFixture, and checks
 * what reaches the history and the editor. Files are written into the fixture's folder and opened
 * with ImageImport::open, which returns before reading. The tests then wait with waitForOpens for
 * the background read, and with HistoryStore::waitForPendingWrites before reading entries back.
 * Toast::show(kNoToast) is shown first as a marker, so a later lastToast() equal to it means
 * nothing else was said. Cases cover each format, refused files, cancellation, history trimming,
 * text recognition and the scale taken from a file's resolution.
 */
#include "ZorvApp/history/ImageImport.h"

#include "ZorvApp/history/FileOpening.h"
#include "support/HeicSamples.h"
#include "support/app/HistoryFixture.h"
#include "support/app/ToastWatch.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QScreen>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Adds file helpers to HistoryFixture; folder, services, editors, dialogs and the toast helpers
// used below come from that fixture.
class ImageImportTest : public test::HistoryFixture {
protected:
    // Builds a path inside the fixture's folder; files the test never writes, such as missing.png,
    // still get a path.
    QString path(const std::string& name) const { return QString::fromStdString((folder / name).string()); }

    void write(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        // ASSERT_TRUE here returns only from this void helper, so a failed open records a fatal
        // failure but the calling test carries on.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // A solid fill, so every format, lossy JPEG included, decodes to the same size; the default
    // 30×20 matches the Row default size below.
    static QImage picture(QSize size = { 30, 20 })
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        return image;
    }

    // Gives an empty array when Qt has no writer for the format or the write fails; the first test
    // turns that into a named failure instead of writing an empty file.
    static QByteArray encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        return writer.write(image) ? bytes : QByteArray();
    }
};

// A PNG whose header claims the given size; its pixels are never there.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The IHDR chunk is its 4-byte type followed by 13 data bytes; width and height fill bytes 0–7
    // big-endian, and the zero bytes left after depth and colour type leave compression, filter
    // and interlace at 0.
    QByteArray ihdr("IHDR");
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8; // bit depth
    fields[9] = 6; // RGBA
    ihdr.append(fields, 13);
    // The 8-byte PNG signature, then the chunk length 13 and the chunk itself; no image data
    // follows, so only the header's claim can be judged.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char length[4];
    qToBigEndian<quint32>(13, length);
    png.append(length, 4).append(ihdr);
    char crc[4];
    // The chunk CRC covers type and data, 4 + 13 = 17 bytes, all of ihdr; with a wrong CRC the
    // file would fail for a reason other than its claimed size.
    qToBigEndian<quint32>(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), 17)), crc);
    return png.append(crc, 4);
}

TEST_F(ImageImportTest, EveryImageTypeBecomesAHistoryEntryOpenedInTheEditor)
{
    // One file to import per row: a trace name, the file name written in the folder, its bytes,
    // and the pixel size the editor should receive.
    struct Row {
        const char* name;
        const char* file;
        QByteArray bytes;
        QSize size { 30, 20 };
    };
    const QImage image = picture();
    const std::vector<Row> rows {
        { "png", "shot.png", encoded(image, "png") },
        { "jpeg", "photo.jpg", encoded(image, "jpeg") },
        { "tiff", "scan.tiff", encoded(image, "tiff") },
        { "bmp", "old.bmp", encoded(image, "bmp") },
        { "gif", "anim.gif",
            QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                43),
            { 1, 1 } },
        { "heic_through_libheif", "phone.heic", test::heicOf(image) },
        { "svg_drawn_at_its_size", "icon.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20" fill="#2878c8"/></svg>)" },
        { "extension_lies", "really-a-png.jpg", encoded(image, "png") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty bytes value means encoded() had no writer for that format; the row is reported
        // and skipped, since writing an empty file would only test the empty-file refusal.
        if (row.bytes.isEmpty()) {
            ADD_FAILURE() << "no writer for " << row.name;
            continue;
        }
        // Each row starts from no editors and the kNoToast marker, and counts entries first, so
        // the checks below see only this row's import.
        editors.clear();
        Toast::show(kNoToast);
        const std::size_t before = HistoryStore::entries().size();
        write(path(row.file), row.bytes);
        ImageImport::open(path(row.file), services);
        // waitForOpens lets the background read finish and the editor open; waitForPendingWrites
        // then makes the new entry visible to entries().
        waitForOpens();
        HistoryStore::waitForPendingWrites();
        // The streamed toast text shows why an import failed when no editor opened.
        ASSERT_EQ(editors.size(), 1u) << lastToast().toStdString();
        const Capture& opened = editors.front().capture;
        EXPECT_EQ(opened.image.size(), row.size);
        // An import opens with a default EditorState and not in presenting mode.
        EXPECT_EQ(editors.front().state, EditorState {});
        EXPECT_FALSE(editors.front().presenting);
        const std::vector<HistoryEntry> entries = HistoryStore::entries();
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(opened.historyID, std::optional<std::string>(entries.front().id)) << "newest first, and the editor's";
        // Only the width is compared with the stored metadata: 1 for the GIF row, 30 for the
        // others.
        EXPECT_EQ(entries.front().meta.pixelWidth, row.size.width());
        // No toast since the marker; on a slow machine the marker itself may have timed out.
        EXPECT_TRUE(lastToast() == kNoToast || lastToast().isEmpty()) << lastToast().toStdString();
    }
}

// Each file in the first list fails in its own way, yet all share the bare toast: text, a PNG cut
// in half, zero bytes, a FIFO, a directory, a path never written, and two header-only PNGs. Only
// the oversized HEIC carries a reason.
TEST_F(ImageImportTest, BadFilesEndInTheirToastAndStoreNothing)
{
    write(path("notes.png"), "just some words, not a picture");
    QByteArray truncated = encoded(picture({ 300, 200 }), "png");
    // Halving the encoded 300×200 PNG keeps its signature and header but drops the rest of the
    // image data.
    truncated.truncate(truncated.size() / 2);
    write(path("cut.png"), truncated);
    write(path("empty.png"), {});
    write(path("huge.png"), pngClaiming(40000, 40000));
    write(path("wide.png"), pngClaiming(200000, 1));
    // test::withStoredSize gives a real HEIC stored dimensions of 50000×50000, so its refusal
    // comes from the size rather than from bad bytes.
    write(path("huge.heic"), test::withStoredSize(test::heicOf(picture()), 50000, 50000));
    // A FIFO named like a PNG: a plain read would wait for a writer, and the test expects the bare
    // toast instead of a hang.
    ASSERT_EQ(::mkfifo(path("pipe.png").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.png")));

    // Header-only PNGs declaring 40000² or 200000×1 give Qt no size to check: refused unread all
    // the same.
    for (const char* name :
        { "notes.png", "cut.png", "empty.png", "pipe.png", "folder.png", "missing.png", "huge.png", "wide.png" }) {
        SCOPED_TRACE(name);
        Toast::show(kNoToast);
        ImageImport::open(path(name), services);
        waitForOpens();
        // Both the exact text and the error kind are checked, so a notice with the same words
        // fails.
        EXPECT_EQ(lastToast(), QString("Couldn't open ") + name);
        EXPECT_TRUE(lastToastIsError());
    }
    // A one-item loop in the same shape as the list above, for files refused with their reason.
    for (const char* name : { "huge.heic" }) {
        SCOPED_TRACE(name);
        Toast::show(kNoToast);
        ImageImport::open(path(name), services);
        waitForOpens();
        EXPECT_EQ(lastToast(), QString("Couldn't open ") + name + ": it is too large");
        EXPECT_TRUE(lastToastIsError());
    }
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(HistoryStore::entries().empty());
}

// Shows that ImageImport::open does not block: the worker is counted by FileOpening::running and
// the editor window is readied before the image arrives.
TEST_F(ImageImportTest, FilesAreReadInTheBackgroundAndCanBeCancelled)
{
    ASSERT_TRUE(picture({ 40, 30 }).save(path("first.png")));
    int readied = 0;
    // Counts calls, so the test can see the editor being readied synchronously, before
    // waitForOpens.
    services.prepareEditor = [&] { ++readied; };
    ImageImport::open(path("first.png"), services);
    // Nothing waited for the file: it is taken in once the worker has read it, and the editor's
    // window is readied meanwhile.
    EXPECT_EQ(FileOpening::running(), 1);
    EXPECT_TRUE(editors.empty());
    EXPECT_EQ(readied, 1);
    waitForOpens();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors.front().capture.image.size(), QSize(40, 30));

    // A cancelled open adds nothing and says nothing (watched, as a slow machine may let any
    // toast time out before the look).
    editors.clear();
    // ToastWatch records every toast shown while it lives, so one that appears and times out
    // before the check is still caught.
    const test::ToastWatch toasts;
    ImageImport::open(path("first.png"), services);
    // Cancelling straight after open, before waitForOpens, stops the open that is still in
    // progress.
    FileOpening::cancelAll();
    waitForOpens();
    EXPECT_TRUE(editors.empty());
    // The one entry comes from the first open of first.png in this test; the cancelled open adds
    // none.
    EXPECT_EQ(HistoryStore::entries().size(), 1u);
    // GoogleTest builds the streamed message only when the expectation fails, that is when shown
    // is not empty, so front() has an element there.
    EXPECT_TRUE(toasts.shown.empty()) << toasts.shown.front().message.toStdString();
}

// Each SVG pulls in another file through an image element, one a FIFO in the folder and one an
// absolute file URL; both are refused with the reason instead of the reference being followed.
TEST_F(ImageImportTest, HostileImagesAreRefusedWithTheirReason)
{
    ASSERT_EQ(::mkfifo(path("pipe.png").toLocal8Bit().constData(), 0600), 0);
    write(path("reads-a-pipe.svg"),
        QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                   R"(width="10" height="10"><image xlink:href=")")
            + path("pipe.png").toUtf8() + R"(" width="10" height="10"/></svg>)");
    write(path("reads-passwd.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" )"
        R"(height="10"><image xlink:href="file:///etc/passwd" width="10" height="10"/></svg>)");
    for (const char* name : { "reads-a-pipe.svg", "reads-passwd.svg" }) {
        SCOPED_TRACE(name);
        ImageImport::open(path(name), services);
        waitForOpens();
        EXPECT_EQ(lastToast(), QString("Couldn't open ") + name + ": it refers to other files");
    }
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(HistoryStore::entries().empty());
}

// With a history limit of 5 and 4 existing captures, the 4 imports bring the count to 8, so the 3
// oldest go and the toast reports 3.
TEST_F(ImageImportTest, OpeningFilesThatPushCapturesOutSaysSo)
{
    Settings::setInt(SettingsKey::historyLimit, 5);
    for (int i = 0; i < 4; ++i)
        addCapture();
    const std::vector<HistoryEntry> before = HistoryStore::entries();
    for (int i = 0; i < 4; ++i) {
        const QString file = path("opened-" + std::to_string(i) + ".png");
        ASSERT_TRUE(picture().save(file));
        ImageImport::open(file, services);
    }
    waitForOpens();
    EXPECT_EQ(editors.size(), 4u);
    EXPECT_EQ(HistoryStore::entries().size(), 5u);
    EXPECT_EQ(lastToast(), "Removed 3 older captures to keep the last 5");
    // Not a success: nothing the user asked for was done by it.
    EXPECT_EQ(Toast::panel()->kind(), ToastKind::notice);
    // entries() lists newest first, so before.front() was the newest of the four old captures;
    // after trimming it is the oldest that remains, at back().
    EXPECT_EQ(HistoryStore::entries().back().id, before.front().id) << "the newest of the old ones stays";
}

TEST_F(ImageImportTest, AnImageWithoutPixelsSaysSo)
{
    // The QImage overload returns the new entry's id or nullopt; a default QImage has no pixels
    // and gives nullopt with an error toast.
    EXPECT_EQ(ImageImport::open(QImage(), services), std::nullopt);
    EXPECT_EQ(lastToast(), "Couldn't read that image");
    EXPECT_TRUE(lastToastIsError());
    EXPECT_TRUE(editors.empty());
}

TEST_F(ImageImportTest, AnImportedImageHasItsTextReadForTheSearch)
{
    // The stub keeps each text source and completion instead of running recognition, so the test
    // decides when recognition finishes and with what text.
    std::vector<std::function<void(HistoryStore::RecognizedText)>> pending;
    std::vector<HistoryStore::TextSource> sources;
    services.recognizeText = [&](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>>,
                                 std::function<void(HistoryStore::RecognizedText)> done) {
        sources.push_back(std::move(source));
        pending.push_back(std::move(done));
    };
    // The in-memory overload stores the image and returns its id right away, and asks for
    // recognition once.
    const std::optional<std::string> id = ImageImport::open(picture({ 48, 24 }), services);
    ASSERT_TRUE(id);
    ASSERT_EQ(sources.size(), 1u);
    const std::atomic<bool> notCancelled = false;
    // Calling the source with a not-cancelled flag returns the image it would read; its 48×24 size
    // shows it is the stored capture.
    EXPECT_EQ(sources.front()(notCancelled).size(), QSize(48, 24)) << "the reading reads the stored image";
    // The result is delivered by hand; waiting for pending writes then lets the stored metadata be
    // checked.
    pending.front()(std::string("Quarterly report"));
    HistoryStore::waitForPendingWrites();
    const std::vector<HistoryEntry> entries = HistoryStore::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().meta.recognizedText, std::optional<std::string>("Quarterly report"));
}

// The capture scale is the file's dots per inch over 72, rounded: 2.5 goes up to 3, 1.4 down to 1,
// and a ratio of 4 falls back to the primary screen's device pixel ratio.
TEST_F(ImageImportTest, ScaleComesFromTheResolution)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the expected fallback is taken as 2.
    const double screenScale = screen ? screen->devicePixelRatio() : 2;
    struct Row {
        const char* name;
        std::optional<double> dotsPerInch;
        double expected;
    };
    const Row rows[] = {
        { "144_dpi", 144, 2 },
        { "72_dpi", 72, 1 },
        { "ratio_2_5_rounds_up", 180, 3 },
        { "ratio_1_4_rounds_down", 100.8, 1 },
        { "ratio_4_falls_back_to_the_screen", 288, screenScale },
        { "no_resolution_counts_as_72", std::nullopt, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = picture();
        if (row.dotsPerInch) {
            // PNG keeps resolution per metre, so dots per inch are divided by 0.0254 and rounded:
            // 144 dpi becomes 5669, which reads back as about 143.99 dpi and still rounds to a
            // scale of 2.
            const int perMetre = qRound(*row.dotsPerInch / 0.0254);
            image.setDotsPerMeterX(perMetre);
            image.setDotsPerMeterY(perMetre);
        }
        // Through a file, as the user's pictures come.
        const QString file = path(std::string(row.name) + ".png");
        ASSERT_TRUE(image.save(file));
        editors.clear();
        ImageImport::open(file, services);
        waitForOpens();
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_DOUBLE_EQ(editors.front().capture.scale, row.expected);
    }
}

TEST_F(ImageImportTest, ClipboardImagesAndChosenFilesGoTheSameWay)
{
    // The in-memory overload opens the editor before returning, so no waitForOpens is needed
    // before checking it.
    const std::optional<std::string> id = ImageImport::open(picture(), services);
    ASSERT_TRUE(id);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors.front().capture.historyID, id);

    ASSERT_TRUE(picture({ 12, 9 }).save(path("chosen.png")));
    // Two answers queued for two panels: the first call takes the first, the second call takes
    // chosen.png.
    dialogs.openAnswers = { QString(), path("chosen.png") };
    ImageImport::openFile(services); // cancelled
    waitForOpens();
    EXPECT_EQ(editors.size(), 1u);
    ImageImport::openFile(services);
    waitForOpens();
    // Both calls showed the panel, including the cancelled one.
    EXPECT_EQ(dialogs.opens.size(), 2u);
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors.back().capture.image.size(), QSize(12, 9));
    HistoryStore::waitForPendingWrites();
    EXPECT_EQ(HistoryStore::entries().size(), 2u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
