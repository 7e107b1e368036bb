/*
 * Checks the shortcuts preferences pane. The pane must list every hotkey action by group with its
 * current combination. Recording or clearing must write the setting at once and emit the shared
 * shortcutsChanged notice. A HotKeyCenter that reapplies shortcuts on that notice must register a
 * new combination, and log and leave out one the system refuses. keyboardSettingsCommand must
 * choose the running desktop's keyboard tool, or else any installed one.
 */
#include "ZorvApp/preferences/ShortcutsPane.h"
#include "ZorvApp/shell/HotKeyCenter.h"
#include "core/shortcut/KeyTable.h"

#include "PrefsFixture.h"
#include "fakes/FakeGlobalHotKeys.h"
#include "support/qt/LogLines.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using ShortcutsPaneTest = test::PrefsFixture;

TEST_F(ShortcutsPaneTest, ListsEveryActionWithItsShortcutAndAClearButtonOnlyWhenSet)
{
    ShortcutsPane pane;
    // The six actions that show a combination in the fixture's settings. Every other action must
    // show the "Add Shortcut" placeholder and a hidden clear button.
    const std::map<HotkeyAction, QString> set {
        { HotkeyAction::area, "Shift+Super+2" },
        { HotkeyAction::fullscreen, "Shift+Super+1" },
        { HotkeyAction::recordScreen, "Alt+Shift+Super+1" },
        { HotkeyAction::recordArea, "Alt+Shift+Super+2" },
        { HotkeyAction::reopenLast, "Shift+Super+E" },
        { HotkeyAction::recognizeText, "Ctrl+Alt+Super+O" },
    };
    int rows = 0;
    // Walks every group in order and counts the rows, so the total checked below covers all
    // groups. field() must return a field for each action listed.
    for (const auto& group : ShortcutsPane::groups())
        for (const HotkeyAction action : group.actions) {
            // Names the action in any failure, since the loop body is shared by all fourteen rows.
            SCOPED_TRACE(std::string(rawValue(action)));
            ++rows;
            ShortcutField* field = pane.field(action);
            ASSERT_NE(field, nullptr);
            const auto found = set.find(action);
            EXPECT_EQ(field->recorder()->text(), found == set.end() ? QStringLiteral("Add Shortcut") : found->second);
            // The clear button is hidden exactly when the action has no stored combination. Its
            // tooltip is the same either way.
            EXPECT_EQ(field->clearButton()->isHidden(), found == set.end());
            EXPECT_EQ(field->clearButton()->toolTip(), "Clear shortcut");
        }
    EXPECT_EQ(rows, 14);
    EXPECT_EQ(ShortcutsPane::groups()[0].actions.front(), HotkeyAction::area);
    // Only the second group carries a footer. Reading indexes 0 to 2 relies on there being at
    // least three groups.
    EXPECT_EQ(ShortcutsPane::groups()[1].footer, "Press a record shortcut again to stop.");
    EXPECT_TRUE(ShortcutsPane::groups()[0].footer.isEmpty());
    EXPECT_TRUE(ShortcutsPane::groups()[2].footer.isEmpty());

    // Only "Capture active window" explains itself.
    int details = 0;
    // Searches every RowLabel below the pane; exactly one may have a detail line, and it must be
    // the active-window row.
    for (const RowLabel* label : pane.findChildren<RowLabel*>())
        if (label->detail()) {
            ++details;
            EXPECT_EQ(label->title()->text(), "Capture active window");
            EXPECT_EQ(label->detail()->text(), "Grabs the frontmost window without clicking.");
        }
    EXPECT_EQ(details, 1);
}

TEST_F(ShortcutsPaneTest, ClearingAndRecordingStoreAtOnceAndAnnounceTheChange)
{
    ShortcutsPane pane;
    // Counts shortcutsChanged emissions. Each clear or recording must add exactly one, so the
    // count goes 1 and then 2.
    QSignalSpy changed(&SettingsNotifier::shared(), &SettingsNotifier::shortcutsChanged);

    ShortcutField* area = pane.field(HotkeyAction::area);
    area->clearButton()->click();
    // The clear is written immediately, with no confirm step: the setting reads back empty.
    EXPECT_EQ(Settings::stringValue(shortcutSettingsKey(HotkeyAction::area)), "");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(area->recorder()->text(), "Add Shortcut");
    EXPECT_TRUE(area->clearButton()->isHidden());

    ShortcutField* history = pane.field(HotkeyAction::history);
    // Clicking the recorder puts it into recording mode, which its "Type shortcut…" text shows.
    history->recorder()->click();
    EXPECT_EQ(history->recorder()->text(), "Type shortcut…");
    // Qt's Meta modifier is shown as "Super". So Alt+Meta+K is stored and displayed as
    // "Alt+Super+K".
    QTest::keyClick(history->recorder(), Qt::Key_K, Qt::AltModifier | Qt::MetaModifier);
    const std::optional<Shortcut> stored = Settings::shortcut(HotkeyAction::history);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->displayString(), "Alt+Super+K");
    // The raw setting holds the Shortcut's encoded() form, so the string setting and
    // Settings::shortcut agree.
    EXPECT_EQ(
        Settings::stringValue(shortcutSettingsKey(HotkeyAction::history)), QString::fromStdString(stored->encoded()));
    EXPECT_EQ(history->recorder()->text(), "Alt+Super+K");
    EXPECT_FALSE(history->clearButton()->isHidden());
    EXPECT_EQ(changed.count(), 2);

    // The pane doesn't compare actions: the same keys for a second one are stored for both.
    ShortcutField* color = pane.field(HotkeyAction::pickColor);
    color->recorder()->click();
    QTest::keyClick(color->recorder(), Qt::Key_K, Qt::AltModifier | Qt::MetaModifier);
    // Both actions now read back the identical Shortcut.
    EXPECT_EQ(Settings::shortcut(HotkeyAction::pickColor), stored);
    EXPECT_EQ(Settings::shortcut(HotkeyAction::history), stored);
}

