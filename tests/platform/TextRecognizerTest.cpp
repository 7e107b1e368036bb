/*
 * Tests the text recogniser and recognizeText against images drawn with Qt. A suite fixture makes
 * one tesseract recogniser, shared by every TEST_F test and deleted once the suite ends. Those
 * tests cover grounds and text sizes, scaling, layout into rows, paragraphs and columns, whole
 * screens read in bands, blank images, code payloads appended after the text, reuse across image
 * sizes and concurrent readers. Separate tests make their own recognisers to check cancellation
 * and dropping one while its engines start. Stub recognisers and code readers check the order
 * recognizeText keeps: codes are sought while the text is read, a found code is painted over and
 * the image read again, a failing code search leaves the text standing, and a text that couldn't
 * be read stays a failure.
 */
#include "platform/engines/TextRecognizer.h"
#include "core/util/ThreadPool.h"
#include "platform/text/InlineOpenMp.h"
#include "support/CodeSamples.h"
#include "support/TestEnvironment.h"
#include "support/TextScreens.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <new>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::toRgba;

// Opaque RGB32; tests convert it with toRgba before reading.
QImage canvas(int width, int height, QColor ground = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    return image;
}

// QPainter::drawText with a point places the text's baseline at it, not its top.
void drawText(QImage& image, const QString& text, QPoint at, int pixelSize, QColor ink = Qt::black)
{
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(at, text);
}

class TextRecognizerTest : public ::testing::Test {
protected:
    // Made once for the whole suite and kept in a raw static pointer, which TearDownTestSuite
    // deletes.
    static void SetUpTestSuite()
    {
        tesseract_ = makeTextRecognizer().release();
        ASSERT_EQ(tesseract_->backendName(), "tesseract") << test::whyNotRead(*tesseract_);
    }
    static void TearDownTestSuite()
    {
        delete tesseract_;
        tesseract_ = nullptr;
    }

    // Makes a fresh code reader for each call. A failure is recorded with ADD_FAILURE and gives an
    // empty string, so the caller's comparison goes on and reports too.
    std::string recognize(const QImage& image)
    {
        const auto codes = makeBarcodeReader();
        const auto read = recognizeText(*tesseract_, *codes, toRgba(image));
        if (!read) {
            ADD_FAILURE() << read.error().reason;
            return {};
        }
        return *read;
    }

    static TextRecognizer* tesseract_;
};

TextRecognizer* TextRecognizerTest::tesseract_ = nullptr;

TEST_F(TextRecognizerTest, ReadsTextOfCommonScreenSizesOnEitherGround)
{
    struct Row {
        const char* name;
        QColor ground;
        QColor ink;
        int pixelSize;
        bool inverted;
    };
    const Row rows[] = {
        { "black_on_white_14px", Qt::white, Qt::black, 14, false },
        { "small_11px", Qt::white, Qt::black, 11, false },
        { "tiny_9px", Qt::white, Qt::black, 9, false },
        { "large_28px", Qt::white, Qt::black, 28, false },
        { "white_on_dark_grey", QColor(40, 40, 46), QColor(235, 235, 235), 14, true },
        { "low_contrast_grey_on_grey", QColor(200, 200, 200), QColor(120, 120, 120), 14, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = canvas(600, 100, row.ground);
        // The baseline at 50 + pixelSize / 3, for example 54 at 14 px, puts the text around the
        // middle of the 100-pixel height, which midY checks.
        drawText(image, "Invoice total 42.50", QPoint(20, 50 + row.pixelSize / 3), row.pixelSize, row.ink);
        const auto reading = tesseract_->readText(toRgba(image));
        ASSERT_TRUE(reading) << reading.error().reason;
        EXPECT_EQ(TextAssembly::join(reading->lines), "Invoice total 42.50");
        // Only the light-on-dark row is to be read inverted.
        EXPECT_EQ(reading->plan.invert, row.inverted);
        // Lines come in the form text assembly reads: normalised, y upwards.
        ASSERT_EQ(reading->lines.size(), 1u);
        const RecognizedLine& line = reading->lines.front();
        // Positions are fractions of the image: 20 px of 600 is about 0.033.
        EXPECT_NEAR(line.x, 20.0 / 600, 0.02);
        EXPECT_NEAR(line.midY, 0.5, 0.1);
        EXPECT_GT(line.height, 0.05);
        EXPECT_LT(line.height, 0.5);
    }
}

// Tesseract's regions run straight through on the reading thread only while its library binds
// libgomp's entry points to the program's (InlineOpenMp.exports): a library linked to bind them to
// itself, or a program that stops exporting them, would fall back to libgomp's teams unnoticed.
TEST_F(TextRecognizerTest, TheEngineLibraryRunsItsOpenMpRegionsThroughTheProgram)
{
    // RTLD_DEFAULT finds the first global definition of the symbol. It must be this program's own
    // GOMP_parallel, or the library could not bind to it.
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "GOMP_parallel"), reinterpret_cast<void*>(&GOMP_parallel))
        << "the test program doesn't export its OpenMP entry points";
    // Runs on a new thread, because the test is about the reading thread. prepareThisThread comes
    // before the counter is sampled.
    std::thread([] {
        // Built with the argument 1, which the later tests pass as their thread count.
        const auto recognizer = makeTextRecognizer(1);
        ASSERT_EQ(recognizer->backendName(), "tesseract");
        QImage image = canvas(600, 100);
        drawText(image, "Invoice total 42.50", QPoint(20, 55), 16);
        recognizer->prepareThisThread();
        const unsigned long long before = openMpRegionsRunInlineSoFar();
        const auto reading = recognizer->readText(toRgba(image));
        ASSERT_TRUE(reading) << reading.error().reason;
        EXPECT_GT(openMpRegionsRunInlineSoFar(), before);
    }).join();
}

