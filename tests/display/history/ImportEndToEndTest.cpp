// Files handed to the running copy by a later start, as the file manager does: images become
// history entries opened in the editor, project files new entries of their own, and a project
// from a newer version adds nothing.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "core/history/ZorvProject.h"
#include "core/util/Uuid.h"
#include "support/Gzip.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <sys/types.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

QByteArray projectFile(std::int64_t version)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    HistoryMeta meta;
    meta.id = Uuid::generate().text();
    meta.createdAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    meta.scale = 1;
    meta.pixelWidth = 24;
    meta.pixelHeight = 16;
    ZorvProject project(meta, png.toStdString());
    project.version = version;
    return QByteArray::fromStdString(project.encoded().value());
}

// Up, with its own folders, once its hot keys are taken; made when a test starts, so that it
// takes that test's environment.
test::ZorvikOptions started()
{
    return {
        .ownFolders = true,
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    };
}

class ImportEndToEnd : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }
    QString previousSettings = Settings::filePath();
    // Where the files handed over are.
    test::TempDir files;
    QString folder = QString::fromStdString(files.path().string());
};

TEST_F(ImportEndToEnd, HandedOverFilesBecomeHistoryEntries)
{
    test::ZorvikProcess zorvik(started());
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    QImage shot(120, 80, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    ASSERT_TRUE(shot.save(folder + "/shot.png"));
    for (const auto& [name, version] : { std::pair { "newer.zorv", 2 }, std::pair { "kept.zorv", 1 } }) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(projectFile(version));
    }

    ASSERT_EQ(test::handOver({ "shot.png" }, folder), 0);
    ASSERT_TRUE(test::waitForEditors(1)) << zorvik.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return zorvik.historyFolders().size() == 1; }, kPatience));

    // Handled in order: once both copies of the project are in, the newer one had its turn.
    ASSERT_EQ(test::handOver({ "newer.zorv", "kept.zorv", "kept.zorv" }, folder), 0);
    // Each stored copy of the project is an entry of its own, opened in a window of its own.
    ASSERT_TRUE(test::waitForEditors(3)) << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.historyFolders().size(), 3) << "two entries of the project, none of the newer one";
    EXPECT_TRUE(zorvik.running());
    EXPECT_EQ(zorvik.terminate(), 0);
}

// The process ids of `parent`'s children running `name`.
std::vector<pid_t> childrenOf(qint64 parent, const QByteArray& name)
{
    std::vector<pid_t> found;
    const QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …"; comm may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1].toLongLong() == parent)
            found.push_back(pid);
    }
    return found;
}

bool alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A zombie is gone for good; only its parent's wait is missing.
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

void appendChunk(QByteArray& png, const char* kind, const QByteArray& data)
{
    const QByteArray typed = QByteArray(kind, 4) + data;
    char number[4];
    qToBigEndian(static_cast<quint32>(data.size()), number);
    png.append(number, 4).append(typed);
    qToBigEndian(static_cast<quint32>(
                     crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()))),
        number);
    png.append(number, 4);
}

