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
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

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

// A file within every limit of bytes, elements and pixels whose drawing would take minutes: one
// path stroked corner to corner 1.5 million times across a 16384 x 16384 canvas, 38 KB gzipped.
TEST_F(ImportEndToEnd, ACostlyDrawingHoldsUpNeitherTheNextFileNorQuitting)
{
    test::ZorvikProcess zorvik(started());
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    {
        QFile svgz(folder + "/costly.svgz");
        ASSERT_TRUE(svgz.open(QIODevice::WriteOnly));
        svgz.write(test::gzipped(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="16384" height="16384"><path stroke="black" fill="none" d="M0 0)"
            + QByteArray(" L16384 16384 L0 16384 L16384 0").repeated(500'000) + R"("/></svg>)"));
    }
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(Qt::darkYellow);
    ASSERT_TRUE(shot.save(folder + "/small.png"));

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(test::handOver({ "costly.svgz" }, folder), 0);
    ASSERT_EQ(test::handOver({ "small.png" }, folder), 0);
    // Opened in order: once the image is in, the drawing had its turn and was refused.
    // The entry's folder comes before its facts: wait for both.
    std::optional<HistoryMeta> meta;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto folders = zorvik.historyFolders();
            if (folders.size() == 1)
                meta = zorvik.historyMeta(folders.front());
            return meta.has_value();
        },
        kPatience))
        << zorvik.log().toStdString();
    const qint64 stored = clock.elapsed();
    EXPECT_EQ(meta->pixelWidth, 30);
    EXPECT_EQ(meta->pixelHeight, 20);

    clock.restart();
    EXPECT_EQ(zorvik.terminate(), 0);
    const qint64 ended = clock.elapsed();
    EXPECT_EQ(zorvik.historyFolders().size(), 1);
    RecordProperty("image_stored_ms", static_cast<int>(stored));
    RecordProperty("ended_after_signal_ms", static_cast<int>(ended));
    std::printf("the image was stored %lld ms after the hand-overs; the process ended %lld ms after SIGTERM\n",
        static_cast<long long>(stored), static_cast<long long>(ended));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
