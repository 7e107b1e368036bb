/*
 * Tests the editor's menu bar: which items it has, which menus hold them, their key equivalents
 * and how they are shown, and the enabled and checked states set by validate(). The fixture builds
 * a window with the menu bar, a CanvasView over a shared AnnotationDocument and a QLineEdit. It
 * wires every EditorMenuActions and ApplicationMenuActions callback either to the canvas or to a
 * text log in calls. Tests press keys on the canvas or the field, or trigger items by title
 * through item(), then compare the log, the document or the canvas state. The help book is read
 * beside the menu, so the keys the help names match the keys the menu shows.
 */
#include "ZorvApp/editor/EditorMenuBar.h"

#include "RenderProbes.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "core/help/HelpContent.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// An editor-like window: a menu bar, a canvas and a text field, every command logged.
class EditorMenuBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a file in a temporary folder, so tests neither read nor change the user's
        // real settings; defaults are registered after the file is chosen.
        Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The canvas works on the fixture's document, so tests add marks to document and see undo,
        // redo and delete act on it.
        canvas = new CanvasView(Capture { test::plainImage(200, 100), 1, {} }, document, EditorState {});
        field = new QLineEdit;
        layout->addWidget(canvas);
        layout->addWidget(field);

        EditorMenuActions editor;
        const auto log = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        editor.copyImage = log("copyImage");
        editor.saveImage = log("saveImage");
        editor.saveImageAs = log("saveImageAs");
        editor.saveProject = log("saveProject");
        // Present mode is kept only in the presenting flag, which isPresenting reports back to the
        // menu for validate().
        editor.togglePresent = [this] { presenting = !presenting; };
        editor.chooseTool = [this](int tag) {
            calls.push_back("tool " + std::to_string(tag));
            // Tags that name a tool also switch the canvas tool, so a later key press can be
            // checked against canvas->tool().
            if (const std::optional<Tool> tool = ToolInfo::fromRawValue(tag))
                canvas->setTool(*tool);
        };
        editor.setBackground = [this](int tag) { calls.push_back("background " + std::to_string(tag)); };
        editor.addPadding = [this](int points) { calls.push_back("padding " + std::to_string(points)); };
        editor.resetCanvas = log("resetCanvas");
        editor.undo = [this] { canvas->undo(); };
        editor.redo = [this] { canvas->redo(); };
        editor.copy = log("copy");
        editor.deleteSelection = [this] { canvas->deleteSelection(); };
        editor.selectAll = [this] { canvas->selectAll(); };
        editor.isPresenting = [this] { return presenting; };
        // Background check marks come from the canvas, so setting the canvas background is enough
        // to change them.
        editor.background = [this] { return canvas->background(); };
        editor.toggleEditorSidebar = log("sidebar");
        ApplicationMenuActions application;
        application.showHistory = log("showHistory");
        editor.zoomIn = log("zoomIn");
        application.showHelp = log("showHelp");
        application.showPreferences = log("showPreferences");
        application.quit = log("quit");
        // Both action sets are handed to the constructor, so each callback must be assigned before
        // this line to be seen.
        menu = new EditorMenuBar(editor, application, window.get());
        layout->setMenuBar(menu);

        window->resize(400, 300);
        window->show();
        // Window shortcuts fire only in the active window, so the fixture waits for activation
        // before any test presses keys.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kPatience));
        canvas->setFocus();
    }

    QAction* item(const char* title) const
    {
        // A missing title is reported against that title; the nullptr is still returned for the
        // caller to check.
        QAction* found = menu->item(QString::fromUtf8(title));
        EXPECT_NE(found, nullptr) << title;
        return found;
    }

    // Members are destroyed in reverse order, so window (and the canvas in it) goes before
    // document and settingsFolder.
    test::TempDir settingsFolder;
    AnnotationDocument document;
    std::unique_ptr<QWidget> window;
    CanvasView* canvas = nullptr;
    QLineEdit* field = nullptr;
    EditorMenuBar* menu = nullptr;
    std::vector<std::string> calls;
    bool presenting = false;
};