TEST_F(TextRecognizerTest, SmallTextIsScaledUpAndTheChoiceReported)
{
    QImage image = canvas(600, 100);
    drawText(image, "Invoice total 42.50", QPoint(20, 55), 10);
    const auto reading = tesseract_->readText(toRgba(image));
    ASSERT_TRUE(reading);
    // 10-pixel text must be scaled up, while 40-pixel text below is read at scale 1.
    EXPECT_GT(reading->plan.scale, 1);
    EXPECT_GT(reading->plan.lineHeight, 0);
    EXPECT_EQ(reading->languages.substr(0, 3), "eng");

    QImage large = canvas(900, 120);
    drawText(large, "Invoice total 42.50", QPoint(20, 80), 40);
    const auto big = tesseract_->readText(toRgba(large));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->plan.scale, 1);
}

TEST_F(TextRecognizerTest, ParagraphsAndRowsReadTopDown)
{
    QImage image = canvas(700, 320);
    drawText(image, "Shipping address", QPoint(20, 40), 16);
    drawText(image, "12 Harbour Road", QPoint(20, 64), 16);
    drawText(image, "Amount due", QPoint(20, 200), 16);
    drawText(image, "42.50", QPoint(400, 200), 16);
    // Rows 24 px apart stay consecutive lines. The wide gap down to y = 200 makes a blank line,
    // and "42.50" on the same baseline as "Amount due" joins it with a space.
    EXPECT_EQ(recognize(image), "Shipping address\n12 Harbour Road\n\nAmount due 42.50");
}

TEST_F(TextRecognizerTest, AWholeScreenReadInBandsLosesAndRepeatsNoLine)
{
    QImage image = canvas(1920, 1080);
    std::string expected;
    const char* const words[] = { "alpha", "harbour", "invoice", "receipt", "window", "summary" };
    // 36 lines, 29 px apart from y = 30, so the last baseline is 1045, within the 1080 rows.
    for (int i = 0; i < 36; ++i) {
        const std::string line = "Line " + std::to_string(10 + i) + " " + words[i % 6] + " " + words[(i * 5 + 1) % 6];
        drawText(image, QString::fromStdString(line), QPoint(40, 30 + i * 29), 16);
        expected += (i ? "\n" : "") + line;
    }
    // Expects more than one band wherever there is more than one hardware thread, otherwise at
    // least one.
    EXPECT_GT(tesseract_->maxBands(), ThreadPool::hardwareThreads() > 1 ? 1 : 0);
    const auto reading = tesseract_->readText(toRgba(image));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->plan.scale, 1);
    EXPECT_EQ(TextAssembly::join(reading->lines), expected);
}

