/*
 * Tests the help window controller: which topic page opens, how search results are grouped by
 * topic, how searches open topics, and how the all-shortcuts page follows stored shortcuts. The
 * two helpers read the shown page through widget object names and flatten it into strings, so an
 * expectation can compare a whole page at once. A group's heading is its section label or, in
 * search results, its open-topic button.
 */
#include "ZorvApp/preferences/HelpWindowController.h"

#include "PrefsFixture.h"
#include "support/qt/KeyPress.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using HelpWindowTest = test::PrefsFixture;

// The page heading is the QLabel named "pageTitle" inside the current page.
QString pageTitle(const HelpWindowController& window)
{
    return window.page()->findChild<QLabel*>("pageTitle")->text();
}

// The groups of the page: each one's label (or result button) and its item titles.
QStringList groups(const HelpWindowController& window)
{
    QStringList out;
    // Groups come out in child order, which the expectations treat as the page's top-to-bottom
    // order.
    for (const QWidget* group : window.page()->findChildren<QWidget*>("topicGroup")) {
        QString line;
        // Topic pages head a group with a label. Search results head it with an open-topic button,
        // whose accessible name is the topic title.
        if (const auto* label = group->findChild<QLabel*>("sectionLabel"))
            line = label->text();
        else if (const auto* open = group->findChild<QPushButton*>("openTopic"))
            line = open->accessibleName();
        // Example of a built line: "Crop and canvas: Crop; Add room; Outside the image;".
        line += ":";
        for (const QLabel* title : group->findChildren<QLabel*>("itemTitle"))
            line += " " + title->text() + ";";
        out << line;
    }
    return out;
}

// An unknown topic shows Getting started but keeps its raw id as the selection, and a show() with
// no argument keeps whatever is selected.
TEST_F(HelpWindowTest, OpensOnGettingStartedOrTheAskedTopic)
{
    HelpWindowController window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Zorvik Help");
    EXPECT_EQ(pageTitle(window), "Getting started");
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "Getting started");
    window.show(QStringLiteral("draw"));
    EXPECT_EQ(pageTitle(window), "Drawing");
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "Drawing");
    window.show(QStringLiteral("no-such-topic"));
    EXPECT_EQ(pageTitle(window), "Getting started");
    window.show(); // no topic keeps the selection
    EXPECT_EQ(window.selection(), "no-such-topic");
}

// Ctrl+W and Esc close the window; a search being typed takes the first Esc.
TEST_F(HelpWindowTest, CtrlWAndEscCloseTheWindow)
{
    HelpWindowController window;
    // Focus goes to the search field before the keys are sent, so the Esc handling can be checked
    // while "crop" is typed there.
    const auto open = [&] {
        window.show();
        window.activateWindow();
        window.searchField()->setFocus();
    };
    test::expectCloseKeys(&window, open, "crop");
}

// Search lists every topic with a match, opens a chosen topic, and goes back to the topic page
// when the search is cleared or only whitespace.
TEST_F(HelpWindowTest, SearchListsMatchingItemsByTopicAndOpensATopic)
{
    HelpWindowController window;
    window.show();
    window.searchField()->setText("crop");
    // The results title quotes the text exactly as typed.
    EXPECT_EQ(pageTitle(window), "Results for “crop”");
    EXPECT_EQ(groups(window),
        (QStringList { "Selecting shapes: Undo and redo;", "Crop and canvas: Crop; Add room; Outside the image;",
            "Screen recording: Extras;" }));
    const QPushButton* open = window.page()->findChild<QPushButton*>("openTopic");
    EXPECT_EQ(open->toolTip(), "Open Selecting shapes");
    EXPECT_TRUE(open->text().startsWith("SELECTING SHAPES"));

    // Blank text counts as no search, so the current topic page returns.
    window.searchField()->setText("   ");
    EXPECT_EQ(pageTitle(window), "Getting started");

    window.searchField()->setText(" zyzzyva ");
    // Matching ignores the surrounding spaces, but the title still quotes them.
    EXPECT_EQ(pageTitle(window), "Results for “ zyzzyva ”");
    ASSERT_NE(window.page()->findChild<QLabel*>("nothingMatches"), nullptr);
    EXPECT_EQ(window.page()->findChild<QLabel*>("nothingMatches")->text(),
        "Nothing matches. Try a tool name like “crop”, or a key like “Ctrl+S”.");
    EXPECT_TRUE(groups(window).isEmpty());

    // "ctrl+p" matches by key. Clicking the first result's button clears the search and opens that
    // topic in both the page and the sidebar.
    window.searchField()->setText("ctrl+p");
    window.page()->findChild<QPushButton*>("openTopic")->click();
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(pageTitle(window), "Copy, save and pin");
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "Copy, save and pin");

    window.searchField()->setText("undo");
    window.show(); // every show clears the search
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(pageTitle(window), "Copy, save and pin");
}

// The shortcuts page is rebuilt from Settings on each show, not live, so a new binding appears
// only after the next show().
TEST_F(HelpWindowTest, AllShortcutsFollowsTheStoredShortcutsAtTheNextShow)
{
    HelpWindowController window;
    window.show(QStringLiteral("shortcuts"));
    EXPECT_EQ(pageTitle(window), "All shortcuts");
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "All shortcuts");
    ASSERT_FALSE(groups(window).isEmpty());
    EXPECT_EQ(groups(window).front(), "GETTING STARTED: Capture an area; Capture the screen; Open the editor;");

    // Binding anyWindow adds its "Capture a window" row. The command modifier is shown as Super on
    // the key cap.
    Settings::setShortcut(Shortcut { 0, Shortcut::command | Shortcut::shift, "W" }, HotkeyAction::anyWindow);
    window.show();
    EXPECT_EQ(groups(window).front(),
        "GETTING STARTED: Capture an area; Capture the screen; Capture a window; Open the editor;");
    // Compact rows: titles and key caps, no details.
    EXPECT_TRUE(window.page()->findChildren<QLabel*>("itemDetail").isEmpty());
    // Every key cap on the page is collected, because the order of the caps is not checked.
    QStringList caps;
    for (const QLabel* cap : window.page()->findChildren<QLabel*>("keyCap"))
        caps << cap->text();
    EXPECT_TRUE(caps.contains("Shift+Super+W"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
