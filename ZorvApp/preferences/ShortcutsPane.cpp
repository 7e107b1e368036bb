/*
 * Builds the shortcuts preferences pane, with one row per hot-key action under the titled sections
 * that groups() lists. Each row holds a ShortcutField, which shows the shortcut stored in Settings
 * when it is made and writes every later change straight back through its recorder's onChange. The
 * pane keeps an (action, field) list in row order so that field() can look a row up. Above the
 * rows, a button opens the desktop's keyboard settings: keyboardSettingsCommand picks the command,
 * and when nothing can be started a message box explains instead.
 */
#include "ZorvApp/preferences/ShortcutsPane.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/preferences/PrefsSymbols.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zorv {
namespace {

QString titleOf(HotkeyAction action)
{
    const std::string_view text = title(action);
    return toQString(text);
}

} // namespace

// The object name is the action's raw value, so a field can be found by name as well as through
// ShortcutsPane::field.
ShortcutField::ShortcutField(HotkeyAction action, QWidget* parent)
    : QWidget(parent)
    , recorder_(new ShortcutRecorder)
    , clear_(new QToolButton)
{
    const std::string_view raw = rawValue(action);
    setObjectName(toQString(raw));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    recorder_->setAccessibleName(titleOf(action));
    recorder_->setShortcut(Settings::shortcut(action));
    clear_->setIcon(
        PrefsSymbols::glyph(QStringLiteral("xmark.circle.fill"), palette().color(QPalette::PlaceholderText)));
    clear_->setAutoRaise(true);
    clear_->setToolTip(QStringLiteral("Clear shortcut"));
    clear_->setAccessibleName(QStringLiteral("Clear shortcut"));
    clear_->setFixedSize(20, 20);
    clear_->setIconSize(QSize(14, 14));
    // Hidden, not removed: the recorders of every row stay lined up.
    QSizePolicy keep = clear_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keep);
    // The clear button shows only while the recorder holds a shortcut. Clicking it goes through
    // the recorder's clearShortcut, not through Settings directly.
    clear_->setVisible(recorder_->shortcut().has_value());
    connect(clear_, &QToolButton::clicked, recorder_, &ShortcutRecorder::clearShortcut);
    // Each recorded or cleared value is stored for this action at once, with std::nullopt meaning
    // cleared. The clear button's visibility is kept in step with it.
    recorder_->onChange = [this, action](const std::optional<Shortcut>& shortcut) {
        Settings::setShortcut(shortcut, action);
        clear_->setVisible(shortcut.has_value());
    };
    layout->addWidget(recorder_);
    layout->addWidget(clear_);
    // A fixed width keeps the fields of every row the same size in the form's column.
    setFixedWidth(186);
}

const std::vector<ShortcutsPane::Group>& ShortcutsPane::groups()
{
    using A = HotkeyAction;
    // A function-local static is built once, on the first call. Its order is the order of the
    // sections and of the rows within them. An empty footer means that group gets no footer line.
    static const std::vector<Group> list {
        { QStringLiteral("Capture"),
            { A::area, A::fullscreen, A::anyWindow, A::activeWindow, A::scrollingCapture, A::repeatArea }, {} },
        { QStringLiteral("Record"), { A::recordScreen, A::recordArea, A::recordWindow, A::pauseRecording },
            QStringLiteral("Press a record shortcut again to stop.") },
        { QStringLiteral("Tools"), { A::reopenLast, A::history, A::recognizeText, A::pickColor }, {} },
    };
    return list;
}