TEST_F(TextRecognizerTest, AWholeScreenOfTwoColumnsKeepsTheirLinesApartAndInOrder)
{
    // Lines of the two columns stand at the same heights: read together, the engine would run a
    // left line and its right neighbour into one.
    QImage image = canvas(1920, 1080);
    const char* const words[] = { "alpha", "harbour", "invoice", "receipt", "window", "summary" };
    std::vector<std::string> left, right;
    std::string expected;
    // 34 rows of two columns at x = 40 and x = 1000 on shared baselines. The last baseline is
    // 1030.
    for (int i = 0; i < 34; ++i) {
        left.push_back("Left " + std::to_string(10 + i) + " " + words[i % 6] + " " + words[(i * 5 + 1) % 6]);
        right.push_back("Right " + std::to_string(60 + i) + " " + words[(i + 3) % 6] + " " + words[(i * 7 + 2) % 6]);
        drawText(image, QString::fromStdString(left.back()), QPoint(40, 40 + i * 30), 16);
        drawText(image, QString::fromStdString(right.back()), QPoint(1000, 40 + i * 30), 16);
        // The joined text puts each left line and its right neighbour on one row, while the count
        // below requires 68 separate lines.
        expected += (i ? "\n" : "") + left.back() + " " + right.back();
    }
    const auto reading = tesseract_->readText(toRgba(image));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->lines.size(), left.size() + right.size()) << "each column's lines on their own";
    EXPECT_EQ(TextAssembly::join(reading->lines), expected);
}

// The fewest edits that turn `line` into some stretch of `text` (spaces aside in both).
int editsToFind(QString line, QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    line.remove(space);
    text.remove(space);
    // Sellers: an edit distance whose match may start and end anywhere in the text.
    std::vector<int> previous(static_cast<std::size_t>(text.size()) + 1, 0), current(previous.size());
    for (qsizetype i = 1; i <= line.size(); ++i) {
        // Matching i characters of line against no text costs i deletions.
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= text.size(); ++j)
            current[static_cast<std::size_t>(j)]
                = std::min({ previous[static_cast<std::size_t>(j - 1)] + (line[i - 1] == text[j - 1] ? 0 : 1),
                    previous[static_cast<std::size_t>(j)] + 1, current[static_cast<std::size_t>(j - 1)] + 1 });
        std::swap(previous, current);
    }
    // Taking the least value of the final row lets the match end anywhere. For example, "Is"
    // against "xlsy" gives 1, one substitution for "ls".
    return *std::min_element(previous.begin(), previous.end());
}

TEST_F(TextRecognizerTest, AWholeScreenOfWindowsLosesNoLineToTheirGroundsOrPictures)
{
    // Windows of both grounds on one screen, with a photo and faint captions among them. Read as
    // one page in one polarity, most of the terminal's lines, or of the windows', were lost.
    for (const test::TextScreen& screen : { test::terminalBesideWindows1080p(), test::windowsOnADarkDesktop1080p() }) {
        SCOPED_TRACE(screen.name);
        const QStringList lines = screen.text.split(QLatin1Char('\n'));
        const QString read = QString::fromStdString(recognize(screen.image));
        // Windows side by side share lines, so each line is sought anywhere in the text; a
        // misread character or two (a quote, "ls" as "Is") doesn't lose it.
        QStringList missing;
        for (const QString& line : lines)
            if (editsToFind(line, read) > std::max<qsizetype>(1, line.size() / 10))
                missing += line;
        EXPECT_TRUE(missing.isEmpty()) << "missing:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString() << "\nread:\n"
                                       << read.toStdString();
    }
}

TEST_F(TextRecognizerTest, BlankImagesHoldNoText)
{
    for (QColor ground : { QColor(Qt::white), QColor(Qt::black), QColor(120, 130, 140) }) {
        SCOPED_TRACE(ground.name().toStdString());
        EXPECT_EQ(recognize(canvas(400, 300, ground)), "");
    }
    // A 1 × 1 image and an empty RgbaImage also read successfully, and give no text.
    EXPECT_EQ(recognize(canvas(1, 1)), "");
    const auto reading = tesseract_->readText(RgbaImage {});
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->lines.empty());
}

