/*
 * Tests AtomicFile's create and replace, both of which return a Result holding a status and an
 * error text. create writes a new file but refuses any name already taken, and replace swaps a
 * file's contents whole or leaves the old file untouched. Failures come either from the real file
 * system (a folder that can't be written, a missing folder) or from FailingCalls installed through
 * setSystemCalls. That setting stays in force until it is set back to nullptr. Most tests also
 * check the folder listing, so a temporary file left behind makes them fail.
 */
#include "ZorvApp/base/AtomicFile.h"

#include "support/TestEnvironment.h"
#include "support/app/FailingCalls.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// fromStdString reads the path's narrow string as UTF-8.
QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Every name in the folder, temporary files included.
QStringList namesIn(const std::filesystem::path& folder)
{
    // Hidden makes names starting with a dot show up, so a temporary named that way would still be
    // counted.
    return QDir(q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(AtomicFile, CreatesANewFileWithoutLeavingTemporaries)
{
    test::TempDir folder;
    const AtomicFile::Result result = AtomicFile::create(q(folder / "shot.png"), "new bytes");
    EXPECT_EQ(result.status, AtomicFile::Status::written);
    EXPECT_EQ(test::readFile(folder / "shot.png"), "new bytes");
    EXPECT_EQ(namesIn(folder.path()), QStringList { "shot.png" });

    struct stat info { };
    ASSERT_EQ(::stat((folder / "shot.png").c_str(), &info), 0);
    // umask can only be read by setting it, so a throwaway 022 goes in and the next line puts the
    // real mask back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The new file gets ordinary creation permissions, for example 0644 under a mask of 022,
    // rather than a narrower mode kept from a temporary.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(AtomicFile, NeverReplacesAnExistingName)
{
    struct Row {
        const char* name;
        bool symlink; // a dangling link also takes the name
    };
    for (const Row& row : { Row { "regular_file", false }, Row { "dangling_link", true } }) {
        SCOPED_TRACE(row.name);
        test::TempDir folder;
        if (row.symlink)
            std::filesystem::create_symlink(folder / "nowhere", folder / "shot.png");
        else
            test::writeFile(folder / "shot.png", "old bytes");
        const AtomicFile::Result result = AtomicFile::create(q(folder / "shot.png"), "new bytes");
        EXPECT_EQ(result.status, AtomicFile::Status::exists);
        if (row.symlink) {
            // Reading through a dangling link would fail, so the check is only that the name is
            // still a link.
            EXPECT_TRUE(std::filesystem::is_symlink(folder / "shot.png"));
        } else {
            EXPECT_EQ(test::readFile(folder / "shot.png"), "old bytes");
        }
        // Exactly one entry means no temporary was left beside the name; on failure the listing is
        // printed.
        EXPECT_EQ(namesIn(folder.path()).size(), 1) << namesIn(folder.path()).join(",").toStdString();
    }
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll)
{
    test::TempDir folder;
    test::writeFile(folder / "meta.json", "old");
    EXPECT_TRUE(AtomicFile::replace(q(folder / "meta.json"), "new").ok());
    EXPECT_EQ(test::readFile(folder / "meta.json"), "new");

    // A folder that can't be written: the old file stays as it was.
    ::chmod(folder.path().c_str(), 0500);
    // With the folder at 0500 no new entry can be made in it, so replace can't even begin its
    // temporary.
    const AtomicFile::Result result = AtomicFile::replace(q(folder / "meta.json"), "newer");
    ::chmod(folder.path().c_str(), 0700);
    // Root ignores folder permissions and the replace may succeed, so the checks only hold for
    // other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(result.status, AtomicFile::Status::failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(test::readFile(folder / "meta.json"), "new");
    }
}

TEST(AtomicFile, FailsInAMissingFolder)
{
    test::TempDir folder;
    const AtomicFile::Result created = AtomicFile::create(q(folder / "missing" / "shot.png"), "bytes");
    EXPECT_EQ(created.status, AtomicFile::Status::failed);
    EXPECT_FALSE(created.error.isEmpty());
    EXPECT_FALSE(AtomicFile::replace(q(folder / "missing" / "meta.json"), "bytes").ok());
}

using test::FailingCalls;

TEST(AtomicFile, AFailedWriteFlushOrCloseLeavesTheOldFileAndNoTemporary)
{
    struct Row {
        const char* name;
        std::size_t room;
        int fsyncError;
        int closeError;
        const char* message;
    };
    // Going by the row names, a room of 0 fails the first write, 1000 fails partway through the 64
    // KiB payload, and SIZE_MAX leaves writing alone so that only the flush or the close fails;
    // each row expects the system's message for its error.
    const Row rows[] = {
        { "disk_full_at_once", 0, 0, 0, "No space left on device" },
        { "disk_full_midway", 1000, 0, 0, "No space left on device" },
        { "flush_fails", SIZE_MAX, EIO, 0, "Input/output error" },
        { "close_fails", SIZE_MAX, 0, EDQUOT, "Disk quota exceeded" },
    };
    // 64 KiB is far more than the 1000 bytes of room, so the midway row really runs out partway.
    const QByteArray big(64 * 1024, 'x');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir folder;
        test::writeFile(folder / "library.json", "old library");
        auto failing = std::make_unique<FailingCalls>();
        failing->room = row.room;
        failing->fsyncError = row.fsyncError;
        failing->closeError = row.closeError;
        // This setting stays in force until the reset three lines down, which puts the real calls
        // back for later rows and tests.
        AtomicFile::setSystemCalls(std::move(failing));
        const AtomicFile::Result replaced = AtomicFile::replace(q(folder / "library.json"), big);
        // create runs under the same failing calls, and image.png must not appear afterwards.
        const AtomicFile::Result created = AtomicFile::create(q(folder / "image.png"), big);
        AtomicFile::setSystemCalls(nullptr);

        EXPECT_EQ(replaced.status, AtomicFile::Status::failed);
        EXPECT_EQ(replaced.error.toStdString(), row.message);
        EXPECT_EQ(created.status, AtomicFile::Status::failed);
        EXPECT_EQ(created.error.toStdString(), row.message);
        EXPECT_EQ(test::readFile(folder / "library.json"), "old library");
        EXPECT_EQ(namesIn(folder.path()), QStringList { "library.json" });
    }
}

TEST(AtomicFile, ReplacingKeepsTheOldFilesPermissions)
{
    test::TempDir folder;
    test::writeFile(folder / "meta.json", "old");
    ::chmod((folder / "meta.json").c_str(), 0600);
    ASSERT_TRUE(AtomicFile::replace(q(folder / "meta.json"), "new").ok());
    struct stat info { };
    ASSERT_EQ(::stat((folder / "meta.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