TEST_F(EditorMenuBarTest, MenusAndKeysInTheirPlaces)
{
    QStringList titles;
    for (QAction* top : menu->actions())
        titles << top->text();
    EXPECT_EQ(titles, QStringList({ "File", "Edit", "Draw", "Canvas", "Zoom", "Help" }))
        << "no application menu: its items live in File and Edit";

    struct Row {
        const char* menu;
        const char* title;
        QKeySequence key;
    };
    // Each row is the menu that must hold the item, its title and its expected key; an empty
    // QKeySequence means no key, and Callout and Add Padding are submenus.
    const Row rows[] = {
        { "File", "Copy Image", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) },
        { "File", "Save Image", QKeySequence(Qt::CTRL | Qt::Key_S) },
        { "File", "Save Image As…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
        { "File", "Save Project…", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S) },
        { "File", "Open From Clipboard", QKeySequence() },
        { "File", "History…", QKeySequence(Qt::CTRL | Qt::Key_H) },
        { "File", "Quit Zorvik", QKeySequence(Qt::CTRL | Qt::Key_Q) },
        { "Edit", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) },
        { "Edit", "Preferences…", QKeySequence(Qt::CTRL | Qt::Key_Comma) },
        { "Draw", "Select / move", QKeySequence(Qt::Key_V) },
        { "Draw", "Pixelate", QKeySequence(Qt::Key_B) },
        { "Draw", "Blur", QKeySequence(Qt::Key_U) },
        { "Callout", "Callout", QKeySequence(Qt::Key_K) },
        { "Callout", "Idea marker", QKeySequence(Qt::Key_4) },
        { "Canvas", "Present", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B) },
        { "Add Padding", "48 px on all sides", QKeySequence() },
        { "Zoom", "Zoom To Fit", QKeySequence(Qt::CTRL | Qt::Key_1) },
        { "Zoom", "Hide Sidebar", QKeySequence(Qt::Key_F9) },
        { "Zoom", "Enter Full Screen", QKeySequence(Qt::Key_F11) },
        { "Help", "Zorvik Help", QKeySequence(Qt::Key_F1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QAction* found = item(row.title);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->shortcut(), row.key);
        QStringList holders;
        // Only QMenu holders count, so the list shows exactly which menus hold the item, and one
        // title means one menu.
        for (QObject* holder : found->associatedObjects())
            if (auto* into = qobject_cast<QMenu*>(holder))
                holders << into->title();
        EXPECT_EQ(holders, QStringList { QString::fromUtf8(row.menu) });
    }
    // Items nobody answers are disabled; answered ones are not.
    EXPECT_FALSE(item("Open File…")->isEnabled());
    EXPECT_TRUE(item("History…")->isEnabled());
    // An item's data carries the tag passed to its callback: background 0 and 3, tool 13.
    EXPECT_EQ(item("Auto (match image edge)")->data().toInt(), 0);
    EXPECT_EQ(item("Transparent")->data().toInt(), 3);
    EXPECT_EQ(item("Blur")->data().toInt(), 13);
}

// Each key names one command: a key held by two items would leave Qt choosing neither.
TEST_F(EditorMenuBarTest, NoTwoItemsShareAKey)
{
    std::map<QString, QString> owner;
    std::vector<QMenu*> menus;
    for (QAction* top : menu->actions())
        menus.push_back(top->menu());
    // Index-based loop, because submenus are pushed onto the same vector and visited later in the
    // walk.
    for (std::size_t i = 0; i < menus.size(); ++i)
        for (QAction* entry : menus[i]->actions()) {
            if (entry->menu()) {
                menus.push_back(entry->menu());
                continue;
            }
            for (const QKeySequence& key : entry->shortcuts()) {
                // PortableText gives the same name on every platform, so the same key always maps
                // to one map entry.
                const QString name = key.toString(QKeySequence::PortableText);
                // emplace keeps the first owner, so on a duplicate it reports both titles.
                const auto [at, fresh] = owner.emplace(name, entry->text());
                EXPECT_TRUE(fresh) << name.toStdString() << " is on " << at->second.toStdString() << " and "
                                   << entry->text().toStdString();
            }
        }
    // Checks the walk really reached the items, so an empty walk cannot pass the test unnoticed.
    EXPECT_GT(owner.size(), 30u);
}