// A 16384 x 16384 RGB PNG of a gradient (1 GiB decoded, about 13 MB): seconds of decoding.
// Written row by row, so the test never holds its pixels.
QByteArray largePng()
{
    constexpr int side = 16384;
    QByteArray header(13, '\0');
    qToBigEndian(static_cast<quint32>(side), header.data());
    qToBigEndian(static_cast<quint32>(side), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    z_stream stream {};
    deflateInit(&stream, 1);
    QByteArray row(1 + side * 3, '\0');
    QByteArray body;
    char out[1 << 16];
    for (int y = 0; y <= side; ++y) {
        const bool last = y == side;
        if (!last) {
            for (int x = 0; x < side * 3; ++x)
                row[1 + x] = static_cast<char>(x * 7 + y);
            stream.next_in = reinterpret_cast<Bytef*>(row.data());
            stream.avail_in = static_cast<uInt>(row.size());
        }
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            body.append(out, static_cast<qsizetype>(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", body);
    appendChunk(png, "IEND", {});
    return png;
}

// Files within every limit of bytes, elements and pixels that take from seconds to minutes to
// open: a small file handed over next arrives on its own while they are still being opened, and
// quitting ends the process at once, the drawing helper with it.
TEST_F(ImportEndToEnd, ACostlyFileHoldsUpNeitherTheNextFileNorQuitting)
{
    struct Row {
        const char* name;
        const char* file;
        QByteArray bytes;
        // Drawn by the helper, which is still at it when the small file arrives.
        bool drawn;
    };
    const std::vector<Row> rows {
        // Thirty full-canvas rectangles of a finely repeated radial gradient, half transparent.
        { "gradient_filling_a_large_canvas_thirty_times", "gradient.svgz",
            test::gzipped(
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="16384" height="16384"><defs>)"
                R"(<radialGradient id="g" r="0.01" spreadMethod="reflect"><stop offset="0" stop-color="red"/>)"
                R"(<stop offset="0.5" stop-color="lime"/><stop offset="1" stop-color="blue"/>)"
                R"(</radialGradient></defs>)"
                + QByteArray(R"svg(<rect width="16384" height="16384" fill="url(#g)" fill-opacity="0.5"/>)svg")
                      .repeated(30)
                + "</svg>"),
            true },
        // One wide stroke zigzagging 300 times across the canvas.
        { "wide_stroke_across_a_large_canvas", "stroke.svgz",
            test::gzipped(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8192" height="8192">)"
                          R"(<path stroke="black" stroke-width="4" fill="none" d="M0 0)"
                + QByteArray(" L8192 8192 L0 8192 L8192 0").repeated(300) + R"("/></svg>)"),
            true },
        // One path stroked corner to corner 1.5 million times across a 16384 x 16384 canvas,
        // 38 KB gzipped: refused by its price at once.
        { "stroke_repeated_a_million_times", "strokes.svgz",
            test::gzipped(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16384" height="16384">)"
                          R"(<path stroke="black" fill="none" d="M0 0)"
                + QByteArray(" L16384 16384 L0 16384 L16384 0").repeated(500'000) + R"("/></svg>)"),
            false },
        { "png_of_a_gibibyte", "large.png", largePng(), false },
    };
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(Qt::darkYellow);
    ASSERT_TRUE(shot.save(folder + "/small.png"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(folder + "/" + row.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(row.bytes), row.bytes.size());
        file.close();

        test::ZorvikProcess zorvik(started());
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(test::handOver({ row.file }, folder), 0);
        std::vector<pid_t> helpers;
        if (row.drawn) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    helpers = childrenOf(zorvik.processId(), "zorvik-svg");
                    return !helpers.empty();
                },
                kPatience))
                << "the drawing never went to the helper\n"
                << zorvik.log().toStdString();
        }
        ASSERT_EQ(test::handOver({ "small.png" }, folder), 0);
        // The entry's folder comes before its facts: wait for both.
        std::optional<HistoryMeta> meta;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& id : zorvik.historyFolders()) {
                    meta = zorvik.historyMeta(id);
                    if (meta && meta->pixelWidth == 30)
                        return true;
                }
                return false;
            },
            kPatience))
            << zorvik.log().toStdString();
        const qint64 stored = clock.elapsed();
        EXPECT_EQ(meta->pixelHeight, 20);
        // The costly file is still being opened: its helper draws, or it isn't in the history.
        for (const pid_t helper : helpers)
            EXPECT_TRUE(alive(helper)) << "the small file waited for the drawing";
        EXPECT_EQ(zorvik.historyFolders().size(), 1) << "the small file waited for the large one";

        clock.restart();
        EXPECT_EQ(zorvik.terminate(), 0);
        const qint64 ended = clock.elapsed();
        for (const pid_t helper : helpers)
            EXPECT_FALSE(alive(helper)) << "the drawing helper outlived the program";
        std::printf("%s: the small image was stored %lld ms after the first hand-over; the process ended %lld ms "
                    "after SIGTERM\n",
            row.name, static_cast<long long>(stored), static_cast<long long>(ended));
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