TEST_F(TextRecognizerTest, CodesGiveTheirPayloadsAfterTheText)
{
    struct Row {
        const char* name;
        std::function<QImage()> image;
        std::string expected;
    };
    const Row rows[] = {
        { "qr_code_alone",
            [] {
                QImage image = canvas(300, 300);
                test::drawCodeSample(image, "qr-invoice", { 50, 50 });
                return image;
            },
            "https://zorvik.example/invoice/42" },
        { "code_128",
            [] {
                QImage image = canvas(400, 160);
                test::drawCodeSample(image, "code128-zorv", { 20, 20 });
                return image;
            },
            "ZORV-1234" },
        { "light_qr_on_a_dark_ground",
            [] {
                QImage image = canvas(300, 300);
                test::drawCodeSample(image, "qr-inverted", { 50, 50 });
                // Inverting the whole picture makes a light code on a dark ground.
                image.invertPixels();
                return image;
            },
            "inverted" },
        { "text_then_code",
            [] {
                QImage image = canvas(700, 300);
                drawText(image, "Invoice total 42.50", QPoint(20, 40), 16);
                drawText(image, "Due on receipt", QPoint(20, 64), 16);
                test::drawCodeSample(image, "qr-pay", { 450, 80 });
                return image;
            },
            "Invoice total 42.50\nDue on receipt\n\nPAY 42.50" },
        { "qr_on_a_transparent_margin",
            [] {
                // ARGB32 filled transparent, so the margin around the code has no opaque ground.
                QImage image(300, 300, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
                test::drawCodeSample(image, "qr-window-capture", { 80, 80 });
                return image;
            },
            "window capture" },
        { "two_identical_codes",
            [] {
                QImage image = canvas(600, 300);
                test::drawCodeSample(image, "qr-twice", { 40, 50 });
                test::drawCodeSample(image, "qr-twice", { 360, 50 });
                return image;
            },
            "twice\ntwice" },
    };
    // Codes are looked for on a thread that yields to the readers; the caller's own share of the
    // processor stays as it was.
    const int nice = getpriority(PRIO_PROCESS, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recognize(row.image()), row.expected);
    }
    // Compared after all rows, each of which ran a code search.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
}

TEST_F(TextRecognizerTest, ReadingsOfEverySizeInTurnReadTheirOwnText)
{
    // The recogniser keeps one reading's memory for the next: nothing of a larger image may show
    // through in a smaller one, nor of a smaller one in a larger.
    struct Row {
        QSize size;
        const char* text;
    };
    // Large, small, middle, then large again, so each step between readings both shrinks and grows
    // the image.
    const Row rows[] = { { { 900, 140 }, "Shipping address on file" }, { { 300, 60 }, "Due" },
        { { 600, 100 }, "Invoice total 42.50" }, { { 900, 140 }, "Paid in full" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        QImage image = canvas(row.size.width(), row.size.height());
        drawText(image, row.text, QPoint(20, row.size.height() / 2 + 6), 16);
        EXPECT_EQ(recognize(image), row.text);
    }
}

TEST_F(TextRecognizerTest, ThreadsReadAtOnce)
{
    QImage image = canvas(600, 100);
    drawText(image, "Invoice total 42.50", QPoint(20, 55), 14);
    const RgbaImage pixels = toRgba(image);
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(std::async(std::launch::async, [&] {
            std::string last;
            for (int round = 0; round < 2; ++round) {
                const auto reading = tesseract_->readText(pixels);
                // A failure becomes "failed: " and its reason, so a mismatch shows why.
                last = reading ? TextAssembly::join(reading->lines) : "failed: " + reading.error().reason;
            }
            return last;
        }));
    for (auto& result : results)
        EXPECT_EQ(result.get(), "Invoice total 42.50");
}

TEST(TesseractRecognizerCancel, ACancelledReadingStopsAndTheEnginesReadOnAfterwards)
{
    // A tall page of text: read to its end, it takes many seconds on any thread count.
    QImage page = canvas(2000, 6000);
    // A line every 28 px from y = 40 to below 5980, about 213 lines.
    for (int y = 40, i = 0; y < page.height() - 20; y += 28, ++i)
        drawText(page, QStringLiteral("Quarterly revenue report %1 for the customer account review").arg(i),
            QPoint(30, y), 18);
    const RgbaImage pixels = toRgba(page);
    QImage small = canvas(600, 100);
    drawText(small, "Invoice total 42.50", QPoint(20, 55), 14);
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        const auto recognizer = makeTextRecognizer(threads);
        ASSERT_EQ(recognizer->backendName(), "tesseract") << test::whyNotRead(*recognizer);

        // A flag already raised: readText must fail without reading.
        const std::atomic<bool> before = true;
        EXPECT_FALSE(recognizer->readText(pixels, &before)) << "raised before it starts: nothing is read";

        std::atomic<bool> cancel = false;
        auto reading = std::async(std::launch::async, [&] { return recognizer->readText(pixels, &cancel); });
        // Raised while the engines read (or, on a fast machine, while the page is prepared).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
        const auto stopped = reading.get();
        ASSERT_FALSE(stopped) << "read " << stopped->lines.size() << " lines to the end";
        EXPECT_EQ(stopped.error().reason, "the reading was cancelled");

        // The same recogniser must read normally after a cancelled reading.
        const auto after = recognizer->readText(toRgba(small));
        ASSERT_TRUE(after) << after.error().reason;
        EXPECT_EQ(TextAssembly::join(after->lines), "Invoice total 42.50");
    }
}

