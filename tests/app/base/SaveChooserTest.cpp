/*
 * Tests for SaveChooser, which turns a picked save path into a Choice of final path plus whether
 * replacing an existing file was agreed. complete adds the wanted suffix, write stores bytes, and
 * choose runs the save panel through fake dialogs. Whether a name counts as agreed depends on
 * whether the panel showed that exact name. The contents and put helpers read and write whole
 * files for the write test.
 */
#include "ZorvApp/base/SaveChooser.h"

#include "support/TestEnvironment.h"
#include "support/app/FakeDialogs.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Returns empty bytes when the file can't be opened, so a missing file compares as empty instead
// of failing here.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from put, so the calling test records the failure
    // and goes on.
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
    // A name that already carries any suffix is kept and counts as agreed, even jpeg against jpg.
    // When complete appends one, for example "/a/shot" with "zorv" giving "/a/shot.zorv", the
    // panel never showed that name, so replacing stays false.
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

    // An existing file with replacing not agreed fails with an error text and keeps its old bytes.
    const AtomicFile::Result refused = SaveChooser::write({ path, false }, "new");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(contents(path), "old");

    EXPECT_TRUE(SaveChooser::write({ path, true }, "new").ok());
    EXPECT_EQ(contents(path), "new");

    // Not agreeing is enough for a path that doesn't exist yet.
    EXPECT_TRUE(SaveChooser::write({ root + "/fresh.png", false }, "made").ok());
    EXPECT_EQ(contents(root + "/fresh.png"), "made");
}

TEST(SaveChooser, ChoosingGoesThroughThePanel)
{
    test::FakeDialogs fake;
    const Dialogs dialogs = fake.dialogs();
    // Only one answer is queued, so the second choose finds none and reads as cancelled.
    fake.saveAnswers = { "/x/Shot" };
    EXPECT_EQ(SaveChooser::choose(dialogs.saveFile, nullptr, "Save", "Shot", "", "jpg"),
        (SaveChooser::Choice { "/x/Shot.jpg", false }));
    ASSERT_EQ(fake.saves.size(), 1u);
    EXPECT_EQ(fake.saves[0].name, "Shot");
    EXPECT_FALSE(SaveChooser::choose(dialogs.saveFile, nullptr, "Save", "Shot", "", "jpg")) << "cancelled";
    // An empty saveFile function gives no Choice at all.
    EXPECT_FALSE(SaveChooser::choose({}, nullptr, "Save", "Shot", "", "jpg")) << "no panel";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
