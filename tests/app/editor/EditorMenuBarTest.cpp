#include "ZorvApp/editor/EditorMenuBar.h"

#include "RenderProbes.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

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
        Settings::useFile(QString::fromStdString((settingsFolder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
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
        editor.togglePresent = [this] { presenting = !presenting; };
        editor.chooseTool = [this](int tag) {
            calls.push_back("tool " + std::to_string(tag));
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
        editor.background = [this] { return canvas->background(); };
        ApplicationMenuActions application;
        application.showHistory = log("showHistory");
        editor.zoomIn = log("zoomIn");
        menu = new EditorMenuBar(editor, application, window.get());
        layout->setMenuBar(menu);

        window->resize(400, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        canvas->setFocus();
    }

    QAction* item(const char* title) const
    {
        QAction* found = menu->item(QString::fromUtf8(title));
        EXPECT_NE(found, nullptr) << title;
        return found;
    }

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
    EXPECT_EQ(titles, QStringList({ "Zorvik", "File", "Edit", "Draw", "Canvas", "Zoom", "Help" }));

    struct Row {
        const char* title;
        QKeySequence key;
    };
    const Row rows[] = {
        { "Preferences…", QKeySequence(Qt::CTRL | Qt::Key_Comma) },
        { "Copy Image", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) },
        { "Save Image", QKeySequence(Qt::CTRL | Qt::Key_S) },
        { "Save Image As…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
        { "Save Project…", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S) },
        { "Open From Clipboard", QKeySequence() },
        { "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) },
        { "Select / move", QKeySequence(Qt::Key_V) },
        { "Pixelate", QKeySequence(Qt::Key_B) },
        { "Blur", QKeySequence(Qt::Key_U) },
        { "Callout", QKeySequence(Qt::Key_K) },
        { "Idea marker", QKeySequence(Qt::Key_4) },
        { "Present", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B) },
        { "48 pt on all sides", QKeySequence() },
        { "Zoom To Fit", QKeySequence(Qt::CTRL | Qt::Key_1) },
        { "Hide Sidebar", QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S) },
        { "Zorvik Help", QKeySequence(Qt::CTRL | Qt::Key_Question) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QAction* found = item(row.title);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->shortcut(), row.key);
    }
    // Items nobody answers are disabled; answered ones are not.
    EXPECT_FALSE(item("Preferences…")->isEnabled());
    EXPECT_TRUE(item("History…")->isEnabled());
    EXPECT_EQ(item("Auto (match image edge)")->data().toInt(), 0);
    EXPECT_EQ(item("Transparent")->data().toInt(), 3);
    EXPECT_EQ(item("Blur")->data().toInt(), 13);
}

TEST_F(EditorMenuBarTest, ToolLettersWorkOnTheCanvasButNotWhileTyping)
{
    QTest::keyClick(canvas, Qt::Key_R);
    EXPECT_EQ(canvas->tool(), Tool::rectangle);
    EXPECT_EQ(calls, std::vector<std::string>({ "tool 3" }));

    field->setFocus();
    QTest::keyClicks(field, "rab");
    EXPECT_EQ(field->text(), QStringLiteral("rab"));
    EXPECT_EQ(canvas->tool(), Tool::rectangle);
    EXPECT_EQ(calls.size(), 1u);

    // Edit commands go to the field being typed in, not to the canvas.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("rab"));
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy"), 0);
}

TEST_F(EditorMenuBarTest, KeysReachTheEditorAndTheCanvasCommands)
{
    document.add(test::mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }));
    canvas->setFocus();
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
    EXPECT_EQ(calls, std::vector<std::string>({ "saveImage", "saveImageAs", "saveProject", "copy", "copyImage" }));
}

TEST_F(EditorMenuBarTest, ValidationFollowsPresentModeBackgroundAndSidebar)
{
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
    for (const char* title : { "Arrow", "Black", "24 pt on all sides", "Reset Crop", "Reset to Original Size" })
        EXPECT_FALSE(item(title)->isEnabled()) << title;
    EXPECT_TRUE(item("Save Image")->isEnabled());
    calls.clear();
    QTest::keyClick(canvas, Qt::Key_A);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tool 1"), 0);

    EditorSettings::setSidebarHidden(true);
    menu->validate();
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
        { "Hide Sidebar", "Hide Sidebar\tCtrl+Super+S" },
        { "Zoom In", "Zoom In\tCtrl+=" },
        { "Zorvik Help", "Zorvik Help\tCtrl+?" },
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
    EXPECT_EQ(menu->item(QStringLiteral("Show Sidebar"))->text(), QStringLiteral("Show Sidebar\tCtrl+Super+S"));
}

TEST_F(EditorMenuBarTest, ZoomInAnswersEqualsPlusAndTheKeypad)
{
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "zoomIn"), 3);
}

TEST_F(EditorMenuBarTest, CutAndPasteAreOnlyEnabledWhileTyping)
{
    canvas->setFocus();
    QApplication::processEvents();
    menu->validate();
    EXPECT_FALSE(item("Cut")->isEnabled());
    EXPECT_FALSE(item("Paste")->isEnabled());
    EXPECT_TRUE(item("Copy")->isEnabled());

    field->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(item("Cut")->isEnabled());
    EXPECT_TRUE(item("Paste")->isEnabled());

    canvas->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(item("Cut")->isEnabled());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
