/*
 * Builds the editor window's menu bar from two sets of callbacks, one for the editor and one for
 * the application. Every item goes through `add`, which also registers its shortcut on the window
 * and disables any item whose callback is empty. Items whose state depends on the editor are kept
 * in lists, and `validate` refreshes them at construction and each time a menu is about to open.
 * Edit commands go to a focused line edit first and to the editor otherwise, and `item` finds any
 * item by its title.
 */
#include "ZorvApp/editor/EditorMenuBar.h"

#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/kit/KeyNames.h"
#include "core/editor/Tool.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

namespace zorv {

namespace {

// The line or text field being typed in, if the focus is in one.
QLineEdit* focusedLineEdit()
{
    // This is null when nothing has focus or the focused widget is not a QLineEdit.
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// The title of a menu item, without the key shown after its tab.
QString titleOf(const QAction* item)
{
    // This is the text before the first tab; text without a tab is returned whole.
    return item->text().section(QLatin1Char('\t'), 0, 0);
}

// Sends an edit command to the text being typed when there is some, else to the editor.
std::function<void()> editCommand(std::function<void(QLineEdit&)> fieldCommand, std::function<void()> editor)
{
    // Both functions are copied into the closure. With no field focused and no editor command, as
    // for Cut and Paste, it does nothing.
    return [fieldCommand, editor] {
        if (QLineEdit* field = focusedLineEdit())
            fieldCommand(*field);
        else if (editor)
            editor();
    };
}

} // namespace

EditorMenuBar::EditorMenuBar(EditorMenuActions editor, ApplicationMenuActions application, QWidget* window)
    : QMenuBar(window)
    , editor_(std::move(editor))
    , application_(std::move(application))
    , window_(window)
{
    // Each top menu runs `validate` when it is about to show, so check marks, titles and enabled
    // states are current whenever it opens.
    const auto menu = [this](const QString& title) {
        QMenu* m = addMenu(title);
        connect(m, &QMenu::aboutToShow, this, &EditorMenuBar::validate);
        return m;
    };
    // An empty callback gives an empty function, which `add` turns into a disabled item.
    const auto withTag = [](const std::function<void(int)>& run, int tag) -> std::function<void()> {
        if (!run)
            return {};
        return [run, tag] { run(tag); };
    };

    QMenu* file = menu(QStringLiteral("File"));
    add(file, QStringLiteral("Copy Image"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), editor_.copyImage);
    add(file, QStringLiteral("Save Image"), QKeySequence(Qt::CTRL | Qt::Key_S), editor_.saveImage);
    add(file, QStringLiteral("Save Image As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), editor_.saveImageAs);
    add(file, QStringLiteral("Save Project…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), editor_.saveProject);
    add(file, QStringLiteral("Pin to Screen"), QKeySequence(Qt::CTRL | Qt::Key_P), editor_.pinImage);
    file->addSeparator();
    add(file, QStringLiteral("Open File…"), QKeySequence(Qt::CTRL | Qt::Key_O), application_.openFile);
    add(file, QStringLiteral("Open From Clipboard"), {}, application_.openFromClipboard);
    // Ctrl+H as in browsers; Ctrl+Y stays with Redo, where many Linux programs have it.
    add(file, QStringLiteral("History…"), QKeySequence(Qt::CTRL | Qt::Key_H), application_.showHistory);
    file->addSeparator();
    add(file, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { window_->close(); });
    file->addSeparator();
    add(file, QStringLiteral("Quit Zorvik"), QKeySequence(Qt::CTRL | Qt::Key_Q), application_.quit);

    QMenu* edit = menu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        editCommand([](QLineEdit& f) { f.undo(); }, editor_.undo));
    QAction* redo = add(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        editCommand([](QLineEdit& f) { f.redo(); }, editor_.redo));
    // This replaces the single key set in `add`, keeping Ctrl+Shift+Z and adding Ctrl+Y. The menu
    // text still shows only the first key.
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    // Reset Crop and Reset to Original Size both run `resetCanvas` and share one enable rule in
    // `validate`.
    resetItems_.push_back(add(edit, QStringLiteral("Reset Crop"), {}, editor_.resetCanvas));
    edit->addSeparator();
    textOnlyItems_.push_back(add(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
        editCommand([](QLineEdit& f) { f.cut(); }, {})));
    add(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
        editCommand([](QLineEdit& f) { f.copy(); }, editor_.copy));
    textOnlyItems_.push_back(add(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
        editCommand([](QLineEdit& f) { f.paste(); }, {})));
    add(edit, QStringLiteral("Delete"), {}, editCommand([](QLineEdit& f) { f.del(); }, editor_.deleteSelection));
    add(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        editCommand([](QLineEdit& f) { f.selectAll(); }, editor_.selectAll));
    edit->addSeparator();
    add(edit, QStringLiteral("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), application_.showPreferences);

    QMenu* draw = menu(QStringLiteral("Draw"));
    // The key is the tool's one-letter shortcut in upper case with no modifier. The item's data
    // holds the raw value that `chooseTool` gets as its tag.
    const auto toolItem = [&](QMenu* into, Tool tool) {
        const QString key = QString::fromUtf8(ToolInfo::shortcut(tool)).toUpper();
        QAction* item = add(into, QString::fromUtf8(ToolInfo::title(tool)), QKeySequence(key),
            withTag(editor_.chooseTool, ToolInfo::rawValue(tool)));
        item->setData(ToolInfo::rawValue(tool));
        toolItems_.push_back(item);
        return item;
    };
    for (Tool tool : { Tool::select, Tool::arrow, Tool::line, Tool::rectangle, Tool::ellipse, Tool::text, Tool::counter,
             Tool::pixelate, Tool::blur, Tool::spotlight, Tool::crop })
        toolItem(draw, tool);
    draw->addSeparator();
    QMenu* callouts = new QMenu(QStringLiteral("Callout"), draw);
    toolItem(callouts, Tool::callout);
    callouts->addSeparator();
    for (Tool tool : { Tool::markerIssue, Tool::markerQuestion, Tool::markerLike, Tool::markerIdea })
        toolItem(callouts, tool);
    draw->addMenu(callouts);

    QMenu* canvas = menu(QStringLiteral("Canvas"));
    present_
        = add(canvas, QStringLiteral("Present"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), editor_.togglePresent);
    present_->setCheckable(true);
    canvas->addSeparator();
    QMenu* backgrounds = new QMenu(QStringLiteral("Background Outside the Image"), canvas);
    // The tags count from 0 in `kAllCanvasBackgrounds` order, which is the index `setBackground`
    // looks up.
    int tag = 0;
    for (CanvasBackground background : kAllCanvasBackgrounds) {
        QAction* item = add(backgrounds, QString::fromUtf8(label(background)), {}, withTag(editor_.setBackground, tag));
        item->setCheckable(true);
        item->setData(tag++);
        backgroundItems_.push_back(item);
    }
    canvas->addMenu(backgrounds);
    QMenu* padding = new QMenu(QStringLiteral("Add Padding"), canvas);
    // Each item passes its points. The titles use `imageScale` as it was when the bar was built.
    for (int points : EditInspector::kPaddings) {
        QAction* item = add(
            padding, EditInspector::paddingTitle(points, editor_.imageScale), {}, withTag(editor_.addPadding, points));
        item->setData(points);
        paddingItems_.push_back(item);
    }
    canvas->addMenu(padding);
    canvas->addSeparator();
    resetItems_.push_back(add(canvas, QStringLiteral("Reset to Original Size"), {}, editor_.resetCanvas));

    QMenu* zoom = menu(QStringLiteral("Zoom"));
    // Ctrl+= is the unshifted key most keyboards print + on; Ctrl++ and the keypad's + too.
    QAction* zoomIn = add(zoom, QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Equal), editor_.zoomIn);
    // The list holds Ctrl+=, Ctrl++, Ctrl+Shift++ and the keypad's Ctrl++, all running Zoom In.
    zoomIn->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)) });
    add(zoom, QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), editor_.zoomOut);
    zoom->addSeparator();
    add(zoom, QStringLiteral("Zoom To Fit"), QKeySequence(Qt::CTRL | Qt::Key_1), editor_.zoomToFit);
    add(zoom, QStringLiteral("Zoom To 100%"), QKeySequence(Qt::CTRL | Qt::Key_0), editor_.zoomTo100);
    zoom->addSeparator();
    // The item is kept so `validate` can switch its title between Hide and Show.
    sidebar_ = add(zoom, QStringLiteral("Hide Sidebar"), QKeySequence(kSidebarKey), editor_.toggleEditorSidebar);
    add(zoom, QStringLiteral("Enter Full Screen"), QKeySequence(Qt::Key_F11),
        [this] { window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen); });

