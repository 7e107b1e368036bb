/*
 * Tests OwnFiles against entries that are not what they seem. readDocument must read regular files
 * up to a size limit, following a link to one, and refuse FIFOs, folders and oversized files
 * without blocking. removeOwnFolder must delete a tree without following links inside it or in its
 * place. isOwnFolder and privateFolderReady must reject a folder owned by another user or reached
 * through a link, and privateFolderReady makes a folder or brings it back to mode 0700.
 * PlantedLinks builds an outside folder and a tree of ours that links into it, so each test can
 * check that the outside folder survived.
 */
#include "ZorvApp/base/OwnFiles.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

TEST(OwnFiles, ReadsOnlyRegularFilesOfBoundedSize)
{
    test::TempDir folder;
    test::writeFile(folder / "library.json", "{}");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    test::writeFile(folder / "big", std::string(2000, 'x'));
    fs::create_symlink(folder / "library.json", folder / "link");

    struct Row {
        const char* name;
        OwnFiles::Document::Status status;
        QByteArray bytes;
    };
    // Only a refused entry carries an error text; a missing file is a plain status with no bytes
    // and no message.
    const Row rows[] = {
        { "library.json", OwnFiles::Document::Status::read, "{}" },
        { "link", OwnFiles::Document::Status::read, "{}" },
        { "missing", OwnFiles::Document::Status::missing, {} },
        { "fifo", OwnFiles::Document::Status::refused, {} },
        { "folder", OwnFiles::Document::Status::refused, {} },
        { "big", OwnFiles::Document::Status::refused, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A FIFO without a writer would block a plain open for good: this must return at once.
        const auto started = std::chrono::steady_clock::now();
        // The limit of 1000 bytes is what makes the 2000-byte file refused.
        const OwnFiles::Document document = OwnFiles::readDocument(q(folder / row.name), 1000);
        // Every row must come back within the test patience, which matters most for the FIFO.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(test::kPatience));
        EXPECT_EQ(document.status, row.status);
        EXPECT_EQ(document.bytes, row.bytes);
        EXPECT_EQ(document.error.isEmpty(), row.status != OwnFiles::Document::Status::refused);
    }
}

// A folder elsewhere that clean-up must leave whole, and a tree of ours that links to it.
struct PlantedLinks {
    test::TempDir outside;
    test::TempDir ours;

    PlantedLinks()
    {
        test::writeFile(outside / "precious.txt", "keep");
        fs::create_directories(ours / "tree" / "inner");
        test::writeFile(ours / "tree" / "inner" / "file", "ours");
        // Links at three depths: a folder link deep inside, a file link in the tree, and a folder
        // link beside the tree.
        fs::create_directory_symlink(outside.path(), ours / "tree" / "inner" / "linked-folder");
        fs::create_symlink(outside / "precious.txt", ours / "tree" / "linked-file");
        fs::create_directory_symlink(outside.path(), ours / "link-to-outside");
    }
    bool outsideWhole() const { return test::readFile(outside / "precious.txt") == "keep"; }
};

TEST(OwnFiles, RemovingAFolderNeverFollowsALink)
{
    PlantedLinks planted;
    // Removal must succeed and leave no tree, while the file behind the links keeps its contents.
    EXPECT_TRUE(OwnFiles::removeOwnFolder(q(planted.ours / "tree")));
    EXPECT_FALSE(fs::exists(planted.ours / "tree"));
    EXPECT_TRUE(planted.outsideWhole());

    // A link in the folder's place is not a folder of ours: neither it nor its target goes.
    EXPECT_FALSE(OwnFiles::isOwnFolder(q(planted.ours / "link-to-outside")));
    EXPECT_FALSE(OwnFiles::removeOwnFolder(q(planted.ours / "link-to-outside")));
    EXPECT_TRUE(fs::is_symlink(planted.ours / "link-to-outside"));
    EXPECT_TRUE(planted.outsideWhole());

    // Nothing there is nothing to do.
    EXPECT_TRUE(OwnFiles::removeOwnFolder(q(planted.ours / "missing")));
}

TEST(OwnFiles, AFolderOfAnotherUserIsNeitherUsedNorRemoved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    test::TempDir folder;
    fs::create_directory(folder / "Zorv");
    test::writeFile(folder / "Zorv" / "theirs.txt", "theirs");
    // Hands the folder to another user id, which only root may do.
    ASSERT_EQ(::chown((folder / "Zorv").c_str(), 65534, 65534), 0);
    ::chmod((folder / "Zorv").c_str(), 0777);
    EXPECT_FALSE(OwnFiles::isOwnFolder(q(folder / "Zorv")));
    EXPECT_FALSE(OwnFiles::privateFolderReady(q(folder / "Zorv")));
    EXPECT_FALSE(OwnFiles::removeOwnFolder(q(folder / "Zorv")));
    EXPECT_EQ(test::readFile(folder / "Zorv" / "theirs.txt"), "theirs");
}

TEST(OwnFiles, APrivateFolderIsMadeAndKeptForThisUserOnly)
{
    test::TempDir folder;
    // Creates the folder, since it doesn't exist yet.
    ASSERT_TRUE(OwnFiles::privateFolderReady(q(folder / "Zorv")));
    ::chmod((folder / "Zorv").c_str(), 0777);
    ASSERT_TRUE(OwnFiles::privateFolderReady(q(folder / "Zorv")));
    struct stat info { };
    // lstat checks the entry itself rather than anything a link would lead to.
    ASSERT_EQ(::lstat((folder / "Zorv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    fs::create_directory_symlink(folder / "Zorv", folder / "link");
    // A link to a good private folder is still refused, because the name isn't a folder.
    EXPECT_FALSE(OwnFiles::privateFolderReady(q(folder / "link")));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
