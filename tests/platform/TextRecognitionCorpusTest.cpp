// Our reading of generated screens against the tesseract command line's reading of the same
// pictures: on every screen we get at least as many characters right.
#include "platform/engines/TextRecognizer.h"
#include "support/TestEnvironment.h"
#include "support/TextScreens.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::toRgba;

// The command line's text of `image` with its default settings, or nothing when it can't run.
std::optional<QString> commandLineReading(const QString& program, const QImage& image, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("screen.png"));
    if (!image.save(path))
        return std::nullopt;
    QProcess process;
    // Its OpenMP threads spin on a busy machine and can take minutes; one thread reads the same.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, { path, QStringLiteral("stdout") });
    if (!process.waitForFinished(test::kPatience) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(TextRecognitionCorpus, ReadsEveryScreenAtLeastAsWellAsTheCommandLine)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        GTEST_SKIP() << "the tesseract command line is not installed (package tesseract-ocr)";
    const auto recognizer = makeTextRecognizer();
    ASSERT_EQ(recognizer->backendName(), "tesseract") << test::whyNotRead(*recognizer);
    const auto codes = makeBarcodeReader();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    for (const test::TextScreen& screen : test::textScreens()) {
        SCOPED_TRACE(screen.name);
        const auto theirs = commandLineReading(program, screen.image, dir);
        ASSERT_TRUE(theirs) << "the command line failed";
        const auto read = recognizeText(*recognizer, *codes, toRgba(screen.image));
        ASSERT_TRUE(read) << read.error().reason;
        const QString ours = QString::fromStdString(*read);
        const double ourScore = test::characterAccuracy(ours, screen.text);
        const double theirScore = test::characterAccuracy(*theirs, screen.text);
        std::printf("%-24s ours %.3f  command line %.3f\n", screen.name, ourScore, theirScore);
        EXPECT_GE(ourScore, theirScore) << "ours:\n"
                                        << ours.toStdString() << "\ncommand line:\n"
                                        << theirs->toStdString();
        // Most of every screen is read, whatever the peer does (the terminal's permission columns
        // of dashes are the hardest part).
        EXPECT_GE(ourScore, 0.7) << ours.toStdString();
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
