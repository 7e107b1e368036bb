/*
 * Runs the two temp-folder cleanups, the one for recordings and the one for the quick-access drag
 * folder, through the same cases using a table of folder getters and cleanup functions. A symbolic
 * link standing in a folder's place must not lead the cleanup to empty the link's target. A folder
 * owned by another user is left as it is. A folder of our own is removed together with everything
 * in it. Each case clears whatever it put at the folder's path before the next row runs.
 */
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/recording/RecordingFiles.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// Holds a name for the trace, the path that the cleanup works on, and the call that runs the
// cleanup.
struct Cleanup {
    const char* name;
    std::function<QString()> folder;
    std::function<void()> removeTempFiles;
};

const Cleanup kCleanups[] = {
    { "recordings", [] { return RecordingFiles::tempFolder(); }, [] { RecordingFiles::removeTempFiles(); } },
    { "drag_folder", [] { return QuickAccessController::tempFolder(); },
        [] { QuickAccessController::removeTempFiles(); } },
};

TEST(SharedTempFolders, CleanUpNeverEmptiesWhatALinkInTheirPlacePointsTo)
{
    for (const Cleanup& cleanup : kCleanups) {
        SCOPED_TRACE(cleanup.name);
        const fs::path place = cleanup.folder().toStdString();
        // Anything left at the path from earlier runs is cleared first, because
        // create_directory_symlink fails when the path already exists.
        fs::remove_all(place);
        test::TempDir elsewhere;
        test::writeFile(elsewhere / "precious.txt", "keep");
        fs::create_directory_symlink(elsewhere.path(), place);
        cleanup.removeTempFiles();
        // The file behind the link must survive with its contents unchanged.
        EXPECT_EQ(test::readFile(elsewhere / "precious.txt"), "keep");
        // fs::remove deletes only the link and leaves the folder it points to.
        fs::remove(place);
    }
}

TEST(SharedTempFolders, CleanUpLeavesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    for (const Cleanup& cleanup : kCleanups) {
        SCOPED_TRACE(cleanup.name);
        const fs::path place = cleanup.folder().toStdString();
        fs::remove_all(place);
        fs::create_directory(place);
        test::writeFile(place / "theirs.txt", "theirs");
        // The folder is handed to a user id other than 0, which differs from ours because this
        // test only runs as root.
        ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
        ::chmod(place.c_str(), 0777);
        cleanup.removeTempFiles();
        EXPECT_EQ(test::readFile(place / "theirs.txt"), "theirs");
        fs::remove_all(place);
    }
}

TEST(SharedTempFolders, CleanUpRemovesOurOwnFolderWhole)
{
    for (const Cleanup& cleanup : kCleanups) {
        SCOPED_TRACE(cleanup.name);
        const fs::path place = cleanup.folder().toStdString();
        // The nested folder and the file inside it mean the cleanup has to remove the folder
        // recursively, not just delete a single empty directory.
        fs::create_directories(place / "one");
        test::writeFile(place / "one" / "frame.png", "png");
        cleanup.removeTempFiles();
        EXPECT_FALSE(fs::exists(place));
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