    QMenu* help = menu(QStringLiteral("Help"));
    add(help, QStringLiteral("Zorvik Help"), QKeySequence(kHelpKey), application_.showHelp);

    // The keys of Cut and Paste follow the focus, not only the menu's opening.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        for (QAction* item : textOnlyItems_)
            item->setEnabled(focusedLineEdit() != nullptr);
    });
    validate();
}

QAction* EditorMenuBar::add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> run)
{
    // The item is also added to the window, and its text is the title followed by the key as
    // KeyNames formats it.
    QAction* item = menu->addAction(KeyNames::menuText(title, key));
    item->setShortcut(key);
    // Window-wide, so the keys work wherever the focus is in the editor window.
    item->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(item);
    // An item without a callback is disabled and gets no connection. `validate` keeps the listed
    // kinds disabled by the same test.
    item->setEnabled(static_cast<bool>(run));
    if (run)
        connect(item, &QAction::triggered, this, [run] { run(); });
    return item;
}

void EditorMenuBar::validate()
{
    // A missing `isPresenting` counts as not presenting.
    const bool presenting = editor_.isPresenting && editor_.isPresenting();
    present_->setChecked(presenting);
    sidebar_->setText(KeyNames::menuText(
        EditorSettings::sidebarHidden() ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"),
        sidebar_->shortcut()));
    // An item is enabled only while its callback exists and the editor is not presenting.
    const auto enable = [presenting](const std::vector<QAction*>& items, bool answered) {
        for (QAction* item : items)
            item->setEnabled(answered && !presenting);
    };
    enable(toolItems_, static_cast<bool>(editor_.chooseTool));
    enable(backgroundItems_, static_cast<bool>(editor_.setBackground));
    enable(paddingItems_, static_cast<bool>(editor_.addPadding));
    enable(resetItems_, static_cast<bool>(editor_.resetCanvas));
    // Cut and Paste only mean something while text is being typed.
    for (QAction* item : textOnlyItems_)
        item->setEnabled(focusedLineEdit() != nullptr);
    // Without a background callback this is -1, so no background item is checked.
    const int current = editor_.background ? static_cast<int>(editor_.background()) : -1;
    for (QAction* item : backgroundItems_)
        item->setChecked(item->data().toInt() == current);
}

QAction* EditorMenuBar::item(const QString& title) const
{
    // Walks the menus breadth first. The list grows while it is being walked, so it is read by
    // index. It returns the first item whose title, without its key, matches, or null if none
    // does.
    std::vector<QMenu*> menus;
    for (QAction* top : actions())
        if (top->menu())
            menus.push_back(top->menu());
    for (std::size_t i = 0; i < menus.size(); ++i)
        for (QAction* entry : menus[i]->actions()) {
            if (entry->menu())
                menus.push_back(entry->menu());
            else if (titleOf(entry) == title)
                return entry;
        }
    return nullptr;
}

} // namespace zorv