// What the shell does on the change notice: the new combination is grabbed at once, and one
// another program holds is logged and left out while the others keep working.
TEST_F(ShortcutsPaneTest, ARecordedShortcutIsRegisteredAtOnceAndATakenOneIsRefused)
{
    auto fake = std::make_unique<test::FakeGlobalHotKeys>();
    // A raw pointer is kept because ownership of the fake moves into the center on the next line.
    test::FakeGlobalHotKeys* keys = fake.get();
    HotKeyCenter center(std::move(fake));
    std::vector<std::uint32_t> ids;
    // Each action gets a no-op handler; only registration is under test here.
    const auto handlers = [](HotkeyAction) { return [] {}; };
    // applyShortcuts appends one id per registered combination, so ids counts what is grabbed. The
    // fixture starts with six.
    center.applyShortcuts(ids, handlers);
    QObject context;
    // Queued, so the reapply runs only when events are processed, as in the shell. That is why
    // processEvents follows each recording.
    QObject::connect(
        &SettingsNotifier::shared(), &SettingsNotifier::shortcutsChanged, &context,
        [&] { center.applyShortcuts(ids, handlers); }, Qt::QueuedConnection);
    ASSERT_EQ(ids.size(), 6u);

    ShortcutsPane pane;
    ShortcutField* history = pane.field(HotkeyAction::history);
    history->recorder()->click();
    QTest::keyClick(history->recorder(), Qt::Key_K, Qt::AltModifier | Qt::MetaModifier);
    QCoreApplication::processEvents();
    const Shortcut k = *Settings::shortcut(HotkeyAction::history);
    // press returns true only when some registered handler answers that key and modifiers.
    EXPECT_TRUE(keys->press(k.keyCode, k.modifiers));
    EXPECT_EQ(ids.size(), 7u);

    test::LogLines log;
    const keytable::Key* j = keytable::byKeysym('j');
    ASSERT_NE(j, nullptr);
    // The fake refuses Alt+Super+J with status 2. The log line below must carry that same status.
    keys->refusals[{ j->keyCode, Shortcut::option | Shortcut::command }] = 2;
    ShortcutField* color = pane.field(HotkeyAction::pickColor);
    color->recorder()->click();
    QTest::keyClick(color->recorder(), Qt::Key_J, Qt::AltModifier | Qt::MetaModifier);
    // The setting is stored even though registering it will fail.
    ASSERT_EQ(Settings::shortcut(HotkeyAction::pickColor)->keyCode, j->keyCode);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.lines.contains("Zorvik: failed to register hotkey (status 2)"))
        << log.lines.join('\n').toStdString();
    // Still seven ids: the refused combination is not added, and the earlier K registration keeps
    // answering.
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_TRUE(keys->press(k.keyCode, k.modifiers));
}

TEST(KeyboardSettings, OpensTheRunningDesktopsOwnSettingsElseAnyInstalled)
{
    struct Row {
        const char* name;
        std::set<QString> installed;
        QString desktop;
        QStringList command;
    };
    // Each row pairs the installed programs and the desktop string with the expected command.
    // "ubuntu:GNOME" shows that a colon-separated desktop list still matches GNOME. The last row
    // expects an empty command when nothing is installed.
    const Row rows[] = {
        { "gnome", { "gnome-control-center", "systemsettings" }, "ubuntu:GNOME",
            { "gnome-control-center", "keyboard" } },
        { "kde", { "gnome-control-center", "systemsettings" }, "KDE", { "systemsettings", "kcm_keys" } },
        { "unknown_desktop_takes_any", { "xfce4-keyboard-settings" }, "openbox", { "xfce4-keyboard-settings" } },
        { "nothing_installed", {}, "GNOME", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The installed-check lambda answers from the row's set, so no real PATH lookup happens.
        EXPECT_EQ(ShortcutsPane::keyboardSettingsCommand(
                      [&](const QString& program) { return row.installed.count(program) != 0; }, row.desktop),
            row.command);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
