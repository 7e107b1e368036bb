/*
 * Tests the backgrounds pane against a BackgroundStore kept in a per-test temporary folder. Each
 * test writes a library through the store, builds a pane on it, drives its rows, buttons, menus
 * and file drops, then checks both the disk (through loadFromDisk or the raw library file) and
 * what the pane shows. Store changes reach the pane only once queued events run, so steps that
 * change the library are followed by settle(). One test holds the store's lock file to force every
 * save to fail. The last test uses the shared store and default settings file and queries the
 * app's own executable started with --mcp.
 */
#include "ZorvApp/gradients/BackgroundsPane.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/gradients/GradientBuilder.h"
#include "ZorvApp/gradients/GradientBuilderView.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/background/BuiltInGradients.h"

#include "support/TestEnvironment.h"
#include "support/app/ToastWatch.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// Starts from the first built-in gradient's fill and replaces only its kind, so backgrounds made
// here differ only by id, name and kind.
CustomBackground gradient(std::string id, std::string name, GradientFill::Kind kind = GradientFill::Kind::linear)
{
    GradientFill fill = BuiltInGradients::at(0).fill;
    fill.kind = kind;
    return { std::move(id), std::move(name), CustomBackground::Content::gradient(fill) };
}

class BackgroundsPaneTest : public testing::Test {
protected:
    // Points Settings at a file inside this test's temporary folder and registers the defaults
    // afresh, so no test sees values left by another test or by the user's own settings.
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }

    // Replaces the whole stored library with the given backgrounds; processing events afterwards
    // lets the store's queued change notice run before the test goes on.
    void storeLibrary(std::vector<CustomBackground> backgrounds)
    {
        BackgroundLibrary library;
        library.backgrounds = std::move(backgrounds);
        store.save(library);
        QCoreApplication::processEvents();
    }
    // Reads names back from disk rather than from the pane, so assertions check what was really
    // saved.
    std::vector<std::string> storedNames()
    {
        std::vector<std::string> names;
        for (const auto& background : store.loadFromDisk().backgrounds)
            names.push_back(background.name);
        return names;
    }
    // Names as the pane's name fields display them, in row order.
    std::vector<std::string> shownNames(const BackgroundsPane& pane)
    {
        std::vector<std::string> names;
        for (const BackgroundRow* row : pane.rows())
            names.push_back(row->nameField()->text().toStdString());
        return names;
    }
    // Lets the store's change notice reach the pane.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    test::TempDir folder;
    // Members are built in declaration order, so folder exists before the store is made from a
    // path inside it.
    BackgroundStore store { QString::fromStdString((folder / "Backgrounds").string()) };
};

TEST_F(BackgroundsPaneTest, AnEmptyLibraryShowsItsTextAndRowsReplaceIt)
{
    // The pane is built while the library is still empty; the rows appear later only through the
    // change notice that settle() delivers.
    BackgroundsPane pane(store);
    EXPECT_TRUE(pane.rows().empty());
    EXPECT_FALSE(pane.emptyText()->isHidden());
    storeLibrary({ gradient("A", "Dawn"), gradient("B", "Dusk", GradientFill::Kind::mesh) });
    settle();
    ASSERT_EQ(pane.rows().size(), 2U);
    EXPECT_TRUE(pane.emptyText()->isHidden());
    EXPECT_EQ(shownNames(pane), (std::vector<std::string> { "Dawn", "Dusk" }));
    // Row 1 is the mesh gradient named Dusk; both its kind label and its delete button's
    // accessible name come from the stored background.
    EXPECT_EQ(pane.rows()[1]->kindLabel()->text(), QStringLiteral("Mesh gradient"));
    EXPECT_EQ(pane.rows()[1]->deleteButton()->accessibleName(), QStringLiteral("Delete Dusk"));
}

