/*
 * Checks how settings survive a damaged or unreadable file. SettingsFile::readable keeps the text
 * a reader can trust and lists the lines it drops, and DamagedSettingsFile points Settings at a
 * file in a temporary folder with the defaults registered. Reading a damaged file keeps every
 * other key and writes nothing. The first write sets the damaged file aside once as a
 * "Zorvik.conf.unreadable-*" copy, logs it and repairs the file. A FIFO or an oversized file is
 * never written over, and the careful reader still works without a temporary folder and keeps
 * QSettings' meaning of values.
 */
#include "ZorvApp/base/SettingsFile.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/history/HistorySettings.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

TEST(SettingsFileText, LeavesOutOnlyTheLinesThatWouldSwallowOthers)
{
    struct Row {
        const char* name;
        QByteArray text;
        QByteArray kept;
        QList<QByteArray> dropped;
    };
    // From the rows, an unescaped quote that stays open drops its line, and so does a quote in a
    // key. A quote after ';' or in a comment line doesn't count, while an escaped quote counts
    // only inside an open quote. A backslash line break joins two lines into one. A damaged
    // section header drops its keys up to the next header. With CRLF only the text before the \r
    // is reported, and the kept text starts with the bare \n.
    const Row rows[] = {
        { "sound_file", "[General]\na=1\nb=\"x, y\"\n", "[General]\na=1\nb=\"x, y\"\n", {} },
        { "unclosed_quote", "[General]\nstylePresets=\"[{\nhistoryLimit=9\n", "[General]\nhistoryLimit=9\n",
            { "stylePresets=\"[{" } },
        { "three_quotes", "[General]\na=\"x\" y \"z\nb=2\n", "[General]\nb=2\n", { "a=\"x\" y \"z" } },
        { "escaped_quote_leaves_it_open", "a=\"x\\\"\nb=2\n", "b=2\n", { "a=\"x\\\"" } },
        { "escaped_quote_outside", "a=x\\\"y\nb=2\n", "a=x\\\"y\nb=2\n", {} },
        { "quote_in_a_comment", "; it's \"odd\nb=2\n", "; it's \"odd\nb=2\n", {} },
        { "quote_after_a_comment_sign", "a=x;\"y\nb=2\n", "a=x;\"y\nb=2\n", {} },
        { "quote_in_a_key", "k\"ey=1\nb=2\n", "b=2\n", { "k\"ey=1" } },
        { "continued_line_is_one_line", "a=\"x\\\ny\nb=2\n", "b=2\n", { "a=\"x\\\ny" } },
        { "crlf_lines", "a=\"x\r\nb=2\r\n", "\nb=2\r\n", { "a=\"x" } },
        { "damaged_last_line_without_break", "a=1\nb=\"x", "a=1\n", { "b=\"x" } },
        { "damaged_section_takes_its_keys", "[General]\na=1\n[Gr\"oup]\nb=2\n[Other]\nc=3\n",
            "[General]\na=1\n[Other]\nc=3\n", { "[Gr\"oup]", "b=2" } },
        { "empty", "", "", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QList<QByteArray> dropped;
        // Comparing as std::string makes a failure print the texts readably, and dropped must list
        // the lines in file order.
        EXPECT_EQ(SettingsFile::readable(row.text, &dropped).toStdString(), row.kept.toStdString());
        EXPECT_EQ(dropped, row.dropped);
    }
}

// folder_ is built before the constructor body runs, so path_ can be derived from it. The
// destructor registers the defaults again so later tests start with them.
class DamagedSettingsFile : public testing::Test {
protected:
    DamagedSettingsFile()
    {
        path_ = folder_ / "Zorv/Zorvik.conf";
        Settings::useFile(QString::fromStdString(path_.string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }
    ~DamagedSettingsFile() override { Settings::registerDefaults(); }
    // Set-aside copies sit next to the settings file and are found by their name pattern.
    QStringList asideCopies() const
    {
        return QDir(QString::fromStdString(path_.parent_path().string()))
            .entryList({ "Zorvik.conf.unreadable-*" }, QDir::Files);
    }

    test::TempDir folder_;
    fs::path path_;
    test::LogLines log_;
    // Binds to log_, which is declared and built before this reference.
    QStringList& logLines = log_.lines;
};

// The stylePresets value opens a quote that never closes, so a plain INI reader would swallow the
// three keys below into it.
const std::string kDamaged = "[General]\n"
                             "stylePresets=\"[{\\\"name\\\": \\\"Mine\n"
                             "historyLimit=12\n"
                             "autoSave=true\n"
                             "saveFolder=~/My Shots\n";

TEST_F(DamagedSettingsFile, ADamagedValueCostsOnlyItsOwnKey)
{
    test::writeFile(path_, kDamaged);
    // The fixture already chose this path before the file existed, so choosing it again makes
    // Settings read the damaged contents.
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(HistorySettings::historyLimit(), 12);
    EXPECT_TRUE(Settings::boolValue(SettingsKey::autoSave));
    EXPECT_EQ(CaptureSettings::saveFolder(), "~/My Shots");
    // Only the damaged key is lost, and its later siblings read normally.
    EXPECT_FALSE(Settings::contains("stylePresets"));
    // Reading writes nothing and sets nothing aside.
    EXPECT_EQ(test::readFile(path_), kDamaged);
    EXPECT_TRUE(asideCopies().isEmpty());
}

TEST_F(DamagedSettingsFile, IsSetAsideOnceBeforeTheFirstWriteAndThenRepaired)
{
    test::writeFile(path_, kDamaged);
    Settings::useFile(QString::fromStdString(path_.string()));
    // The first write after reading a damaged file triggers the set-aside. The copy holds the
    // exact damaged bytes and a single log line names it.
    Settings::setBool(SettingsKey::playSound, false);

    const QStringList copies = asideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(path_.parent_path() / copies[0].toStdString()), kDamaged);
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].contains(copies[0])) << logLines[0].toStdString();

    // Every other value survived the write, and a fresh reader sees them all.
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(HistorySettings::historyLimit(), 12);
    EXPECT_TRUE(Settings::boolValue(SettingsKey::autoSave));
    EXPECT_EQ(CaptureSettings::saveFolder(), "~/My Shots");
    EXPECT_FALSE(Settings::boolValue(SettingsKey::playSound));
    const std::string text = test::readFile(path_);
    // The damaged key is not written back in any form.
    EXPECT_EQ(text.find("stylePresets"), std::string::npos) << text;

    // The file reads whole now: later writes copy nothing more.
    Settings::remove(SettingsKey::playSound);
    Settings::setInt(SettingsKey::historyLimit, 3);
    EXPECT_EQ(asideCopies().size(), 1);
    EXPECT_EQ(logLines.size(), 1);
}