TEST(TesseractRecognizerStart, ReadsAsSoonAsItIsMadeAndGoesCleanlyWhileItsEnginesStart)
{
    QImage image = canvas(600, 100);
    drawText(image, "Invoice total 42.50", QPoint(20, 55), 14);
    {
        // Dropped while its workers are still starting their engines.
        const auto dropped = makeTextRecognizer(4);
        ASSERT_EQ(dropped->backendName(), "tesseract") << test::whyNotRead(*dropped);
    }
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        // Read at once: on several threads the reading waits for the first engine to come up.
        const auto fresh = makeTextRecognizer(threads);
        ASSERT_EQ(fresh->backendName(), "tesseract") << test::whyNotRead(*fresh);
        // Read at once, with no wait after making the recogniser.
        const auto reading = fresh->readText(toRgba(image));
        ASSERT_TRUE(reading) << reading.error().reason;
        EXPECT_EQ(TextAssembly::join(reading->lines), "Invoice total 42.50");
    }
}

// Text that notes every image it is asked to read and says when a reading has begun.
class NotingTextRecognizer final : public TextRecognizer {
public:
    std::string_view backendName() const override { return "noting"; }
    // Ignores the cancel flag and always succeeds with one fixed line, whatever the image.
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image, const std::atomic<bool>*) override
    {
        {
            std::lock_guard lock(mutex);
            images.push_back(image);
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex at once.
        begun.notify_all();
        TextReading reading;
        reading.lines.push_back({ "Total 42.50", 0.05, 0.9, 0.1 });
        return reading;
    }

    std::mutex mutex;
    std::condition_variable begun;
    std::vector<RgbaImage> images;
};

// Codes found only once the text is being read, so a search made before the reading never ends
// well: it gives up after a generous wait and says so.
class CodesAfterTheTextBegins final : public BarcodeReader {
public:
    CodesAfterTheTextBegins(NotingTextRecognizer& text, std::vector<CodeReading> codes)
        : text_(text)
        , codes_(std::move(codes))
    {
    }
    std::string_view backendName() const override { return "after"; }
    Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage&) override
    {
        // wait_for releases text_.mutex while it waits. Its result is true only if a reading had
        // begun within kPatience milliseconds. The codes are returned either way.
        std::unique_lock lock(text_.mutex);
        sawTheText = text_.begun.wait_for(
            lock, std::chrono::milliseconds(test::kPatience), [&] { return !text_.images.empty(); });
        return codes_;
    }

    bool sawTheText = false;

private:
    NotingTextRecognizer& text_;
    std::vector<CodeReading> codes_;
};

