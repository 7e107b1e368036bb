#include "ZorvApp/shell/SettingsProblemNotice.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/SettingsFile.h"
#include "ZorvApp/history/HistorySettings.h"

#include "support/TestEnvironment.h"
#include "support/app/FakeDialogs.h"
#include "support/qt/LogLines.h"
#include "support/qt/QtPrinters.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// While it lives, no file of the process may grow: the disk is as good as full. (Writes that
// find no room fail with EFBIG; the signal that would end the process is ignored.)
class NoRoomForFiles {
public:
    NoRoomForFiles()
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none { 0, previous_.rlim_max };
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForFiles()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    NoRoomForFiles(const NoRoomForFiles&) = delete;
    NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

private:
    rlimit previous_ {};
    void (*previousSignal_)(int) = nullptr;
};

// A settings file that can't be read is kept as it is; the user is told once why and what to do,
// and what they change meanwhile holds until they quit.
TEST(SettingsProblemNotice, ASettingsFileThatCantBeReadIsToldOnceAndChangesHoldForTheSession)
{
    const std::string stored = "[General]\nhistoryLimit=12\nautoSave=true\n";
    struct Row {
        const char* name;
        std::string contents;
        // Runs the first read of the file.
        std::function<void(const fs::path& folder, const std::function<void()>& read)> reading;
        const char* why;
    };
    const auto plainly = [](const fs::path&, const std::function<void()>& read) { read(); };
    const Row rows[] = {
        { "over_its_limit", stored + "; " + std::string(17 * 1024 * 1024, 'x') + "\n", plainly,
            "is larger than 16 MiB" },
        { "no_room_for_a_scratch_copy", stored,
            [](const fs::path& folder, const std::function<void()>& read) {
                // A file where the temporary folder should be, and no room beside the settings.
                const fs::path notAFolder = folder / "not a folder";
                test::writeFile(notAFolder, "");
                const QByteArray temp = qgetenv("TMPDIR");
                qputenv("TMPDIR", QByteArray::fromStdString(notAFolder.string()));
                {
                    const NoRoomForFiles full;
                    read();
                }
                qputenv("TMPDIR", temp);
            },
            "There's no room to read" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsFile::forgetProblem();
        const test::TempDir folder;
        const fs::path path = folder.path() / "Zorv" / "Zorvik.conf";
        test::writeFile(path, row.contents);
        test::FakeDialogs dialogs;
        const test::LogLines log;
        SettingsProblemNotice notice(dialogs.dialogs().alert);
        Settings::useFile(QString::fromStdString(path.string()));
        Settings::registerDefaults();

        row.reading(folder.path(), [] { EXPECT_EQ(HistorySettings::historyLimit(), 5) << "the file can't be read"; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.alerts.empty(); }, test::kPatience))
            << log.lines.join(QChar(10)).toStdString();
        ASSERT_EQ(dialogs.alerts.front().size(), 3);
        EXPECT_EQ(dialogs.alerts.front()[0], "Zorvik couldn't read its settings");
        const QString& detail = dialogs.alerts.front()[1];
        EXPECT_TRUE(detail.contains(row.why)) << detail.toStdString();
        EXPECT_TRUE(detail.contains("Zorvik.conf")) << detail.toStdString();
        EXPECT_TRUE(detail.contains("the changes you make last until you quit")) << detail.toStdString();

        // F9 hides the editor's sidebar: the change holds, through a re-read of the file too.
        Settings::setBool(SettingsKey::editorSidebarHidden, true);
        Settings::setInt(SettingsKey::historyLimit, 3);
        Settings::refresh();
        EXPECT_TRUE(Settings::boolValue(SettingsKey::editorSidebarHidden));
        EXPECT_EQ(HistorySettings::historyLimit(), 3);
        // The file is kept as it was, and nothing more is said.
        EXPECT_EQ(test::readFile(path), row.contents);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.alerts.size(), 1u) << "told once";
    }
    SettingsFile::forgetProblem();
    Settings::useFile({});
}

// A notice made after the failure (the application's start reads the settings first) tells it
// too, once, whoever asks.
TEST(SettingsProblemNotice, AFailureBeforeTheNoticeIsToldWhenItStartsAndOnlyOnce)
{
    SettingsFile::forgetProblem();
    test::FakeDialogs dialogs;
    SettingsProblemNotice notice(dialogs.dialogs().alert);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.alerts.empty()) << "nothing to tell";

    SettingsFile::noteProblem(false, "~/.config/Zorv/Zorvik.conf couldn't be written.");
    SettingsFile::noteProblem(true, "a later failure");
    test::FakeDialogs later;
    SettingsProblemNotice started(later.dialogs().alert);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.alerts.empty(); }, test::kPatience));
    EXPECT_EQ(later.alerts.front(),
        (QStringList { "Zorvik couldn't save its settings",
            "~/.config/Zorv/Zorvik.conf couldn't be written. Until then the changes you make last until you quit.",
            "OK" }));
    started.tell();
    QCoreApplication::processEvents();
    EXPECT_EQ(later.alerts.size(), 1u);
    SettingsFile::forgetProblem();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
