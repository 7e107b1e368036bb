// A settings file with one damaged line, as a user might leave it after editing it by hand:
// the real executable still follows every other line, and nothing of the file is lost.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

// An unclosed quote in a stored look, above the lines that keep the user's captures.
const QByteArray kDamaged = "[General]\n"
                            "stylePresets=\"[{\\\"name\\\": \\\"Mine\\\", \\\"padding\n"
                            "historyLimit=7\n"
                            "autoSave=true\n"
                            "saveFolder=~/Damaged Conf Shots\n";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DamagedSettings : public testing::Test {
protected:
    void TearDown() override
    {
        Settings::useFile(previousSettings);
        QDir(shots).removeRecursively();
    }
    QStringList asideCopies() const
    {
        return QDir(QFileInfo(settingsFile).absolutePath()).entryList({ "Zorvik.conf.unreadable-*" }, QDir::Files);
    }

    QString previousSettings = Settings::filePath();
    QString shots = QDir::homePath() + "/Damaged Conf Shots";
    QString settingsFile;
};

TEST_F(DamagedSettings, CapturesFollowEveryReadableLineAndTheFileIsKeptBeforeItIsRewritten)
{
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .configure =
            [&] {
                settingsFile = Settings::filePath();
                QDir().mkpath(QFileInfo(settingsFile).absolutePath());
                QFile file(settingsFile);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(kDamaged), kDamaged.size());
            },
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    auto capture = [&] { return test::captureToNewPanel(kPatience).has_value(); };

    // More captures than the default limit of five, fewer than the user's seven.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(capture()) << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.historyFolders().size(), 6) << zorvik.log().toStdString();
    EXPECT_EQ(QDir(shots).entryList(QDir::Files).size(), 6) << "saved where the user asked";
    // Reading left the file as it was.
    EXPECT_EQ(readAll(settingsFile), kDamaged);
    EXPECT_TRUE(asideCopies().isEmpty());

    // The first write keeps the whole file aside, then stores every readable line again.
    Settings::setBool(SettingsKey::playSound, false);
    const QStringList copies = asideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(settingsFile).absolutePath() + "/" + copies[0]), kDamaged);
    const QByteArray rewritten = readAll(settingsFile);
    EXPECT_TRUE(rewritten.contains("historyLimit=7\n")) << rewritten.toStdString();
    EXPECT_TRUE(rewritten.contains("autoSave=true\n")) << rewritten.toStdString();

    // The running copy reads the rewritten file and still keeps seven.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(capture()) << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.historyFolders().size(), 7) << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.terminate(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
