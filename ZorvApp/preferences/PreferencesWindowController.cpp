/*
 * Builds the preferences window. A sidebar list has an unselectable identity row at row 0 and one
 * row per section after it, each row holding its section number. Choosing a row calls
 * `showSection`. That retires the old pane (calling `leaving` first) and makes the new pane
 * through `makePane`, which passes `hooks_` on. `pane_` is a QPointer. Closing the window drops
 * the pane, and the next show builds it again from stored values.
 */
#include "ZorvApp/preferences/PreferencesWindowController.h"

#include "ZorvApp/kit/CloseKeys.h"
#include "ZorvApp/kit/SettingsForm.h"
#include "ZorvApp/preferences/BackgroundsPane.h"
#include "ZorvApp/preferences/CapturePane.h"
#include "ZorvApp/preferences/EditorPane.h"
#include "ZorvApp/preferences/GeneralPane.h"
#include "ZorvApp/preferences/PrefsSymbols.h"
#include "ZorvApp/preferences/RecordingPane.h"
#include "ZorvApp/preferences/SavingPane.h"
#include "ZorvApp/preferences/ShortcutsPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zorv {
namespace {

// The icon falls back to the bundled resource when the application sets no window icon.
QWidget* appIdentity()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("appIdentity"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = QIcon(QStringLiteral(":/zorvik/zorvik.svg"));
    // Renders the pixmap at the widget's device pixel ratio so the icon stays sharp on
    // high-density screens.
    icon->setPixmap(appIcon.pixmap(QSize(32, 32), row->devicePixelRatioF()));
    icon->setFixedSize(32, 32);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new QLabel(QStringLiteral("Zorvik"));
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    texts->addWidget(name);
    QLabel* version = SettingsForm::secondaryLabel(
        PreferencesWindowController::versionText(QCoreApplication::applicationVersion()));
    version->setObjectName(QStringLiteral("version"));
    texts->addWidget(version);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

QString PreferencesWindowController::versionText(const QString& version)
{
    // An empty version shows an en dash, e.g. "" gives "Version –" and "1.2" gives "Version 1.2".
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("\u2013") : version);
}

PreferencesWindowController::PreferencesWindowController(PreferencesHooks hooks)
    : QWidget(nullptr, Qt::Window)
    , hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Preferences"));
    setObjectName(QStringLiteral("preferencesWindow"));
    resize(760, 580);
    setMinimumSize(680, 460);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("preferencesSidebar"));
    sidebar_->setFixedWidth(200);
    sidebar_->setIconSize(QSize(20, 20));
    sidebar_->setSpacing(1);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setAccessibleName(QStringLiteral("Sections"));
    // The identity row has no flags and no UserRole data, so it can't be chosen and the row
    // handler skips it.
    auto* identity = new QListWidgetItem(sidebar_);
    identity->setFlags(Qt::NoItemFlags);
    QWidget* identityRow = appIdentity();
    // The row's height is taken from the identity widget's own size hint.
    identity->setSizeHint(identityRow->sizeHint());
    sidebar_->setItemWidget(identity, identityRow);
    for (const PrefsSection section : kAllPrefsSections) {
        auto* item = new QListWidgetItem(PrefsSymbols::tile(symbol(section), tint(section)), title(section), sidebar_);
        // Stores the section number, which the row handler casts back to a PrefsSection.
        item->setData(Qt::UserRole, static_cast<int>(section));
        item->setSizeHint(QSize(0, 30));
    }
    layout->addWidget(sidebar_);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* detail = new QWidget;
    detail_ = new QVBoxLayout(detail);
    detail_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detail, 1);

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        const QListWidgetItem* item = sidebar_->item(row);
        if (item && item->data(Qt::UserRole).isValid())
            showSection(static_cast<PrefsSection>(item->data(Qt::UserRole).toInt()));
    });
    // Builds the first pane during construction, so `pane()` is set before the first show.
    select(PrefsSection::general);

    CloseKeys::install(this);
}

// Moves to the centre on every call, even when the window is already open.
void PreferencesWindowController::showCentred()
{
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void PreferencesWindowController::select(PrefsSection section)
{
    // The row is the section's number plus one, because the identity row takes row 0. A changed
    // row emits `currentRowChanged`, which already shows the pane. The check below covers an
    // unchanged row, such as after a close left `pane_` empty.
    sidebar_->setCurrentRow(static_cast<int>(section) + 1);
    if (!pane_ || section != section_)
        showSection(section);
}

void PreferencesWindowController::showSection(PrefsSection section)
{
    // `leaving` runs before the pane is hidden, so it commits what it holds. `deleteLater` defers
    // the deletion until control returns to the event loop.
    if (pane_) {
        if (auto* leavingPane = qobject_cast<PrefsPane*>(pane_.data()))
            leavingPane->leaving();
        pane_->hide();
        pane_->deleteLater();
    }
    section_ = section;
    pane_ = makePane(section);
    detail_->addWidget(pane_);
    // The window title follows the section shown.
    setWindowTitle(title(section));
    // No field keeps the keyboard focus across a change of pane.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

QWidget* PreferencesWindowController::makePane(PrefsSection section)
{
    QWidget* pane = nullptr;
    switch (section) {
    case PrefsSection::general:
        pane = new GeneralPane(hooks_);
        break;
    case PrefsSection::capture:
        pane = new CapturePane;
        break;
    case PrefsSection::saving:
        pane = new SavingPane;
        break;
    case PrefsSection::editor:
        pane = new EditorPane;
        break;
    case PrefsSection::recording:
        pane = new RecordingPane;
        break;
    case PrefsSection::backgrounds:
        // Without a hook, backgrounds get the built-in placeholder and agents an empty widget.
        pane = hooks_.makeBackgroundsPane ? hooks_.makeBackgroundsPane() : new BackgroundsPlaceholder;
        break;
    case PrefsSection::agents:
        pane = hooks_.makeAgentsPane ? hooks_.makeAgentsPane() : new QWidget;
        break;
    case PrefsSection::shortcuts:
        pane = new ShortcutsPane;
        break;
    }
    const std::string_view raw = rawValue(section);
    // Names the pane from the section's raw value: a raw value "x" gives "xPane".
    pane->setObjectName(toQString(raw) + QStringLiteral("Pane"));
    return pane;
}

void PreferencesWindowController::closeEvent(QCloseEvent* event)
{
    // Leaving the screen with the window: the pane commits what it holds and is made again
    // on the next show, reading what is stored then.
    if (pane_) {
        if (auto* leavingPane = qobject_cast<PrefsPane*>(pane_.data()))
            leavingPane->leaving();
        pane_->deleteLater();
        // Cleared at once, so `showEvent` sees no pane and builds a fresh one.
        pane_ = nullptr;
    }
    QWidget::closeEvent(event);
}

void PreferencesWindowController::showEvent(QShowEvent* event)
{
    // Only after a close is there no pane. The last section chosen is rebuilt, reading the stored
    // values of that moment.
    if (!pane_)
        showSection(section_);
    QWidget::showEvent(event);
}

} // namespace zorv
