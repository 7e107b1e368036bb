/*
 * Tests ProjectFiles saving a history entry as a .zorv project and opening such files back as new
 * history entries with their edits. SetUp swaps the save dialog for one that records the proposed
 * name and answers with saveTo, so each test steers where ProjectFiles::save writes. Files to open
 * are built by projectBytes from a real stored entry, then altered as bytes or JSON text to make
 * them newer, out of range, broken or oversized. Opening reads in the background, as image import
 * does, so each open is followed by waitForOpens.
 */
#include "ZorvApp/history/ProjectFiles.h"
#include "ZorvApp/history/ImageImport.h"

#include "core/util/Uuid.h"
#include "support/JsonPadding.h"
#include "support/app/HistoryFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class ProjectFilesTest : public test::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // Records each name offered to the user and answers with saveTo as it stands at that
        // moment, so a test changes the destination between saves by assigning saveTo.
        services.dialogs.saveFile
            = [this](QWidget*, const QString&, const QString& proposed, const QString&, const QString&) {
                  proposedNames.push_back(proposed);
                  return std::optional<QString>(saveTo);
              };
    }

    QString path(const std::string& name) const { return QString::fromStdString((folder / name).string()); }

    // A fixed edit state (one arrow with a fixed id, a 50×40 canvas, a black background) that the
    // checks compare against after a save and reopen.
    static EditorState marked()
    {
        EditorState state;
        state.annotations.push_back(Annotation::make(*Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
            AnnotationKind::arrow, { 2, 3 }, Point { 20, 30 }, { 1, 0, 0, 1 }, 4, 18, "", 0));
        state.canvas = Rect { 0, 0, 50, 40 };
        state.background = CanvasBackground::black;
        return state;
    }

    void write(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // A project file of our own making, with `version` and `meta` fields as given.
    QByteArray projectBytes(int version, double scale = 1)
    {
        // Builds the project from a real 8×8 entry with marked() edits, then removes the entry, so
        // each test opens into an empty history.
        const std::string id = addCapture({ 8, 8 });
        HistoryStore::update(id, marked());
        std::optional<ZorvProject> project = HistoryStore::project(id);
        // EXPECT rather than ASSERT, since a fatal GoogleTest assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(project);
        project->version = version;
        project->meta.scale = scale;
        HistoryStore::remove(id);
        return QByteArray::fromStdString(project->encoded().value());
    }

    // The path the fake save dialog answers with; left unset in tests that only look at the
    // proposed name.
    QString saveTo;
    // Each name offered by the save dialog, in order.
    std::vector<QString> proposedNames;
};

// Saves an entry with edits, then opens the file twice; each opening must make its own entry,
// apart from the original and from each other, with the scale, pixels and edits intact.
TEST_F(ProjectFilesTest, ASavedProjectOpensAsANewEntryWithItsEditsEachTime)
{
    const std::string id = addCapture({ 64, 48 }, Qt::darkYellow, 2);
    HistoryStore::update(id, marked());
    saveTo = path("kept.zorv");
    ProjectFiles::save(id, nullptr, services.dialogs.saveFile);
    ASSERT_EQ(proposedNames.size(), 1u);
    // With no template set, the proposed name is the date and time with dots, then the project
    // extension.
    EXPECT_TRUE(QRegularExpression(R"(^Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.zorv$)")
                    .match(proposedNames[0])
                    .hasMatch())
        << proposedNames[0].toStdString();
    ASSERT_TRUE(QFileInfo(saveTo).isFile());
    EXPECT_EQ(lastToast(), kNoToast) << "a successful save says nothing";

    ImageImport::open(saveTo, services);
    waitForOpens();
    ImageImport::open(saveTo, services);
    waitForOpens();
    HistoryStore::waitForPendingWrites();
    ASSERT_EQ(editors.size(), 2u);
    const std::vector<HistoryEntry> entries = HistoryStore::entries();
    // The original entry plus one per opening: 1 + 2 = 3.
    ASSERT_EQ(entries.size(), 3u);
    std::set<std::string> ids;
    for (const EditorOpening& opened : editors) {
        EXPECT_EQ(opened.state, marked());
        EXPECT_DOUBLE_EQ(opened.capture.scale, 2);
        EXPECT_EQ(opened.capture.image.size(), QSize(64, 48));
        // Sampling a pixel checks the image survived the round trip, not just its size.
        EXPECT_EQ(opened.capture.image.pixelColor(5, 5), QColor(Qt::darkYellow));
        ASSERT_TRUE(opened.capture.historyID);
        EXPECT_NE(*opened.capture.historyID, id);
        ids.insert(*opened.capture.historyID);
        // load gives a pair whose second member is the stored edit state, so the new entry, not
        // only the editor, must hold marked().
        const auto stored = HistoryStore::load(*opened.capture.historyID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->second, marked()) << "the new entry holds the project's edits";
    }
    EXPECT_EQ(ids.size(), 2u) << "two openings, two entries of their own";
}