// The keys a Linux user presses first: F1 for help, F11 for full screen, Ctrl+Y as redo, never
// as the History window, whose search field would take the keys typed next.
TEST_F(EditorMenuBarTest, LinuxKeysReachTheirCommands)
{
    document.add(test::mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }));
    canvas->setFocus();
    // Ctrl+Z undoes the added rectangle, and Ctrl+Y must bring it back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(document.items().empty());
    QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document.items().size(), 1u) << "Ctrl+Y redoes";

    QTest::keyClick(canvas, Qt::Key_F1);
    QTest::keyClick(canvas, Qt::Key_F9);
    QTest::keyClick(canvas, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(calls, std::vector<std::string>({ "showHelp", "sidebar", "showHistory", "showPreferences", "quit" }));

    EXPECT_FALSE(window->isFullScreen());
    // Full screen is handled by the menu bar itself, with no callback, so the window state is
    // checked directly.
    QTest::keyClick(canvas, Qt::Key_F11);
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(canvas, Qt::Key_F11);
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
}

// The help book tells the keys the menu answers, so the two are read side by side.
TEST_F(EditorMenuBarTest, HelpNamesTheMenusKeys)
{
    // The empty argument builds the book with no extra settings applied.
    const std::vector<HelpTopic> book = HelpContent::topics({});
    const auto helpKey = [&](const std::string& title) -> std::string {
        for (const HelpTopic& topic : book)
            for (const HelpItem& entry : topic.items)
                if (entry.title == title && !entry.keys.empty())
                    return entry.keys.front();
        // A title missing from the book returns this text, so the mismatch names it in the
        // failure.
        return "(not in the help)";
    };
    const std::pair<const char*, const char*> rows[] = {
        { "Capture history", "History…" },
        { "Hide the sidebar", "Hide Sidebar" },
        { "Save", "Save Image" },
        { "Save as", "Save Image As…" },
        { "Save project", "Save Project…" },
        { "Pin to screen", "Pin to Screen" },
        { "Undo and redo", "Undo" },
        { "Select everything", "Select All" },
    };
    for (const auto& [help, title] : rows) {
        SCOPED_TRACE(help);
        ASSERT_NE(item(title), nullptr);
        // The menu shows its key after a tab, so section 1 of the text is the key as displayed.
        EXPECT_EQ(helpKey(help), item(title)->text().section(QLatin1Char('\t'), 1).toStdString());
    }
}

TEST_F(EditorMenuBarTest, ToolLettersWorkOnTheCanvasButNotWhileTyping)
{
    // R picks the rectangle tool, tag 3, and the callback also sets the canvas tool.
    QTest::keyClick(canvas, Qt::Key_R);
    EXPECT_EQ(canvas->tool(), Tool::rectangle);
    EXPECT_EQ(calls, std::vector<std::string>({ "tool 3" }));

    field->setFocus();
    // Letters typed into the field must stay text and change neither the tool nor the log.
    QTest::keyClicks(field, "rab");
    EXPECT_EQ(field->text(), QStringLiteral("rab"));
    EXPECT_EQ(canvas->tool(), Tool::rectangle);
    EXPECT_EQ(calls.size(), 1u);

    // Edit commands go to the field being typed in, not to the canvas.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("rab"));
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C in the field copies its text and does not call the editor's copy callback.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy"), 0);
}

TEST_F(EditorMenuBarTest, KeysReachTheEditorAndTheCanvasCommands)
{
    document.add(test::mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }));
    canvas->setFocus();
    // Ctrl+A selects the one mark, Backspace deletes it, then Ctrl+Z and Ctrl+Shift+Z undo and
    // redo the delete.
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedIDs().size(), 1u);
    QTest::keyClick(canvas, Qt::Key_Backspace);
    EXPECT_TRUE(document.items().empty());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.items().size(), 1u);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(document.items().empty());

    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Shift and Alt change which save runs, and Ctrl+Shift+C copies the image rather than the
    // selection.
    EXPECT_EQ(calls, std::vector<std::string>({ "saveImage", "saveImageAs", "saveProject", "copy", "copyImage" }));
}