TEST_F(DamagedSettingsFile, AFifoInItsPlaceIsNotReadAndNotWrittenOver)
{
    fs::create_directories(path_.parent_path());
    // Creates a named pipe at the settings path. Opening it for reading would block until some
    // writer opened it.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    Settings::useFile(QString::fromStdString(path_.string()));
    // Reading answers with the defaults instead of waiting for a writer that never comes.
    EXPECT_EQ(HistorySettings::historyLimit(), 5);
    Settings::setInt(SettingsKey::historyLimit, 7);
    // lstat looks at the path itself, so the check proves the FIFO is still there, not replaced by
    // a regular file.
    struct stat info { };
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_FALSE(logLines.isEmpty());
}

// A file too large to read is never written over, but only while it is there: once it is
// deleted or replaced, or the settings move to another file, changes are stored again.
TEST_F(DamagedSettingsFile, AFileThatCouldntBeReadHoldsBackWritesOnlyWhileItIsThere)
{
    // 17 MiB of comment text sits after a good key. The reader refuses the whole file, so
    // historyLimit reads the default 5 even though the file says 12.
    const std::string tooLarge = "[General]\nhistoryLimit=12\n; " + std::string(17 * 1024 * 1024, 'x') + "\n";
    enum class Then { staysThere, deleted, replaced, otherFile };
    struct Row {
        const char* name;
        Then then;
    };
    const Row rows[] = {
        { "stays_there", Then::staysThere },
        { "deleted", Then::deleted },
        { "replaced_by_a_good_one", Then::replaced },
        { "settings_moved_to_another_file", Then::otherFile },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A file of its own: the values a refused write kept in memory stay with their file.
        const fs::path path = folder_ / row.name / "Zorvik.conf";
        test::writeFile(path, tooLarge);
        Settings::useFile(QString::fromStdString(path.string()));
        EXPECT_EQ(HistorySettings::historyLimit(), 5);
        Settings::setInt(SettingsKey::historyLimit, 7);
        // The refused write keeps the file byte for byte, even after the value changed in memory.
        ASSERT_EQ(test::readFile(path), tooLarge);

        fs::path written = path;
        if (row.then == Then::deleted) {
            fs::remove(path);
        } else if (row.then == Then::replaced) {
            test::writeFile(path, "[General]\nautoSave=true\n");
        } else if (row.then == Then::otherFile) {
            written = path.parent_path() / "Other.conf";
            Settings::useFile(QString::fromStdString(written.string()));
        }
        // This second write is the one whose fate depends on what happened to the large file
        // since.
        Settings::setInt(SettingsKey::historyLimit, 9);

        if (row.then == Then::staysThere) {
            EXPECT_EQ(test::readFile(path), tooLarge);
            continue;
        }
        const std::string text = test::readFile(written);
        EXPECT_NE(text.find("historyLimit=9"), std::string::npos) << text;
        // The write merges into the good replacement, so its autoSave line survives beside the new
        // value.
        if (row.then == Then::replaced) {
            EXPECT_NE(text.find("autoSave=true"), std::string::npos) << text;
        }
        if (row.then == Then::otherFile) {
            // Moving to Other.conf leaves the large file untouched.
            EXPECT_EQ(test::readFile(path), tooLarge);
        }
        // Removes each row's folder, so the 17 MiB files don't pile up across rows.
        fs::remove_all(path.parent_path());
    }
    // Points Settings back at the fixture's own path, since the row folders are gone.
    Settings::useFile(QString::fromStdString(path_.string()));
}

