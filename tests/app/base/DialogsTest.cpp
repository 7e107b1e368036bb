#include "ZorvApp/base/Dialogs.h"

#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Answers the next file panel with `file` (or cancels it when empty), noting the folder it
// opened in.
void answerNextPanel(QString* openedIn, const QString& file)
{
    QTimer::singleShot(0, [openedIn, file] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        *openedIn = panel->directory().absolutePath();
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
    const Dialogs dialogs = Dialogs::system([startPath] { return startPath; });

    QString openedIn;
    answerNextPanel(&openedIn, QString());
    EXPECT_FALSE(dialogs.saveFile(nullptr, "Save Image As", "shot.png", "PNG image (*.png)", "png"));
    EXPECT_EQ(openedIn, startPath) << "not the program's working folder";

    answerNextPanel(&openedIn, otherPath + "/shot.png");
    EXPECT_EQ(dialogs.saveFile(nullptr, "Save Image As", "shot.png", "PNG image (*.png)", "png"),
        std::optional<QString>(otherPath + "/shot.png"));

    // The open panel follows the folder the save panel last went to.
    answerNextPanel(&openedIn, QString());
    EXPECT_TRUE(dialogs.openFile(nullptr, "Open Project", "Zorvik projects (*.zorv)").isEmpty());
    EXPECT_EQ(openedIn, otherPath);
}

TEST(Dialogs, AStartFolderThatIsGoneGivesTheHomeFolder)
{
    const Dialogs dialogs = Dialogs::system([] { return QStringLiteral("/nonexistent/zorvik-folder"); });
    QString openedIn;
    answerNextPanel(&openedIn, QString());
    dialogs.openFile(nullptr, "Open", "All files (*)");
    EXPECT_EQ(openedIn, QDir::homePath());
}

TEST(Dialogs, AnAlertShowsItsWholeTitle)
{
    const Dialogs dialogs = Dialogs::system();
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