TEST_F(EditorMenuBarTest, ValidationFollowsPresentModeBackgroundAndSidebar)
{
    // Two items answer through the same resetCanvas callback.
    item("Reset Crop")->trigger();
    item("Reset to Original Size")->trigger();
    EXPECT_EQ(calls, std::vector<std::string>({ "resetCanvas", "resetCanvas" }));

    canvas->setBackground(CanvasBackground::black);
    menu->validate();
    EXPECT_TRUE(item("Black")->isChecked());
    EXPECT_FALSE(item("White")->isChecked());
    EXPECT_FALSE(item("Present")->isChecked());

    item("Present")->trigger();
    menu->validate();
    EXPECT_TRUE(item("Present")->isChecked());
    // While presenting, drawing, background, padding and reset items are disabled; saving stays
    // enabled.
    for (const char* title : { "Arrow", "Black", "24 px on all sides", "Reset Crop", "Reset to Original Size" })
        EXPECT_FALSE(item(title)->isEnabled()) << title;
    EXPECT_TRUE(item("Save Image")->isEnabled());
    calls.clear();
    QTest::keyClick(canvas, Qt::Key_A);
    // The A key is a tool letter, but with its item disabled it must not choose a tool.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tool 1"), 0);

    EditorSettings::setSidebarHidden(true);
    menu->validate();
    // The sidebar item is renamed by validate(), so it is looked up by its new title.
    EXPECT_NE(menu->item(QStringLiteral("Show Sidebar")), nullptr);
    EditorSettings::setSidebarHidden(false);
    menu->validate();
    EXPECT_NE(menu->item(QStringLiteral("Hide Sidebar")), nullptr);
}

TEST_F(EditorMenuBarTest, ItemsShowTheirKeysInLinuxNotation)
{
    struct Row {
        const char* title;
        const char* text;
    };
    const Row rows[] = {
        { "Save Project…", "Save Project…\tCtrl+Alt+S" },
        { "Hide Sidebar", "Hide Sidebar\tF9" },
        { "Zoom In", "Zoom In\tCtrl+=" },
        { "Zorvik Help", "Zorvik Help\tF1" },
        { "Enter Full Screen", "Enter Full Screen\tF11" },
        { "History…", "History…\tCtrl+H" },
        { "Redo", "Redo\tCtrl+Shift+Z" },
        { "Callout", "Callout\tK" },
        { "Open From Clipboard", "Open From Clipboard" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        ASSERT_NE(item(row.title), nullptr);
        EXPECT_EQ(item(row.title)->text(), QString::fromUtf8(row.text));
    }
    // Renaming the sidebar item keeps its key.
    EditorSettings::setSidebarHidden(true);
    menu->validate();
    // The renamed item still shows F9.
    EXPECT_EQ(menu->item(QStringLiteral("Show Sidebar"))->text(), QStringLiteral("Show Sidebar\tF9"));
}

TEST_F(EditorMenuBarTest, ZoomInAnswersEqualsPlusAndTheKeypad)
{
    canvas->setFocus();
    // Ctrl+=, Ctrl+Shift+Plus and keypad Ctrl+Plus must each zoom in.
    QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "zoomIn"), 3);
}

TEST_F(EditorMenuBarTest, CutAndPasteAreOnlyEnabledWhileTyping)
{
    canvas->setFocus();
    QApplication::processEvents();
    // The first check calls validate() to set the state before focus ever changes.
    menu->validate();
    EXPECT_FALSE(item("Cut")->isEnabled());
    EXPECT_FALSE(item("Paste")->isEnabled());
    EXPECT_TRUE(item("Copy")->isEnabled());

    field->setFocus();
    QApplication::processEvents();
    // No validate() call here: moving focus into the field is enough to enable Cut and Paste.
    EXPECT_TRUE(item("Cut")->isEnabled());
    EXPECT_TRUE(item("Paste")->isEnabled());

    canvas->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(item("Cut")->isEnabled());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