TEST_F(ProjectFilesTest, TheTemplateOfTheMomentNamesTheFile)
{
    const std::string id = addCapture();
    Settings::setString(SettingsKey::filenameTemplate, "Board {yyyy}");
    ProjectFiles::save(id, nullptr, services.dialogs.saveFile); // cancelled: nothing written, nothing said
    ASSERT_EQ(proposedNames.size(), 1u);
    // Only the year's first two digits are checked, as the template's {yyyy} is filled at save
    // time.
    EXPECT_TRUE(proposedNames[0].startsWith("Board 20")) << proposedNames[0].toStdString();
    EXPECT_TRUE(proposedNames[0].endsWith(".zorv"));
    EXPECT_EQ(lastToast(), kNoToast);
}

TEST_F(ProjectFilesTest, SavingFailuresSaySo)
{
    const std::string id = addCapture();
    // The entry is removed before saving, so there is no project to export and no dialog is shown.
    HistoryStore::remove(id);
    saveTo = path("never.zorv");
    ProjectFiles::save(id, nullptr, services.dialogs.saveFile);
    EXPECT_TRUE(proposedNames.empty()) << "no dialog for an entry that is gone";
    EXPECT_EQ(lastToast(), "Couldn't export the project");
    EXPECT_TRUE(lastToastIsError());

    const std::string other = addCapture();
    // A destination in a folder that doesn't exist makes the write fail, with the reason after the
    // colon.
    saveTo = path("no-such-folder/kept.zorv");
    ProjectFiles::save(other, nullptr, services.dialogs.saveFile);
    EXPECT_TRUE(lastToast().startsWith("Couldn't save the project: ")) << lastToast().toStdString();
    EXPECT_TRUE(lastToastIsError());

    // A failed write keeps the file that was there whole.
    saveTo = path("old.zorv");
    write(saveTo, "old project");
    // Making the folder read-only (0500) stops files being created in it, so the save must fail
    // while old.zorv stays as it was.
    ASSERT_EQ(::chmod(path("").toLocal8Bit().constData(), 0500), 0);
    ProjectFiles::save(other, nullptr, services.dialogs.saveFile);
    ::chmod(path("").toLocal8Bit().constData(), 0700);
    // Root ignores directory permissions, so as root the write may succeed and these checks are
    // skipped.
    if (::geteuid() != 0) {
        EXPECT_TRUE(lastToast().startsWith("Couldn't save the project: "));
        QFile old(saveTo);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old project");
    }

    // A name without the extension completes to a file the panel never asked about: kept.
    write(path("asked.zorv"), "someone's project");
    // The dialog answers asked with no extension; completed to asked.zorv it names a file the
    // panel never confirmed, so the save is refused and the existing file is kept.
    saveTo = path("asked");
    ProjectFiles::save(other, nullptr, services.dialogs.saveFile);
    EXPECT_TRUE(lastToast().startsWith("Couldn't save the project: ")) << lastToast().toStdString();
    QFile kept(path("asked.zorv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone's project");
}

TEST_F(ProjectFilesTest, NewerProjectsAreRefusedAndOlderOnesOpen)
{
    // Version 2 is refused as newer; versions 1 and 0 both still open.
    write(path("newer.zorv"), projectBytes(2));
    write(path("first.zorv"), projectBytes(1));
    write(path("before-versions.zorv"), projectBytes(0));
    ProjectFiles::open(path("newer.zorv"), services);
    waitForOpens();
    EXPECT_EQ(lastToast(), "That project was made by a newer version of Zorvik");
    EXPECT_TRUE(lastToastIsError());
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(HistoryStore::entries().empty()) << "the history gains no entry";

    ProjectFiles::open(path("first.zorv"), services);
    waitForOpens();
    ProjectFiles::open(path("before-versions.zorv"), services);
    waitForOpens();
    EXPECT_EQ(editors.size(), 2u);
}

TEST_F(ProjectFilesTest, StoredScalesOutsideTheRangeOpenAtTwo)
{
    // Stored scales of 0 and 20 both open at the fallback scale of 2.
    for (const double scale : { 0.0, 20.0 }) {
        SCOPED_TRACE(scale);
        write(path("scaled.zorv"), projectBytes(1, scale));
        editors.clear();
        ProjectFiles::open(path("scaled.zorv"), services);
        waitForOpens();
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_DOUBLE_EQ(editors.front().capture.scale, 2);
    }
}

TEST_F(ProjectFilesTest, UnreadableProjectsSayCouldNotOpenWithTheirName)
{
    QByteArray noImage = projectBytes(1);
    // Renaming the imagePNG key keeps valid JSON with no image in it.
    noImage.replace("\"imagePNG\"", "\"otherKey\"");
    QByteArray badImage = projectBytes(1);
    // Skips the 12 characters of "imagePNG":" to the start of the value, then replaces it up to
    // its closing quote with other base64 text.
    const qsizetype start = badImage.indexOf("\"imagePNG\":\"") + 12;
    badImage.replace(start, badImage.indexOf('"', start) - start, "bm90IGEgcGljdHVyZQ==");
    write(path("no-image.zorv"), noImage);
    write(path("bad-image.zorv"), badImage);
    write(path("words.zorv"), "not json at all");
    // Valid JSON, but an array and not a project.
    write(path("array.zorv"), "[1, 2, 3]");
    // As with images, a FIFO, a directory and a path never written all end in the same bare toast.
    ASSERT_EQ(::mkfifo(path("pipe.zorv").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.zorv")));
    for (const char* name :
        { "no-image.zorv", "bad-image.zorv", "words.zorv", "array.zorv", "pipe.zorv", "folder.zorv", "missing.zorv" }) {
        SCOPED_TRACE(name);
        Toast::show(kNoToast);
        ProjectFiles::open(path(name), services);
        waitForOpens();
        EXPECT_EQ(lastToast(), QString("Couldn't open ") + name);
        EXPECT_TRUE(lastToastIsError());
    }
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(HistoryStore::entries().empty());
}

// A project holding marks by the hundred thousand is refused before it is parsed, on the opening
// worker, with the reason; one at the limit opens.
TEST_F(ProjectFilesTest, AProjectBeyondItsLimitsSaysItIsTooLarge)
{
    const QByteArray project = projectBytes(1);
    // maxValues is the project's value limit; at-the-limit.zorv is padded with
    // test::paddedToValues for that count and must still open.
    const std::size_t most = ZorvProject::limits.maxValues;
    write(path("at-the-limit.zorv"), QByteArray::fromStdString(test::paddedToValues(project.toStdString(), most)));
    // 15 is the length of "annotations":[, so marks points at the first annotation object.
    const qsizetype marks = project.indexOf("\"annotations\":[") + 15;
    // One mark runs through its closing brace and ends with a comma, so copies inserted before the
    // original keep the array valid JSON.
    const QByteArray mark = project.mid(marks, project.indexOf("}]", marks) + 1 - marks) + ",";
    QByteArray many;
    // Inserts most / 10 + 1 copies.
    for (std::size_t i = 0; i <= most / 10; ++i)
        many += mark;
    write(path("big.zorv"), QByteArray(project).insert(marks, many));

    ProjectFiles::open(path("big.zorv"), services);
    // Checked before waitForOpens: the open is still on its worker, so the size refusal happens
    // off the main thread.
    EXPECT_EQ(FileOpening::running(), 1) << "read off the main thread";
    waitForOpens();
    EXPECT_EQ(lastToast(), "Couldn't open big.zorv: it is too large");
    EXPECT_TRUE(lastToastIsError());
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(HistoryStore::entries().empty());

    ProjectFiles::open(path("at-the-limit.zorv"), services);
    waitForOpens();
    ASSERT_EQ(editors.size(), 1u);
    // The padded project still opens with its single arrow.
    EXPECT_EQ(editors[0].state.annotations.size(), 1u);
}

TEST_F(ProjectFilesTest, ProjectExtensionInAnyCaseAndThePanelReachTheReader)
{
    write(path("Upper.ZORV"), projectBytes(2));
    // An upper-case .ZORV extension is still routed by ImageImport::open to the project reader, as
    // the version toast shows.
    ImageImport::open(path("Upper.ZORV"), services);
    waitForOpens();
    EXPECT_EQ(lastToast(), "That project was made by a newer version of Zorvik") << "read as a project, not an image";

    write(path("chosen.zorv"), projectBytes(1));
    // Two queued answers: the first serves the cancelled call, the second picks chosen.zorv.
    dialogs.openAnswers = { QString(), path("chosen.zorv") };
    ProjectFiles::openWithPanel(services); // cancelled
    waitForOpens();
    EXPECT_TRUE(editors.empty());
    ProjectFiles::openWithPanel(services);
    waitForOpens();
    // Both calls showed the panel, including the cancelled one.
    EXPECT_EQ(dialogs.opens.size(), 2u);
    EXPECT_EQ(editors.size(), 1u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