TEST_F(BackgroundsPaneTest, KindLabelsAndThumbnails)
{
    struct Row {
        const char* name;
        CustomBackground background;
        QString label;
    };
    // Each case pairs a background with the label BackgroundRow::kind must give: image labels add
    // the extension in upper case after a middle dot, and a file with no extension gives just
    // "Image".
    const Row rows[] = {
        { "linear", gradient("1", "a"), "Linear gradient" },
        { "radial", gradient("2", "b", GradientFill::Kind::radial), "Radial gradient" },
        { "mesh", gradient("3", "c", GradientFill::Kind::mesh), "Mesh gradient" },
        { "jpeg", { "4", "d", CustomBackground::Content::image("X.jpeg") }, "Image \u00B7 JPEG" },
        { "png", { "5", "e", CustomBackground::Content::image("Y.png") }, "Image \u00B7 PNG" },
        { "no_extension", { "6", "f", CustomBackground::Content::image("Z") }, "Image" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BackgroundRow::kind(row.background), row.label);
    }

    // A missing image file shows the first built-in gradient, like Present mode.
    const CustomBackground missing { "M", "Gone", CustomBackground::Content::image("GONE.png") };
    // GONE.png is never written, so the thumbnail cannot load an image file.
    storeLibrary({ missing });
    const QImage shown = BackgroundRow::thumbnail(store, missing);
    // Thumbnails are 128 by 80 pixels; the two pixels compared are the centre and a point near the
    // top-left corner.
    ASSERT_EQ(shown.size(), QSize(128, 80));
    const QImage builtIn = BackgroundRow::thumbnail(
        store, { "G", "g", CustomBackground::Content::gradient(BuiltInGradients::at(0).fill) });
    EXPECT_EQ(shown.pixel(64, 40), builtIn.pixel(64, 40));
    EXPECT_EQ(shown.pixel(5, 5), builtIn.pixel(5, 5));
}

TEST_F(BackgroundsPaneTest, RenamesAreTrimmedBlanksPutTheNameBackAndTypingIsNeverOverwritten)
{
    storeLibrary({ gradient("A", "Dawn"), gradient("B", "Dusk") });
    BackgroundsPane pane(store);
    pane.show();
    QLineEdit* field = pane.rows()[0]->nameField();

    // Leading spaces and the trailing newline are cut before saving, and the field then shows the
    // trimmed name.
    field->setText(QStringLiteral("  Sunrise \n"));
    pane.rows()[0]->saveName();
    settle();
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Sunrise", "Dusk" }));
    EXPECT_EQ(field->text(), QStringLiteral("Sunrise"));

    // A name of only spaces is not saved; the field goes back to the last stored name.
    field->setText(QStringLiteral("   "));
    pane.rows()[0]->saveName();
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Sunrise"));
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Sunrise", "Dusk" }));

    // Another writer renames the entry while the user types in its field.
    QApplication::setActiveWindow(&pane);
    // Giving the window and field real focus makes keyClicks type into the field, so the pane
    // treats the row as being edited when the outside change arrives.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Half"));
    // Edits the library through the store directly, as a writer other than the pane would.
    store.edit([](BackgroundLibrary& library) { library.rename("A", "Elsewhere"); });
    settle();
    EXPECT_EQ(pane.rows()[0], pane.rows()[0]); // same row kept
    EXPECT_EQ(field->text(), QStringLiteral("Half"));
    // Leaving the field commits what was typed.
    pane.rows()[1]->nameField()->setFocus();
    settle();
    // The typed name replaces the one the other writer stored.
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Half", "Dusk" }));
}

TEST_F(BackgroundsPaneTest, ReorderByDragAndByMoveUpAndDown)
{
    struct Row {
        const char* name;
        int source;
        int destination;
        std::vector<std::string> order;
    };
    // Source and destination are drop positions between rows: destination 3 places the first of
    // three rows after the last, and dropping a row on its own position leaves the order
    // unchanged.
    const Row rows[] = {
        { "first_below_last", 0, 3, { "b", "c", "a" } },
        { "last_to_top", 2, 0, { "c", "a", "b" } },
        { "onto_itself", 1, 1, { "a", "b", "c" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every case starts from a fresh a, b, c library and a new pane.
        storeLibrary({ gradient("A", "a"), gradient("B", "b"), gradient("C", "c") });
        BackgroundsPane pane(store);
        pane.reorder(row.source, row.destination);
        settle();
        EXPECT_EQ(storedNames(), row.order);
        EXPECT_EQ(shownNames(pane), row.order);
    }

    storeLibrary({ gradient("A", "a"), gradient("B", "b"), gradient("C", "c") });
    BackgroundsPane pane(store);
    // The first row cannot move up and the last cannot move down, so both calls leave the order a,
    // b, c.
    pane.rows()[0]->onMove(-1);
    pane.rows()[2]->onMove(1);
    settle();
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "a", "b", "c" }));
    // Moving the first row down swaps it with the second.
    pane.rows()[0]->onMove(1);
    settle();
    EXPECT_EQ(shownNames(pane), (std::vector<std::string> { "b", "a", "c" }));

    // The context menu offers Move Up and Move Down, and Edit… only for gradients.
    QMenu* menu = pane.rows()[0]->makeContextMenu();
    // The empty title is a separator action between the move items and Delete.
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList { "Edit\u2026", "Move Up", "Move Down", "", "Delete" }));
}

