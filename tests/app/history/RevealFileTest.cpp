/*
 * Runs revealInFileManager once for each row of a table of desktops, which have a private session
 * bus or none, a fake file manager service that shows or refuses, and a fake opener with a set
 * exit status and delay. The FakeFileManager object records every ShowItems request it receives on
 * the test's bus and answers with either a plain reply or an error. After the single callback
 * arrives, the test checks the answer, the items the file manager was asked to show, and the
 * folder the opener was given.
 */
#include "ZorvApp/history/RevealFile.h"

#include "support/TestEnvironment.h"
#include "support/app/FakeOpener.h"
#include "support/qt/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A desktop's file manager service on the test's own bus, answering ShowItems as told.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // Every ShowItems request adds its first argument's string list here, so a single reveal is
    // expected to leave exactly one URL.
    QStringList shown;
    bool refuses = false;

    // Advertises no interface; callers reach the object through handleMessage alone.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves every other member unhandled by this object.
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        shown += message.arguments().value(0).toStringList();
        // The reply goes out on the connection that delivered the call. A refusal is a
        // QDBusError::Failed error reply, so the caller sees a failed call rather than waiting for
        // a timeout.
        connection.send(
            refuses ? message.createErrorReply(QDBusError::Failed, QStringLiteral("can't")) : message.createReply());
        return true;
    }
};

TEST(RevealFile, TheFileManagerShowsTheFileElseTheFolderOpensElseItSaysSo)
{
    struct Row {
        const char* name;
        bool bus;
        std::optional<bool> fileManagerRefuses; // nothing: no file manager service
        std::optional<int> openerStatus; // nothing: no xdg-open at all
        int openerSeconds; // how long the opener takes to end
        bool shown;
        bool fileManagerAsked;
        bool folderOpened;
    };
    // Opener status 0 counts as a success and 3 or 4 as a failure. For example,
    // "file_manager_refuses_then_folder_opens" expects the file manager to be asked, the folder to
    // be opened after the error reply, and the overall answer to be shown.
    const Row rows[] = {
        { "file_manager_shows_it", true, false, 0, 0, true, true, false },
        { "file_manager_refuses_then_folder_opens", true, true, 0, 0, true, true, true },
        { "no_file_manager_folder_opens", true, std::nullopt, 0, 0, true, false, true },
        { "no_file_manager_opener_fails", true, std::nullopt, 3, 0, false, false, true },
        { "no_file_manager_no_opener", true, std::nullopt, std::nullopt, 0, false, false, false },
        { "no_bus_opener_fails", false, std::nullopt, 4, 0, false, false, true },
        { "no_bus_folder_opens", false, std::nullopt, 0, 0, true, false, true },
        // A busy machine's xdg-open that finds nothing for folders can take many seconds to say so.
        { "no_bus_opener_fails_slowly", false, std::nullopt, 3, 7, false, false, true },
    };
    test::TempDir files;
    const std::filesystem::path file = files / "Recording 1.mp4";
    test::writeFile(file, "mp4");
    const QString path = QString::fromStdString(file.string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exactly one of these is filled for each row, and both end with the loop body, so every
        // row starts from a fresh session environment.
        std::optional<test::PrivateSessionBus> bus;
        std::optional<test::NoSessionBus> noBus;
        if (row.bus) {
            bus.emplace();
            ASSERT_TRUE(bus->started());
        } else {
            noBus.emplace();
        }
        FakeFileManager fileManager;
        std::optional<QDBusConnection> serving;
        if (row.fileManagerRefuses) {
            fileManager.refuses = *row.fileManagerRefuses;
            // Only rows that also have a bus set fileManagerRefuses, so bus is filled whenever
            // this dereference runs.
            serving = QDBusConnection::connectToBus(bus->address(), QStringLiteral("fake-file-manager"));
            ASSERT_TRUE(serving->isConnected());
            // Uses the standard FileManager1 object path and service name, which is how
            // revealInFileManager finds the fake on this bus.
            ASSERT_TRUE(serving->registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
            ASSERT_TRUE(serving->registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
        // A nullopt status means there is no opener at all; openerSeconds is how long the opener
        // runs before it exits.
        test::FakeOpener opener(row.openerStatus, row.openerSeconds);

        QObject context;
        std::optional<bool> answer;
        int answers = 0;
        revealInFileManager(path, &context, [&](bool shown) {
            answer = shown;
            ++answers;
        });
        // Waiting spins the event loop so that D-Bus replies and the opener's exit can be
        // delivered; the test fails if no answer arrives within test::kPatience.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, test::kPatience));
        EXPECT_EQ(*answer, row.shown);
        EXPECT_EQ(fileManager.shown.isEmpty(), !row.fileManagerAsked) << fileManager.shown.join(" ").toStdString();
        if (row.fileManagerAsked) {
            // The file manager receives a file URL for the recording itself, not for its folder.
            EXPECT_EQ(fileManager.shown, QStringList { QUrl::fromLocalFile(path).toString() });
        }
        // A folder that opened leaves the temporary directory's path followed by one newline; rows
        // where the folder does not open expect an empty string.
        EXPECT_EQ(opener.opened(), row.folderOpened ? files.path().string() + "\n" : std::string());
        EXPECT_EQ(answers, 1);

        // Qt hands back an already-open connection when connectToBus is called with a name still
        // in use, so this named connection is removed here, letting the next row connect under the
        // same name to its own new bus.
        if (serving) {
            serving->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
