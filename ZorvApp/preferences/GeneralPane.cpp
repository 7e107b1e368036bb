/*
 * Builds the general preferences page: launch at startup, what happens after every capture, and
 * how many screenshots and recordings history keeps. Each history picker offers a fixed set of
 * limits, and a stored limit that isn't one of them is shown as a fallback. Choosing a limit
 * counts through the hooks the entries it would delete, asks before deleting any, then stores the
 * limit and runs the matching prune hook. The hooks may replace the confirmation dialog; without
 * that hook the pane asks with its own message box.
 */
#include "ZorvApp/preferences/GeneralPane.h"

#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/preferences/LaunchAtStartup.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace zorv {
namespace {

QComboBox* limitPicker(const char* key, std::initializer_list<int> choices)
{
    auto* picker = new QComboBox;
    picker->setObjectName(QString::fromLatin1(key));
    picker->setMinimumWidth(96);
    for (const int choice : choices)
        picker->addItem(QStringLiteral("Last %1").arg(choice), choice);
    return picker;
}

bool askToDelete(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
    QPushButton* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Cancel is the default, so Enter keeps the entries; only a click on Delete returns true, and
    // closing the box counts as no.
    box.setDefaultButton(QMessageBox::Cancel);
    DialogFit::fitTitle(box);
    box.exec();
    return box.clickedButton() == remove;
}

} // namespace

int GeneralPane::shownLimit(
    std::int64_t stored, std::int64_t low, std::int64_t high, std::initializer_list<int> choices, int fallback)
{
    // The stored value is clamped, then shown only if it equals a choice: with choices 5, 25, 100,
    // 500 and fallback 500, a stored 25 shows 25, while 5000 clamps to 1000 and 30 stays 30, and
    // both show 500.
    const std::int64_t clamped = std::clamp(stored, low, high);
    for (const int choice : choices)
        if (choice == clamped)
            return choice;
    return fallback;
}

GeneralPane::GeneralPane(PreferencesHooks hooks, QWidget* parent)
    : PrefsPane(parent)
    , hooks_(std::move(hooks))
{
    SettingsForm& f = form();
    f.addSection();
    launch_ = toggle("launchAtStartup");
    f.addRow(QStringLiteral("Launch at startup"), {}, launch_);
    model().bindToggle(
        launch_, [] { return LaunchAtStartup::isEnabled(); },
        [](bool on) {
            // set returns error text on failure, and that text is shown in a toast.
            if (const std::optional<QString> error = LaunchAtStartup::set(on))
                Toast::show(QStringLiteral("Couldn't change launch at startup: ") + *error, true);
        });

    f.addSection(QStringLiteral("After every capture"));
    addToggle(QStringLiteral("Copy to clipboard"), {}, SettingsKey::copyToClipboard);
    addToggle(QStringLiteral("Show thumbnail in the corner"), {}, SettingsKey::showQuickAccess);
    addToggle(QStringLiteral("Play a sound"), {}, SettingsKey::playSound);
    addToggle(QStringLiteral("Save to the screenshots folder"),
        QStringLiteral("Off keeps captures on the clipboard and in History only. Set the folder in Saving."),
        SettingsKey::autoSave);

    f.addSection(QStringLiteral("History"));
    history_ = limitPicker(SettingsKey::historyLimit, { 5, 25, 100, 500 });
    f.addRow(QStringLiteral("Keep recent screenshots"),
        QStringLiteral("Older ones are deleted. Annotations stay editable until then."), history_);
    model().bindCombo(
        history_,
        [] {
            // Screenshots are limited to 1..1000 and fall back to 500; recordings below are
            // limited to 1..100 and fall back to 10.
            return shownLimit(Settings::intValue(SettingsKey::historyLimit), 1, 1000, { 5, 25, 100, 500 }, 500);
        },
        [this](const QVariant& choice) { changeLimit(SettingsKey::historyLimit, choice.toInt(), 1, 1000, false); });

    recordings_ = limitPicker(SettingsKey::recordingHistoryLimit, { 5, 10, 25, 50 });
    f.addRow(QStringLiteral("Keep recent recordings"),
        QStringLiteral("Kept so you can edit them again. Each one stores its full video, so more take more space."),
        recordings_);
    model().bindCombo(
        recordings_,
        [] {
            return shownLimit(Settings::intValue(SettingsKey::recordingHistoryLimit), 1, 100, { 5, 10, 25, 50 }, 10);
        },
        [this](
            const QVariant& choice) { changeLimit(SettingsKey::recordingHistoryLimit, choice.toInt(), 1, 100, true); });
}

bool GeneralPane::changeLimit(const char* key, int limit, int low, int high, bool recordings)
{
    const int value = std::clamp(limit, low, high);
    const std::function<int()>& count = recordings ? hooks_.recordingCount : hooks_.historyCount;
    // With no count hook nothing is doomed; with 30 screenshots kept and a new limit of 25, doomed
    // is 5.
    const int doomed = count ? count() - value : 0;
    // Pruning can't be undone: a smaller limit that deletes entries asks first.
    if (doomed > 0) {
        const QString title
            = recordings ? QStringLiteral("Delete older recordings?") : QStringLiteral("Delete older screenshots?");
        const QString what = recordings
            ? (doomed == 1 ? QStringLiteral("1 older recording and its video")
                           : QStringLiteral("%1 older recordings and their videos").arg(doomed))
            : (doomed == 1 ? QStringLiteral("1 older screenshot") : QStringLiteral("%1 older screenshots").arg(doomed));
        const QString text
            = QStringLiteral("Keeping the last %1 deletes %2. This can't be undone.").arg(value).arg(what);
        // A confirmDelete hook, when given, replaces the message box.
        const bool go = hooks_.confirmDelete ? hooks_.confirmDelete(this, title, text) : askToDelete(this, title, text);
        // Declining returns false, leaving both the setting and the entries unchanged.
        if (!go)
            return false;
    }
    // The clamped limit is stored before the prune hook runs, and the call returns true whether or
    // not anything was deleted.
    Settings::setInt(key, value);
    const std::function<void()>& prune = recordings ? hooks_.pruneRecordings : hooks_.pruneHistory;
    if (prune)
        prune();
    return true;
}

} // namespace zorv
