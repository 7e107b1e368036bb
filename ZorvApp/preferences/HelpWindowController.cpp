/*
 * Builds the help window: a sidebar of topics, a search field, and a page in a scroll area that is
 * rebuilt from scratch after every change. The state is held in `selection_`, `query_` and
 * `revision_`. Typing, picking a sidebar row, `show` and `openTopic` each update that state and
 * then call `rebuild`. `rebuild` first brings the sidebar in line with `selection_`. It then makes
 * one of three pages: search results, the all-shortcuts page, or a single topic. Topics are read
 * again on each rebuild, so shortcuts changed in settings show up the next time the page is built.
 */
#include "ZorvApp/preferences/HelpWindowController.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/CloseKeys.h"
#include "ZorvApp/preferences/PrefsSymbols.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zorv {
namespace {

// Converts the core library's std::string text to a QString, which `fromStdString` reads as UTF-8.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Takes the palette's own text colour at 60% opacity, so dimmed text follows a light or a dark
// palette.
QColor secondaryColour()
{
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(0.6F);
    return colour;
}

// Sets plain text format, so a title or detail containing `<` or `&` shows as typed rather than
// being read as rich text.
QLabel* text(const QString& content, int pixelSize, QFont::Weight weight, bool secondary, bool wrap)
{
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryColour());
        label->setPalette(palette);
    }
    label->setWordWrap(wrap);
    return label;
}

// Builds a 26 px bold title, then a dimmed 14 px intro only when one is given; the search-results
// page passes no intro.
QWidget* pageHeader(const QString& title, const std::optional<QString>& intro)
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* heading = text(title, 26, QFont::Bold, false, true);
    heading->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(heading);
    if (intro) {
        QLabel* body = text(*intro, 14, QFont::Normal, true, true);
        body->setObjectName(QStringLiteral("pageIntro"));
        column->addWidget(body);
    }
    return header;
}

// Takes the font by value and returns the changed copy. Both section labels and result-group
// buttons use it, so the two look the same.
QFont sectionFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QLabel* sectionLabel(const QString& title)
{
    QLabel* label = text(title.toUpper(), 11, QFont::DemiBold, true, false);
    // `text` sets only size and weight, so the font is set again here to add the letter spacing.
    label->setFont(sectionFont(label->font()));
    label->setObjectName(QStringLiteral("sectionLabel"));
    return label;
}

// Makes one cap per key. A fixed size policy keeps each cap as wide as its text (at least 24 px)
// instead of stretching across the row.
QLabel* keyCap(const QString& key)
{
    QLabel* cap = text(key, 12, QFont::Medium, false, false);
    cap->setObjectName(QStringLiteral("keyCap"));
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumWidth(24);
    cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cap->setStyleSheet(
        QStringLiteral("QLabel#keyCap { padding: 3px 8px; border-radius: 5px; "
                       "background: rgba(127, 127, 127, 0.12); border: 1px solid rgba(127, 127, 127, 0.35); }"));
    cap->setAccessibleName(key);
    return cap;
}

// Lays out a topic's items as rows. Compact rows drop the detail line and use 9 px padding instead
// of 14.
QWidget* itemList(const std::vector<HelpItem>& items, bool compact)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("itemList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const HelpItem& item : items) {
        // A divider goes only before the second and later rows: three items give three rows and
        // two dividers.
        if (!first) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: rgba(127, 127, 127, 0.25);"));
            column->addWidget(divider);
        }
        first = false;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("helpItem"));
        row->setAccessibleName(q(item.title));
        auto* line = new QHBoxLayout(row);
        const int padding = compact ? 9 : 14;
        line->setContentsMargins(0, padding, 0, padding);
        line->setSpacing(24);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel* title = text(q(item.title), 14, QFont::DemiBold, false, true);
        title->setObjectName(QStringLiteral("itemTitle"));
        texts->addWidget(title);
        if (!compact) {
            QLabel* detail = text(q(item.detail), 13, QFont::Normal, true, true);
            detail->setObjectName(QStringLiteral("itemDetail"));
            texts->addWidget(detail);
        }
        // The text column gets stretch 1, so any key caps are pushed to the right edge.
        line->addLayout(texts, 1);
        if (!item.keys.empty()) {
            auto* keys = new QHBoxLayout;
            keys->setSpacing(4);
            for (const std::string& key : item.keys)
                keys->addWidget(keyCap(q(key)));
            line->addLayout(keys);
            // Caps sit at the top, level with the title, even when the detail wraps over several
            // lines.
            line->setAlignment(keys, Qt::AlignTop);
        }
        column->addWidget(row);
    }
    return list;
}

