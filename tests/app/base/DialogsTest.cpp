/*
 * Tests Dialogs by driving real modal QFileDialogs and alerts. A zero-delay timer is queued just
 * before the blocking call and runs inside the panel's own event loop. There it finds the panel as
 * the active modal widget, records the folder and size it opened with, and then accepts a chosen
 * file or rejects the panel. One Dialogs value is reused across calls, so the folder it remembers
 * carries over from a save panel to an open panel. Panel size is checked both as a pure function
 * of the available screen area and on a panel actually shown.
 */
#include "ZorvApp/base/Dialogs.h"

#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Answers the next file panel with `file` (or cancels it when empty), noting the folder it
// opened in and its size.
void answerNextPanel(QString* openedIn, const QString& file, QSize* size = nullptr)
{
    // Queued now, this runs only once the next modal panel's event loop spins, so it must be
    // called just before saveFile or openFile.
    QTimer::singleShot(0, [openedIn, file, size] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        *openedIn = panel->directory().absolutePath();
        if (size)
            *size = panel->size();
        if (file.isEmpty()) {
            panel->reject();
            return;
        }
        panel->selectFile(file);
        QMetaObject::invokeMethod(panel, "accept");
    });
}

TEST(Dialogs, FilePanelsOpenInTheStartFolderThenInTheLastOneChosen)
{
    test::TempDir start;
    test::TempDir elsewhere;
    const QString startPath = QDir(QString::fromStdString(start.path().string())).absolutePath();
    const QString otherPath = QDir(QString::fromStdString(elsewhere.path().string())).absolutePath();
    // The start folder comes from a function that is called for it, here a lambda returning a
    // temporary folder.
    const Dialogs dialogs = Dialogs::system([startPath] { return startPath; });

    QString openedIn;
    answerNextPanel(&openedIn, QString());
    // A rejected panel gives no file.
    EXPECT_FALSE(dialogs.saveFile(nullptr, "Save Image As", "shot.png", "PNG image (*.png)", "png"));
    EXPECT_EQ(openedIn, startPath) << "not the program's working folder";

    // Choosing a file in another folder makes that folder the one remembered for the next panel.
    answerNextPanel(&openedIn, otherPath + "/shot.png");
    EXPECT_EQ(dialogs.saveFile(nullptr, "Save Image As", "shot.png", "PNG image (*.png)", "png"),
        std::optional<QString>(otherPath + "/shot.png"));

    // The open panel follows the folder the save panel last went to.
    answerNextPanel(&openedIn, QString());
    // A cancelled open panel gives an empty string rather than an empty optional.
    EXPECT_TRUE(dialogs.openFile(nullptr, "Open Project", "Zorvik projects (*.zorv)").isEmpty());
    EXPECT_EQ(openedIn, otherPath);
}

TEST(Dialogs, FilePanelSizeFitsTheScreen)
{
    struct Row {
        const char* name;
        QRect available;
        QSize expected;
    };
    // The rows agree with half the width and 55% of the height, raised to at least 960x600 but
    // kept within 90% of the area, and never below 1x1: for example 2560x1400 gives 1280x770, and
    // 800x600 gives 720x540.
    const Row rows[] = {
        { "full_hd", QRect(0, 0, 1920, 1050), QSize(960, 600) },
        { "laptop", QRect(0, 0, 1366, 738), QSize(960, 600) },
        { "large_screen_gives_more_room", QRect(0, 0, 2560, 1400), QSize(1280, 770) },
        { "second_screen_offset", QRect(1920, 0, 1920, 1050), QSize(960, 600) },
        { "small_screen_bounds_it", QRect(0, 0, 800, 600), QSize(720, 540) },
        { "no_room_at_all", QRect(), QSize(1, 1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Dialogs::filePanelSize(row.available), row.expected);
    }
}

TEST(Dialogs, FilePanelsOpenLargeEnoughForTheirColumns)
{
    test::TempDir start;
    const QString startPath = QDir(QString::fromStdString(start.path().string())).absolutePath();
    // A long name and a 20000-byte size give the name and size columns text wide enough to be cut
    // short.
    QFile file(startPath + "/Screenshot 2026-12-01 at 09.15.42.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'x'));
    file.close();
    const QSize expected = Dialogs::filePanelSize(QGuiApplication::primaryScreen()->availableGeometry());
    ASSERT_GT(expected.width(), 632);
    const Dialogs dialogs = Dialogs::system([startPath] { return startPath; });

    // The panel's size, and the columns whose widths cut what a row of the folder shows.
    QSize size;
    QStringList cut;
    // Capturing by reference works because saveFile doesn't return until the panel closes, after
    // this has run.
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        size = panel->size();
        auto* view = panel->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        // The folder's rows arrive asynchronously, so the wait is for the file written above to be
        // listed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, test::kPatience));
        QHeaderView* header = view->header();
        const auto cutColumns = [&] {
            QStringList columns;
            // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, hence
            // the cast. A column counts as cut when its contents want more width than its section
            // has.
            for (int column = 0; column < header->count(); ++column)
                if (static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column) > header->sectionSize(column))
                    columns << view->model()->headerData(column, Qt::Horizontal).toString();
            return columns;
        };
        // The header lays its sections out after the rows arrive.
        (void)QTest::qWaitFor([&] { return cutColumns().isEmpty(); }, test::kPatience);
        cut = cutColumns();
        panel->reject();
    });
    // Only the panel matters here, so the returned file is ignored.
    dialogs.saveFile(nullptr, "Save Image As", "shot.png", "PNG image (*.png)", "png");
    EXPECT_EQ(size, expected);
    EXPECT_EQ(cut, QStringList()) << "names, sizes, types and dates show whole";

    QSize open;
    QString openedIn;
    // The open panel must come up at the same size as the save panel.
    answerNextPanel(&openedIn, QString(), &open);
    dialogs.openFile(nullptr, "Open", "All files (*)");
    EXPECT_EQ(open, expected);
}

TEST(Dialogs, AStartFolderThatIsGoneGivesTheHomeFolder)
{
    // A start folder that doesn't exist must fall back to the home folder instead of failing.
    const Dialogs dialogs = Dialogs::system([] { return QStringLiteral("/nonexistent/zorvik-folder"); });
    QString openedIn;
    answerNextPanel(&openedIn, QString());
    dialogs.openFile(nullptr, "Open", "All files (*)");
    EXPECT_EQ(openedIn, QDir::homePath());
}

TEST(Dialogs, AnAlertShowsItsWholeTitle)
{
    const Dialogs dialogs = Dialogs::system();
    // alert returns the index of the chosen button, so 1 is "Cancel", the answer expected once the
    // shown dialog has been checked and closed.
    test::expectFitsItsTitle(test::shownDialog([&dialogs] {
        EXPECT_EQ(dialogs.alert("Screen Recording permission needed", "Details for troubleshooting.",
                      { "Show Permissions", "Cancel" }),
            1)
            << "cancelled";
    }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