TEST(RecognizeText, CodesAreSoughtWhileTheTextIsReadAndPaintedOverBeforeTheReadingThatCounts)
{
    // A light grey ground of 240 with a black 30-pixel square at (60, 40), which stands for the
    // code's area.
    QImage picture = canvas(100, 80, QColor(240, 240, 240));
    QPainter(&picture).fillRect(60, 40, 30, 30, Qt::black);
    const RgbaImage image = toRgba(picture);
    const PixelRect code { 60, 40, 30, 30 };
    struct Row {
        const char* name;
        std::vector<CodeReading> codes;
        std::size_t readings;
        std::string expected;
    };
    const Row rows[] = {
        { "no_code_one_reading", {}, 1, "Total 42.50" },
        { "a_code_read_again_without_it", { { "PAY 42.50", code } }, 2, "Total 42.50\n\nPAY 42.50" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NotingTextRecognizer text;
        CodesAfterTheTextBegins codes(text, row.codes);
        EXPECT_EQ(recognizeText(text, codes, image).valueOr("failed"), row.expected);
        // True in both rows: the code search saw a reading begin, so it ran while the text was
        // read, not before it.
        EXPECT_TRUE(codes.sawTheText);
        // One reading when no code is found, two when the code's area has to be painted over and
        // the image read again.
        ASSERT_EQ(text.images.size(), row.readings);
        // The first reading is given the original pixels unchanged.
        EXPECT_EQ(text.images.front(), image);
        const RgbaImage& last = text.images.back();
        // The code's square (and its rim) takes the ground's colour; nothing else changes.
        const auto grey = [&](int x, int y) { return last.row(y)[x * 4]; };
        // Inside the square: still black when no code was reported, ground grey once it has been
        // painted over.
        EXPECT_EQ(grey(75, 55), row.codes.empty() ? 0 : 240);
        EXPECT_EQ(grey(20, 20), 240);
    }
}

TEST(RecognizeText, ACodeSearchThatFailsFindsNoCodeAndTheTextStands)
{
    class Throwing final : public BarcodeReader {
    public:
        std::string_view backendName() const override { return "throwing"; }
        Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage&) override
        {
            // The code search ends in an exception; recognizeText must still return the text after
            // a single reading.
            throw std::bad_alloc();
        }
    };
    NotingTextRecognizer text;
    Throwing codes;
    EXPECT_EQ(recognizeText(text, codes, RgbaImage::blank(40, 20)).valueOr("failed"), "Total 42.50");
    EXPECT_EQ(text.images.size(), 1u);
}

TEST(TextRecognizerNull, FailsWithItsReason)
{
    const auto text = makeNullTextRecognizer("no English text-recognition data is installed");
    EXPECT_EQ(text->backendName(), "null");
    const auto reading = text->readText(RgbaImage::blank(10, 10));
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().reason, "no English text-recognition data is installed");
}

// A text that couldn't be read is no "nothing found": the history would keep that answer as the
// capture's text for good. Codes found beside it don't make up for it.
TEST(RecognizeText, TextThatCouldntBeReadIsAFailureWithItsReason)
{
    QImage withCode = canvas(300, 300);
    test::drawCodeSample(withCode, "qr-still-read", { 50, 50 });
    const auto codes = makeBarcodeReader();
    // NotingTextRecognizer ignores its cancel argument and always succeeds, so the cancelled row's
    // failure can't come from the recogniser.
    const std::atomic<bool> cancelled = true;
    NotingTextRecognizer reads;
    struct Row {
        const char* name;
        std::unique_ptr<TextRecognizer> owned;
        TextRecognizer* text;
        RgbaImage image;
        const std::atomic<bool>* cancel;
        const char* reason;
    };
    Row rows[] = {
        { "no_language_data", makeNullTextRecognizer("no English text-recognition data is installed"), nullptr,
            RgbaImage::blank(40, 20), nullptr, "no English text-recognition data is installed" },
        { "no_language_data_beside_a_code", makeNullTextRecognizer("the text module is missing"), nullptr,
            toRgba(withCode), nullptr, "the text module is missing" },
        { "cancelled", nullptr, &reads, toRgba(withCode), &cancelled, "the reading was cancelled" },
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows either own a null recogniser or borrow the noting one.
        TextRecognizer& text = row.owned ? *row.owned : *row.text;
        const auto read = recognizeText(text, *codes, row.image, row.cancel);
        // The message, which dereferences read, is only built when the assertion fails, that is,
        // when read holds a text.
        ASSERT_FALSE(read) << "read as \"" << *read << "\"";
        EXPECT_EQ(read.error().reason, row.reason);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