QWidget* group(QWidget* label, QWidget* list)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("topicGroup"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label, 0, Qt::AlignLeft);
    column->addWidget(list);
    return box;
}

} // namespace

// Asks Settings for each action's shortcut at call time, so every rebuild sees the shortcuts
// stored now.
std::vector<HelpTopic> HelpWindowController::currentTopics()
{
    return HelpContent::topics([](HotkeyAction action) { return Settings::shortcut(action); });
}

HelpWindowController::HelpWindowController()
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("Zorvik Help"));
    setObjectName(QStringLiteral("helpWindow"));
    resize(900, 640);
    setMinimumSize(720, 480);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* side = new QWidget;
    side->setMinimumWidth(190);
    side->setMaximumWidth(260);
    side->setFixedWidth(210);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(8, 10, 8, 8);
    sideColumn->setSpacing(8);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("helpSearch"));
    search_->setPlaceholderText(QStringLiteral("Search help"));
    search_->setAccessibleName(QStringLiteral("Search help"));
    search_->setClearButtonEnabled(true);
    sideColumn->addWidget(search_);
    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("helpSidebar"));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(18, 18));
    sidebar_->setAccessibleName(QStringLiteral("Topics"));
    const QColor symbolColour = QColor(0, 122, 255);
    // Each topic row carries its id under Qt::UserRole; the selection handler and `rebuild` both
    // match on that id.
    for (const HelpTopic& topic : currentTopics()) {
        auto* item = new QListWidgetItem(
            PrefsSymbols::glyph(q(topic.symbol), symbolColour, Qt::white), q(topic.title), sidebar_);
        item->setData(Qt::UserRole, q(topic.id));
        item->setSizeHint(QSize(0, 28));
    }
    // The spacer row has no flags and no UserRole data, so it can't be selected and the handler
    // below skips it.
    auto* gap = new QListWidgetItem(sidebar_);
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(QSize(0, 14));
    // "All shortcuts" sits below the spacer, apart from the regular topics.
    const HelpTopic& all = HelpContent::shortcutsTopic();
    auto* shortcuts
        = new QListWidgetItem(PrefsSymbols::glyph(q(all.symbol), symbolColour, Qt::white), q(all.title), sidebar_);
    shortcuts->setData(Qt::UserRole, q(all.id));
    shortcuts->setSizeHint(QSize(0, 28));
    sideColumn->addWidget(sidebar_, 1);
    layout->addWidget(side);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("helpPage"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);

    // Clearing the field in `show` and `openTopic` happens with this signal blocked, so those
    // paths rebuild once rather than twice.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        query_ = typed;
        rebuild();
    });
    // A null item (the current row was cleared) or one without an id (the spacer) leaves the
    // selection unchanged.
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item || !item->data(Qt::UserRole).isValid())
            return;
        selection_ = item->data(Qt::UserRole).toString();
        rebuild();
    });
    // Builds the first page here, so `page()` has content before the window is ever shown.
    rebuild();
    CloseKeys::install(this);
}

HelpWindowController& HelpWindowController::shared()
{
    // Created on first use and never deleted, so the one window lasts for the whole process.
    static HelpWindowController* controller = new HelpWindowController;
    return *controller;
}

