// The real executable quits while it reads the text of a large image it opened, for the history
// search: the reading is cancelled, the process ends, and the entry stays whole. How soon it ends
// is measured by scripts/bench-quit.sh.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

// A tall page packed with lines of text: its reading takes long on the background reader.
QImage tallPage()
{
    QImage page(3000, 12000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int y = 30, i = 0; y < page.height() - 10; y += 22, ++i)
        painter.drawText(30, y,
            QStringLiteral("%1 Quarterly revenue report for the customer account review, shipping invoice total "
                           "balance and budget planning notes of the release team, summary %1")
                .arg(i));
    return page;
}

class QuitWhileReadingEndToEnd : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }
    QString previousSettings = Settings::filePath();
};

TEST_F(QuitWhileReadingEndToEnd, QuittingCancelsTheTextBeingReadAndKeepsTheEntry)
{
    test::TempDir files;
    const QString image = QString::fromStdString((files / "big.png").string());
    ASSERT_TRUE(tallPage().save(image));
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure = [] { Settings::setBool(SettingsKey::showQuickAccess, false); },
        .arguments = { image },
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    // The opened image's entry is stored, and its text is being read in the background.
    QString entry;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList folders = zorvik.historyFolders();
            if (folders.size() != 1)
                return false;
            entry = folders.front();
            return QFileInfo(zorvik.historyRoot() + "/" + entry + "/original.png").isFile();
        },
        kPatience))
        << zorvik.log().toStdString();
    QTest::qWait(6000);

    // A quit that waited for the reading would end with the text read, which is checked below.
    EXPECT_EQ(zorvik.terminate(), 0) << "still reading" << zorvik.log().toStdString();
    const std::optional<HistoryMeta> meta = zorvik.historyMeta(entry);
    ASSERT_TRUE(meta) << "the entry stays whole";
    EXPECT_EQ(meta->pixelHeight, 12000);
    EXPECT_FALSE(meta->recognizedText) << "the reading was cancelled, not finished";
    EXPECT_TRUE(QFileInfo(zorvik.historyRoot() + "/" + entry + "/thumb.png").isFile());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