ShortcutsPane::ShortcutsPane(QWidget* parent)
    : PrefsPane(parent)
{
    SettingsForm& f = form();
    auto* intro = new QWidget;
    auto* introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(4, 0, 4, 0);
    introColumn->setSpacing(6);
    introColumn->addWidget(SettingsForm::secondaryLabel(
        QStringLiteral("Click a shortcut, then press the keys. Include Ctrl, Alt or Super.")));
    introColumn->addWidget(SettingsForm::secondaryLabel(
        QStringLiteral("A shortcut another program already holds can't reach Zorvik. Free it in your desktop's "
                       "keyboard settings first: GNOME Settings \u25B8 Keyboard \u25B8 Keyboard Shortcuts, KDE System "
                       "Settings \u25B8 Shortcuts, or Xfce Settings \u25B8 Keyboard \u25B8 Application Shortcuts.")));
    auto* open = new QPushButton(QStringLiteral("Open Keyboard Settings"));
    open->setObjectName(QStringLiteral("openKeyboardSettings"));
    open->setAutoDefault(false);
    QFont small = open->font();
    // pointSizeF is -1 when the font is sized in pixels. In that case the font is left as it is
    // rather than set to a negative size.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() - 1);
    open->setFont(small);
    connect(open, &QPushButton::clicked, this, &ShortcutsPane::openKeyboardSettings);
    introColumn->addWidget(open, 0, Qt::AlignLeft);
    f.addFooterWidget(intro);

    for (const Group& group : groups()) {
        f.addSection(group.title);
        for (const HotkeyAction action : group.actions) {
            auto* shortcut = new ShortcutField(action);
            // The (action, field) pairs are recorded in row order for field() to search.
            fields_.emplace_back(action, shortcut);
            // Only the activeWindow row gets an explanatory subtitle. Every other row passes an
            // empty one.
            f.addRow(new RowLabel(titleOf(action),
                         action == HotkeyAction::activeWindow
                             ? QStringLiteral("Grabs the frontmost window without clicking.")
                             : QString()),
                shortcut);
        }
        // With the groups as listed, only the Record section gets a footer.
        if (!group.footer.isEmpty())
            f.addFooter(group.footer);
    }
}

// A linear search over the rows. It returns nullptr for an action that is in no group.
ShortcutField* ShortcutsPane::field(HotkeyAction action) const
{
    for (const auto& [candidate, shortcut] : fields_)
        if (candidate == action)
            return shortcut;
    return nullptr;
}

QStringList ShortcutsPane::keyboardSettingsCommand(
    const std::function<bool(const QString& program)>& installed, const QString& desktop)
{
    // The running desktop's own settings first, then any other that is installed.
    const std::pair<const char*, QStringList> known[] = {
        { "GNOME", { QStringLiteral("gnome-control-center"), QStringLiteral("keyboard") } },
        { "KDE", { QStringLiteral("systemsettings"), QStringLiteral("kcm_keys") } },
        { "XFCE", { QStringLiteral("xfce4-keyboard-settings") } },
        { "MATE", { QStringLiteral("mate-keyboard-properties") } },
        { "X-Cinnamon", { QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard") } },
        { "LXQt", { QStringLiteral("lxqt-config-input") } },
    };
    // The desktop value may be a colon-separated list. For example, "ubuntu:GNOME" splits into
    // ubuntu and GNOME, and names are matched case-insensitively.
    const QStringList running = desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The first pass accepts only a desktop that is running and has its program installed. For
    // "KDE" with only xfce4-keyboard-settings installed, this pass finds nothing, and the second
    // pass returns the XFCE command, the first installed one in table order.
    for (const auto& [name, command] : known)
        if (running.contains(QLatin1String(name), Qt::CaseInsensitive) && installed(command.front()))
            return command;
    for (const auto& [name, command] : known)
        if (installed(command.front()))
            return command;
    // An empty list tells the caller that no known settings program is installed.
    return {};
}

void ShortcutsPane::openKeyboardSettings()
{
    // A program counts as installed when findExecutable locates it on the search path.
    const QStringList command = keyboardSettingsCommand(
        [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); },
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // The first element is the program and the rest are its arguments. If it can't be started, the
    // message box below is shown instead.
    if (!command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1)))
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Keyboard Settings"),
        QStringLiteral("Zorvik can't open this desktop's keyboard settings. Look for Keyboard "
                       "Shortcuts in your desktop's settings, and turn off any shortcut you "
                       "want Zorvik to use."),
        QMessageBox::Ok, this);
    // The box is opened without blocking and deletes itself once closed. The pane is its parent.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace zorv
