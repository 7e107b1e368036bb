/*
 * Tests the preferences window controller. Its sidebar has a non-selectable identity row 0, then
 * one row per section, and its title follows the chosen section. It remembers the section across
 * close and reopen, re-centres on each showCentred, and has closing keys that depend on whether a
 * field is being edited. Each window also hands its own hooks to its panes. SetUp makes the Agents
 * pane a plain label, so building the window needs nothing from that subsystem.
 */
#include "ZorvApp/preferences/CapturePane.h"
#include "ZorvApp/preferences/GeneralPane.h"
#include "ZorvApp/preferences/PreferencesWindowController.h"
#include "ZorvApp/preferences/SavingPane.h"

#include "PrefsFixture.h"
#include "support/TestEnvironment.h"
#include "support/qt/KeyPress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class PreferencesWindowTest : public test::PrefsFixture {
protected:
    // The base SetUp must run first so the settings file and defaults are in place before any
    // window reads them.
    void SetUp() override
    {
        PrefsFixture::SetUp();
        // Each call returns a new label, which the window uses as its Agents pane.
        hooks.makeAgentsPane = [] { return new QLabel(QStringLiteral("agents")); };
    }
};

// A new window opens on General, at its default and minimum sizes.
TEST_F(PreferencesWindowTest, OpensOnGeneralAndTitlesItselfAfterTheChosenSection)
{
    PreferencesWindowController window(hooks);
    window.showCentred();
    EXPECT_EQ(window.section(), PrefsSection::general);
    EXPECT_EQ(window.windowTitle(), "General");
    EXPECT_EQ(window.pane()->objectName(), "generalPane");
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "General");
    EXPECT_EQ(window.size(), QSize(760, 580));
    EXPECT_EQ(window.minimumSize(), QSize(680, 460));

    // Row 8 is Shortcuts because row 0 is the identity row and the eight sections fill rows 1 to
    // 8.
    window.sidebar()->setCurrentRow(8);
    EXPECT_EQ(window.section(), PrefsSection::shortcuts);
    EXPECT_EQ(window.windowTitle(), "Shortcuts");
    EXPECT_EQ(window.pane()->objectName(), "shortcutsPane");

    QStringList rows;
    // Starts at 1 to skip the identity row; every section row must carry an icon.
    for (int row = 1; row < window.sidebar()->count(); ++row) {
        rows << window.sidebar()->item(row)->text();
        EXPECT_FALSE(window.sidebar()->item(row)->icon().isNull());
    }
    EXPECT_EQ(rows,
        (QStringList { "General", "Capture", "Saving", "Editor", "Recording", "Backgrounds", "Agents", "Shortcuts" }));
    // NoItemFlags makes row 0 neither selectable nor enabled, which the next test relies on.
    EXPECT_EQ(window.sidebar()->item(0)->flags(), Qt::NoItemFlags);
}

// A real mouse click needs a window that is exposed, so the test waits for it first.
TEST_F(PreferencesWindowTest, TheIdentityRowIsNeverChosen)
{
    PreferencesWindowController window(hooks);
    window.showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    const QRect identity = window.sidebar()->visualItemRect(window.sidebar()->item(0));
    QTest::mouseClick(window.sidebar()->viewport(), Qt::LeftButton, {}, identity.center());
    EXPECT_EQ(window.section(), PrefsSection::general);
    EXPECT_EQ(window.windowTitle(), "General");
    QLabel* version = window.findChild<QLabel*>("version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), PreferencesWindowController::versionText(QCoreApplication::applicationVersion()));
    // An empty version shows an en dash in place of a number.
    EXPECT_EQ(PreferencesWindowController::versionText(""), "Version \u2013");
    EXPECT_EQ(PreferencesWindowController::versionText("0.1"), "Version 0.1");
}

TEST_F(PreferencesWindowTest, KeepsTheLastSectionAcrossClosingAndCommitsTheFileNameOnLeaving)
{
    PreferencesWindowController window(hooks);
    window.showCentred();
    window.select(PrefsSection::saving);
    auto* saving = qobject_cast<SavingPane*>(window.pane());
    ASSERT_NE(saving, nullptr);
    saving->templateField()->setText("");
    // setText emits only textChanged, so textEdited is emitted by hand to look like typing.
    emit saving->templateField()->textEdited("");
    // Leaving the Saving pane commits its field; an empty field becomes the default template.
    window.select(PrefsSection::editor); // leaving the pane commits the empty field as the default
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "Screenshot {yyyy-MM-dd} at {HH.mm.ss}");

    window.select(PrefsSection::saving);
    // After close and move(0, 0), showCentred must reopen on Saving at a centred position, not at
    // the moved one.
    window.close();
    window.move(0, 0);
    window.showCentred();
    EXPECT_EQ(window.section(), PrefsSection::saving);
    EXPECT_EQ(window.windowTitle(), "Saving");
    ASSERT_NE(qobject_cast<SavingPane*>(window.pane()), nullptr);
    EXPECT_NE(window.pos(), QPoint(0, 0));
}

