#include "ZorvApp/base/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorv {
namespace {

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Every name in the folder, temporary files included.
QStringList namesIn(const std::filesystem::path& folder)
{
    return QDir(q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(AtomicFile, CreatesANewFileWithoutLeavingTemporaries)
{
    test::TempDir folder;
    const AtomicFile::Result result = AtomicFile::create(q(folder / "shot.png"), "new bytes");
    EXPECT_EQ(result.status, AtomicFile::Status::written);
    EXPECT_EQ(test::readFile(folder / "shot.png"), "new bytes");
    EXPECT_EQ(namesIn(folder.path()), QStringList { "shot.png" });

    struct stat info {};
    ASSERT_EQ(::stat((folder / "shot.png").c_str(), &info), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);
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
            EXPECT_TRUE(std::filesystem::is_symlink(folder / "shot.png"));
        } else {
            EXPECT_EQ(test::readFile(folder / "shot.png"), "old bytes");
        }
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
    const AtomicFile::Result result = AtomicFile::replace(q(folder / "meta.json"), "newer");
    ::chmod(folder.path().c_str(), 0700);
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

} // namespace
} // namespace zorv