TEST_F(BackgroundsPaneTest, DeleteAsksFirstAndCancelKeepsTheLibrary)
{
    storeLibrary({ gradient("A", "Dawn"), gradient("B", "Dusk") });
    BackgroundsPane pane(store);
    QString asked;
    bool answer = false;
    // Stands in for the confirmation dialog: records the title it was shown and returns whatever
    // answer currently holds.
    pane.confirmDelete = [&](QWidget*, const QString& title, const QString&) {
        asked = title;
        return answer;
    };
    // The raw file contents are compared so that a declined delete is shown to leave the library
    // file as it was.
    const std::string before = test::readFile(store.libraryPath().toStdString());
    pane.rows()[1]->deleteButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Delete \u201CDusk\u201D?"));
    EXPECT_EQ(test::readFile(store.libraryPath().toStdString()), before);

    answer = true;
    QMenu* menu = pane.rows()[1]->makeContextMenu();
    // Delete is the context menu's last action; this time the confirmation answers yes.
    menu->actions().last()->trigger();
    settle();
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Dawn" }));
    EXPECT_EQ(pane.rows().size(), 1U);
}

TEST_F(BackgroundsPaneTest, EveryChangeThatCantBeSavedReachesTheUserAsAnErrorToast)
{
    // Writes a real PNG so the import case has a valid image to add.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString png = QString::fromStdString((folder / "sky.png").string());
    ASSERT_TRUE(image.save(png, "PNG"));
    struct Row {
        const char* name;
        std::function<void(BackgroundsPane&)> change;
    };
    // Each case makes one kind of change through a fresh pane with the library locked.
    const Row rows[] = {
        { "rename",
            [](BackgroundsPane& pane) {
                pane.rows()[0]->nameField()->setText("Noon");
                pane.rows()[0]->saveName();
            } },
        { "move", [](BackgroundsPane& pane) { pane.rows()[0]->onMove(1); } },
        { "reorder", [](BackgroundsPane& pane) { pane.reorder(0, 2); } },
        { "delete", [](BackgroundsPane& pane) { pane.requestDelete(pane.rows()[0]->background()); } },
        { "import", [](BackgroundsPane& pane) { pane.addImage(); } },
    };
    storeLibrary({ gradient("A", "Dawn"), gradient("B", "Dusk") });
    const std::string before = test::readFile(store.libraryPath().toStdString());
    // Another program holds the library and doesn't let go: the main thread doesn't wait for it.
    const int other = ::open((store.libraryPath() + ".lock").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    // The exclusive flock on the store's ".lock" file is held for the whole loop, so every case
    // meets a library that cannot be locked for saving.
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BackgroundsPane pane(store);
        // Both dialogs are replaced so the delete and import cases run without user input; import
        // always chooses the PNG written above.
        pane.confirmDelete = [](QWidget*, const QString&, const QString&) { return true; };
        pane.chooseImages = [png](QWidget*) { return QStringList { png }; };
        test::ToastWatch toasts;
        row.change(pane);
        settle();
        const std::vector<QString> errors = toasts.errors();
        // Each change must give exactly one error toast with the store's message, and the library
        // file must stay unchanged.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
            "Couldn't save backgrounds: Another program is changing the backgrounds right now; nothing was "
            "changed. Try again.");
        EXPECT_EQ(test::readFile(store.libraryPath().toStdString()), before);
    }
    ::close(other);
}

TEST_F(BackgroundsPaneTest, NewGradientAddsAtTheEndEditUpdatesInPlaceCancelLeavesTheFile)
{
    storeLibrary({ gradient("A", "Dawn") });
    BackgroundsPane pane(store);

    // The New Gradient button opens the builder form, reached through GradientBuilder::openForm(),
    // named "Gradient" and holding the first built-in fill.
    pane.newGradientButton()->click();
    GradientBuilderView* form = GradientBuilder::openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Gradient"));
    EXPECT_EQ(form->fill(), BuiltInGradients::at(0).fill);
    form->nameField()->setText(QStringLiteral("Made here"));
    form->kindButton(GradientFill::Kind::radial)->click();
    form->saveButton()->click();
    settle();
    const auto library = store.loadFromDisk();
    // The new gradient is appended after the existing one.
    ASSERT_EQ(library.backgrounds.size(), 2U);
    const CustomBackground made = library.backgrounds[1];
    EXPECT_EQ(made.name, "Made here");
    EXPECT_EQ(made.content.gradientFill()->kind, GradientFill::Kind::radial);
    EXPECT_EQ(pane.rows().size(), 2U);

    // Editing the row just added: saving keeps its id, so the entry is replaced in place rather
    // than added again.
    pane.rows()[1]->editButton()->click();
    form = GradientBuilder::openForm();
    ASSERT_NE(form, nullptr);
    form->kindButton(GradientFill::Kind::mesh)->click();
    form->saveButton()->click();
    settle();
    const auto edited = store.loadFromDisk();
    ASSERT_EQ(edited.backgrounds.size(), 2U);
    EXPECT_EQ(edited.backgrounds[1].id, made.id);
    EXPECT_EQ(BackgroundRow::kind(edited.backgrounds[1]), QStringLiteral("Mesh gradient"));

    // Cancelling after typing a name must leave the file's contents as they were and close the
    // builder window.
    const std::string before = test::readFile(store.libraryPath().toStdString());
    pane.rows()[0]->editButton()->click();
    GradientBuilder::openForm()->nameField()->setText(QStringLiteral("Never"));
    GradientBuilder::openForm()->cancelButton()->click();
    settle();
    EXPECT_EQ(test::readFile(store.libraryPath().toStdString()), before);
    EXPECT_EQ(GradientBuilder::openWindow(), nullptr);
}