TEST_F(DamagedSettingsFile, WorksWithoutATemporaryFolder)
{
    const std::string stored = "[General]\nhistoryLimit=12\nautoSave=true\n";
    test::writeFile(path_, stored);
    // A file where the temporary folder should be: no folder can be made in it, not even by
    // root. The careful reader then works beside the settings file.
    const fs::path notAFolder = folder_ / "not a folder";
    test::writeFile(notAFolder, "");
    const QByteArray temp = qgetenv("TMPDIR");
    // TMPDIR now names a regular file, so no folder can be made under it. The old value is
    // restored before the checks so later reads use the usual temporary folder.
    qputenv("TMPDIR", QByteArray::fromStdString(notAFolder.string()));
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(HistorySettings::historyLimit(), 12);
    Settings::setBool(SettingsKey::playSound, false);
    qputenv("TMPDIR", temp);

    // No log line means no problem was reported. Listing hidden entries as well proves no scratch
    // file stayed beside the settings file.
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join('\n').toStdString();
    EXPECT_EQ(QDir(QString::fromStdString(path_.parent_path().string()))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "Zorvik.conf" })
        << "no scratch left behind";
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(HistorySettings::historyLimit(), 12);
    EXPECT_TRUE(Settings::boolValue(SettingsKey::autoSave));
    EXPECT_FALSE(Settings::boolValue(SettingsKey::playSound));
}

TEST_F(DamagedSettingsFile, ValuesKeepTheirMeaningThroughTheCarefulReader)
{
    // Quoted commas, escapes, lists and groups as QSettings writes and reads them.
    test::writeFile(path_,
        "[General]\n"
        "text=\"a, b\"\n"
        "list=one, two\n"
        "escaped=line\\none\n"
        "[shortcut]\n"
        "area=19:1048832:2\n");
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(Settings::stringValue("text"), "a, b");
    EXPECT_EQ(Settings::stringListValue("list"), (QStringList { "one", "two" }));
    EXPECT_EQ(Settings::stringValue("escaped"), "line\none");
    EXPECT_EQ(Settings::stringValue("shortcut/area"), "19:1048832:2");

    // A value with a comma and quotes must come back whole through a fresh reader. The untouched
    // [shortcut] section must keep its exact text, and nothing is set aside.
    Settings::setString("fresh", "x, \"y\"");
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(Settings::stringValue("fresh"), "x, \"y\"");
    EXPECT_EQ(Settings::stringValue("text"), "a, b");
    EXPECT_EQ(Settings::stringValue("shortcut/area"), "19:1048832:2");
    const std::string text = test::readFile(path_);
    EXPECT_NE(text.find("[General]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[shortcut]\narea=19:1048832:2\n"), std::string::npos) << text;
    EXPECT_TRUE(asideCopies().isEmpty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