void HelpWindowController::show(const std::optional<QString>& topic)
{
    // Without a topic the previous selection stays.
    if (topic)
        selection_ = *topic;
    query_.clear();
    // Counts calls to `show`; nothing else in this file changes it.
    ++revision_;
    {
        // The blocker keeps `clear()` from firing `textChanged`; `query_` was already cleared
        // directly above.
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    rebuild();
    // Only a window that isn't open yet is moved to the centre. A widget with no screen yet falls
    // back to the primary screen.
    if (!isVisible()) {
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::show();
    raise();
    activateWindow();
}

void HelpWindowController::openTopic(const QString& id)
{
    {
        // Blocked for the same reason as in `show`; the single rebuild comes at the end.
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    query_.clear();
    selection_ = id;
    rebuild();
}

QWidget* HelpWindowController::page() const
{
    return scroll_->widget();
}

// Rebuilds the whole page from the current model. It is the only place the sidebar highlight and
// the page are set.
void HelpWindowController::rebuild()
{
    const std::vector<HelpTopic> topics = currentTopics();
    {
        // Blocked so that `setCurrentItem` doesn't emit `currentItemChanged` and re-enter
        // `rebuild` through the handler.
        const QSignalBlocker quiet(sidebar_);
        QListWidgetItem* current = nullptr;
        // Looks for the row whose id equals `selection_`. With no selection, or an id no row has,
        // `current` stays null and the highlight is cleared.
        for (int row = 0; row < sidebar_->count(); ++row)
            if (selection_ && sidebar_->item(row)->data(Qt::UserRole).toString() == *selection_)
                current = sidebar_->item(row);
        sidebar_->setCurrentItem(current);
        if (!current)
            sidebar_->clearSelection();
    }

    // A new content widget each time; the old one is dropped at the end by `setWidget`.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("helpContent"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(40, 32, 40, 32);
    auto* column = new QVBoxLayout;
    column->setSpacing(28);
    auto* holder = new QWidget;
    holder->setMaximumWidth(660);
    holder->setLayout(column);
    // Stretch, not alignment: an aligned page keeps its preferred width, and its wrapped lines
    // would be measured for a width it doesn't get.
    outer->addWidget(holder, 1);
    outer->addStretch(0);

    const std::string query = query_.toStdString();
    // Search takes precedence. Only when `isSearch` rejects the query does the selected topic
    // decide the page.
    if (HelpContent::isSearch(query)) {
        column->addWidget(pageHeader(q(HelpContent::resultsTitle(query)), std::nullopt));
        const std::vector<HelpTopic> found = HelpContent::search(query, topics);
        if (found.empty()) {
            // An empty result still shows the results title, followed by this message.
            QLabel* none = text(q(std::string(HelpContent::kNothingMatches)), 14, QFont::Normal, true, true);
            none->setObjectName(QStringLiteral("nothingMatches"));
            column->addWidget(none);
        }
        for (const HelpTopic& topic : found) {
            // The title is uppercased with a trailing › so the button reads like a section label
            // that leads somewhere.
            auto* open = new QPushButton(q(topic.title).toUpper() + QStringLiteral("  \u203A"));
            open->setObjectName(QStringLiteral("openTopic"));
            open->setFlat(true);
            open->setCursor(Qt::PointingHandCursor);
            open->setToolTip(QStringLiteral("Open ") + q(topic.title));
            open->setAccessibleName(q(topic.title));
            open->setFont(sectionFont(open->font()));
            // Colour written as #AARRGGBB so the 60% alpha of `secondaryColour` survives into the
            // style sheet.
            open->setStyleSheet(QStringLiteral("QPushButton#openTopic { border: none; padding: 0; text-align: left; "
                                               "color: %1; }")
                                    .arg(secondaryColour().name(QColor::HexArgb)));
            // The id is copied into the lambda, since `topic` belongs to the local `found` vector.
            const QString id = q(topic.id);
            connect(open, &QPushButton::clicked, this, [this, id] { openTopic(id); });
            column->addWidget(group(open, itemList(topic.items, false)));
        }
    } else if (selection_ && selection_->toStdString() == HelpContent::shortcutsTopic().id) {
        const HelpTopic& all = HelpContent::shortcutsTopic();
        column->addWidget(pageHeader(q(all.title), q(all.intro)));
        // Every keyed topic as a compact group: titles and keys, no details.
        for (const HelpTopic& topic : HelpContent::keyedItems(topics))
            column->addWidget(group(sectionLabel(q(topic.title)), itemList(topic.items, true)));
    } else {
        // An unset selection is passed on as nullopt, and an id no topic has is passed as given;
        // `topicOrFirst` settles both.
        const std::optional<std::string> id
            = selection_ ? std::optional<std::string>(selection_->toStdString()) : std::nullopt;
        const HelpTopic& topic = HelpContent::topicOrFirst(id, topics);
        column->addWidget(pageHeader(q(topic.title), q(topic.intro)));
        column->addWidget(itemList(topic.items, false));
    }
    // The trailing stretch keeps a short page at the top of the scroll area.
    column->addStretch(1);
    scroll_->setWidget(content); // the old page goes with it
}

} // namespace zorv