// Ctrl+W, and Esc where no field is being edited, close the window as other preference
// windows do; the title that follows the pane stays.
TEST_F(PreferencesWindowTest, CtrlWAndEscCloseTheWindowUnlessAFieldIsBeingEdited)
{
    // One window is reused across all rows; each row closes it at the end.
    PreferencesWindowController window(hooks);
    struct Row {
        const char* name;
        QKeyCombination key;
        bool inField;
        bool closes;
    };
    // Esc is the only key that a field being edited takes for itself; Ctrl+W closes even while
    // typing.
    const Row rows[] = {
        { "ctrl_w", Qt::CTRL | Qt::Key_W, false, true },
        { "ctrl_w_while_typing", Qt::CTRL | Qt::Key_W, true, true },
        { "escape", QKeyCombination(Qt::Key_Escape), false, true },
        { "escape_while_typing", QKeyCombination(Qt::Key_Escape), true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Selecting before showing checks that the section chosen while hidden is the one shown.
        window.select(PrefsSection::saving);
        window.showCentred();
        // The window must be active, or the key would not reach the focused widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kPatience));
        auto* saving = qobject_cast<SavingPane*>(window.pane());
        ASSERT_NE(saving, nullptr);
        if (row.inField)
            saving->templateField()->setFocus();
        else
            window.sidebar()->setFocus();
        // The key goes to whichever widget holds focus, as a real keypress would.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, row.key.key(), row.key.keyboardModifiers());
        EXPECT_EQ(window.isVisible(), !row.closes);
        // Whether or not it closed, the title stays on the selected section.
        EXPECT_EQ(window.windowTitle(), "Saving");
        window.close();
    }
    window.showCentred();
    EXPECT_EQ(window.windowTitle(), "Saving");
    EXPECT_EQ(window.section(), PrefsSection::saving);
}

// Esc in a number field first leaves the field, keeping what was typed; the second closes.
TEST_F(PreferencesWindowTest, EscFromTheMaximumHeightFieldClosesOnTheSecondPress)
{
    // Esc in the max-height number field is handled in two steps.
    PreferencesWindowController window(hooks);
    window.select(PrefsSection::capture);
    window.showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kPatience));
    auto* capture = qobject_cast<CapturePane*>(window.pane());
    ASSERT_NE(capture, nullptr);
    capture->maxHeight()->setFocus();
    capture->maxHeight()->selectAll();
    // selectAll first, so the typed "30000" replaces the current value instead of adding to it.
    QTest::keyClicks(capture->maxHeight(), "30000");
    test::pressKey(&window, QKeyCombination(Qt::Key_Escape));
    EXPECT_TRUE(window.isVisible()) << "the first leaves the field";
    EXPECT_FALSE(capture->maxHeight()->hasFocus());
    // The first Esc leaves the field, and what was typed is already stored.
    EXPECT_EQ(Settings::intValue(SettingsKey::scrollMaxHeight), 30000);
    test::pressKey(&window, QKeyCombination(Qt::Key_Escape));
    EXPECT_FALSE(window.isVisible()) << "the second closes";
}

// Each window's panes reach the hooks that window was made with, and no other's.
TEST_F(PreferencesWindowTest, EachWindowsPanesUseTheHooksItWasMadeWith)
{
    // State for one window's hooks. Both Side objects are declared before the windows, so they
    // outlive the lambdas that hold references to them.
    struct Side {
        int entries = 20;
        int prunes = 0;
        QStringList asked;
    };
    Side first;
    Side second;
    // Builds hooks whose lambdas capture one Side by reference and a label text by value.
    const auto hooksOf = [](Side& side, const QString& agents) {
        PreferencesHooks made;
        made.historyCount = [&side] { return side.entries; };
        made.pruneHistory = [&side] { ++side.prunes; };
        made.confirmDelete = [&side](QWidget*, const QString& title, const QString&) {
            side.asked << title;
            return true;
        };
        made.makeAgentsPane = [agents] { return new QLabel(agents); };
        return made;
    };
    PreferencesWindowController firstWindow(hooksOf(first, "first agents"));
    PreferencesWindowController secondWindow(hooksOf(second, "second agents"));

    auto* general = qobject_cast<GeneralPane*>(firstWindow.pane());
    ASSERT_NE(general, nullptr);
    // 20 entries and "Last 5" take the asking path, so the first window's hooks record one
    // question and one prune.
    choose(general->historyPicker(), "Last 5");
    EXPECT_EQ(first.asked, QStringList { "Delete older screenshots?" });
    EXPECT_EQ(first.prunes, 1);
    EXPECT_TRUE(second.asked.isEmpty());
    EXPECT_EQ(second.prunes, 0);

    firstWindow.select(PrefsSection::agents);
    secondWindow.select(PrefsSection::agents);
    // Each Agents pane's text shows which window's factory built it.
    auto* firstAgents = qobject_cast<QLabel*>(firstWindow.pane());
    auto* secondAgents = qobject_cast<QLabel*>(secondWindow.pane());
    ASSERT_TRUE(firstAgents && secondAgents);
    EXPECT_EQ(firstAgents->text(), "first agents");
    EXPECT_EQ(secondAgents->text(), "second agents");
}

// Every section round-trips through its raw value. Raw values match exactly and case-sensitively,
// so a title, an empty string, an unknown name or a trailing space is rejected.
TEST(PrefsSectionNames, AcceptExactlyTheEightRawValues)
{
    for (const PrefsSection section : kAllPrefsSections)
        EXPECT_EQ(prefsSectionFromRaw(rawValue(section)), section);
    for (const char* other : { "General", "", "help", "shortcuts " })
        EXPECT_EQ(prefsSectionFromRaw(other), std::nullopt) << other;
    EXPECT_EQ(title(PrefsSection::backgrounds), "Backgrounds");
    EXPECT_EQ(symbol(PrefsSection::agents), "sparkles");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
