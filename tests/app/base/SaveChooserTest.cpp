#include "ZorvApp/base/SaveChooser.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace zorv {
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SaveChooser, ACompletedNameWasNeverAgreedToReplace)
{
    struct Row {
        const char* name;
        QString picked;
        QString suffix;
        SaveChooser::Choice expected;
    };
    const std::vector<Row> rows {
        { "panel_gave_the_suffix", "/a/shot.png", "png", { "/a/shot.png", true } },
        { "other_suffix_kept", "/a/shot.jpeg", "jpg", { "/a/shot.jpeg", true } },
        { "suffix_added", "/a/shot", "zorv", { "/a/shot.zorv", false } },
        { "no_suffix_wanted", "/a/shot", "", { "/a/shot", true } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SaveChooser::complete(row.picked, row.suffix), row.expected);
    }
}

TEST(SaveChooser, WritesOverAFileOnlyWhenAgreed)
{
    test::TempDir folder;
    const QString root = QString::fromStdString(folder.path().string());
    const QString path = root + "/shot.png";
    put(path, "old");

    const AtomicFile::Result refused = SaveChooser::write({ path, false }, "new");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(contents(path), "old");

    EXPECT_TRUE(SaveChooser::write({ path, true }, "new").ok());
    EXPECT_EQ(contents(path), "new");

    EXPECT_TRUE(SaveChooser::write({ root + "/fresh.png", false }, "made").ok());
    EXPECT_EQ(contents(root + "/fresh.png"), "made");
}

TEST(SaveChooser, ChoosingGoesThroughThePanel)
{
    const auto saved = SaveChooser::panel;
    SaveChooser::panel = [](QWidget*, const QString&, const QString& name, const QString&, const QString&) {
        return std::optional<QString>("/x/" + name);
    };
    EXPECT_EQ(SaveChooser::choose(nullptr, "Save", "Shot", "", "jpg"), (SaveChooser::Choice { "/x/Shot.jpg", false }));
    SaveChooser::panel = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return std::optional<QString>();
    };
    EXPECT_FALSE(SaveChooser::choose(nullptr, "Save", "Shot", "", "jpg"));
    SaveChooser::panel = saved;
}

} // namespace
} // namespace zorv