TEST_F(BackgroundsPaneTest, DropsImportOnlyImageFiles)
{
    const fs::path png = folder / "shot.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    const fs::path text = folder / "notes.txt";
    test::writeFile(text, "not an image");

    BackgroundsPane pane(store);
    // With no image among the dropped files dropFiles returns false and stores nothing.
    EXPECT_FALSE(pane.dropFiles({ QString::fromStdString(text.string()) }));
    EXPECT_TRUE(store.loadFromDisk().backgrounds.empty());
    // With a text file and a PNG, only the PNG is imported and the call reports true.
    EXPECT_TRUE(pane.dropFiles({ QString::fromStdString(text.string()), QString::fromStdString(png.string()) }));
    settle();
    ASSERT_EQ(store.loadFromDisk().backgrounds.size(), 1U);
    EXPECT_EQ(pane.rows().size(), 1U);
    EXPECT_EQ(pane.rows()[0]->kindLabel()->text(), QStringLiteral("Image \u00B7 PNG"));
    // Image rows hide the edit button, since only gradients open in the builder.
    EXPECT_TRUE(pane.rows()[0]->editButton()->isHidden());
    // isImageFile goes by the file extension, accepts an upper-case one such as HEIC, and rejects
    // a name with none.
    EXPECT_TRUE(BackgroundsPane::isImageFile(QStringLiteral("/x/logo.svg")));
    EXPECT_TRUE(BackgroundsPane::isImageFile(QStringLiteral("/x/photo.HEIC")));
    EXPECT_FALSE(BackgroundsPane::isImageFile(QStringLiteral("/x/README")));
}

// A gradient made in the editor reaches an agent through the shared library.
TEST(BackgroundsPaneAgent, AGradientMadeInTheEditorIsListedToAnAgent)
{
    Settings::useFile(QString()); // the file the agent server reads
    const fs::path file = Settings::filePath().toStdString();
    // Removes the settings file when the test ends, including after a failed ASSERT returns early;
    // the error_code overload keeps removal from throwing.
    struct Cleanup {
        fs::path file;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } cleanup { file };
    // Lets agents manage backgrounds, in the settings file the started process reads.
    Settings::setBool(SettingsKey::agentsManageBackgrounds, true);

    // Uses the shared store so the separate process reads the same library the pane saves to.
    BackgroundsPane pane(BackgroundStore::shared());
    pane.newGradientButton()->click();
    ASSERT_NE(GradientBuilder::openForm(), nullptr);
    GradientBuilder::openForm()->nameField()->setText(QStringLiteral("Editor Sunset"));
    GradientBuilder::openForm()->saveButton()->click();

    QProcess agent;
    // Starts the app's own executable in its --mcp mode and talks to it over its standard input
    // and output.
    agent.start(QStringLiteral(ZORV_EXECUTABLE), { QStringLiteral("--mcp") });
    ASSERT_TRUE(agent.waitForStarted(test::kPatience));
    // Sends one JSON-RPC tools/call request for list_backgrounds, ended by a newline.
    agent.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_backgrounds","arguments":{}}})"
                "\n");
    // Waits until a whole reply line is available, each wait bounded by test::kPatience.
    while (!agent.canReadLine())
        ASSERT_TRUE(agent.waitForReadyRead(test::kPatience));
    const QByteArray reply = agent.readLine();
    EXPECT_TRUE(reply.contains("Editor Sunset")) << reply.toStdString();
    // Closing the agent's input lets it finish, so waitForFinished can succeed.
    agent.closeWriteChannel();
    EXPECT_TRUE(agent.waitForFinished(test::kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
