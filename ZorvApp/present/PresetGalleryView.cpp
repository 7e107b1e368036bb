/*
 * Shows a two-column, filterable grid of preset cards that is fed entirely by reload. reload
 * stores the cards, the active ref and the edited flag, settles the filter, swaps the edited bar
 * for the save button, then rebuilds the chips and the grid from scratch. Chips come from
 * filters() in a fixed order: All, then Yours if any card lacks a category, then each category
 * that has a card. Picking a chip stores that filter and rebuilds both. Card clicks, hovers and
 * menu actions leave through the on* callbacks, and the name and delete dialogs run asynchronously
 * and recheck the card before calling back.
 */
#include "ZorvApp/present/PresetGalleryView.h"

#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/NameDialog.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/FlippedView.h"
#include "ZorvApp/present/PresetCardView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Names come back trimmed of spaces and tabs only, as typed otherwise.
QString trimmedName(const QString& text)
{
    // Only spaces and tabs are cut: " \tDark  " gives "Dark", and an all-blank text leaves start
    // equal to end, so the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Hiding and unparenting takes the widget out of view and out of its layout at once; deletion
// waits because a chip's own clicked signal can lead here through chipPicked and rebuildChips.
void discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

// A one-line label that cuts its text at the tail instead of growing.
class PresetGalleryView::ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent)
        : QWidget(parent)
    {
        // Ignored width lets the layout give the label any width, so a long name never pushes the
        // buttons out.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        text_ = text;
        setAccessibleName(text);
        update();
    }
    QString text() const { return text_; }
    QSize sizeHint() const override { return { fontMetrics().horizontalAdvance(text_), fontMetrics().height() }; }
    QSize minimumSizeHint() const override { return { 0, fontMetrics().height() }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

QString PresetGalleryView::Filter::title() const
{
    switch (kind) {
    case Kind::all:
        return QStringLiteral("All");
    case Kind::yours:
        return QStringLiteral("Yours");
    case Kind::category:
        break;
    }
    // The category kind falls out of the switch to the category's own label.
    return QString::fromUtf8(label(category).data());
}

bool PresetGalleryView::Filter::shows(const GalleryCard& card) const
{
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::yours:
        return !card.category;
    case Kind::category:
        break;
    }
    // A user card has no category, and an empty optional never equals a category, so a category
    // filter never shows user cards.
    return card.category == category;
}

PresetGalleryView::PresetGalleryView(int width, QWidget* parent, Rows rows)
    : QWidget(parent)
    , width_(width)
    , rows_(rows)
{
    setFixedWidth(width);
    editedBar_ = new QWidget;
    auto* bar = new QHBoxLayout(editedBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(6);
    editedLabel_ = new ElidedLabel(editedBar_);
    editedLabel_->setFont(KitText::font(12, QFont::Medium));
    updateButton_ = new QPushButton(QStringLiteral("Update"), editedBar_);
    saveNewButton_ = new QPushButton(QStringLiteral("Save as New\u2026"), editedBar_);
    saveNewButton_->setToolTip(QStringLiteral("Keep the preset and save the current look as a new one of yours"));

    bar->addWidget(editedLabel_, 1);
    bar->addWidget(updateButton_);
    bar->addWidget(saveNewButton_);
    connect(updateButton_, &QPushButton::clicked, this, [this] { updateActive(); });
    connect(saveNewButton_, &QPushButton::clicked, this, [this] { saveAsNew(); });

    chipHolder_ = new QWidget;
    chipRows_ = new QVBoxLayout(chipHolder_);
    chipRows_->setContentsMargins(0, 0, 0, 0);
    chipRows_->setSpacing(6);

    gridScroll_ = new QScrollArea;
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // allShown never shows an inner bar because the enclosing sidebar scrolls instead.
    gridScroll_->setVerticalScrollBarPolicy(rows == Rows::allShown ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    gridScroll_->setWidgetResizable(true);
    gridScroll_->viewport()->setAutoFillBackground(false);
    gridDocument_ = new FlippedView;
    gridDocument_->setAutoFillBackground(false);
    grid_ = new QVBoxLayout(gridDocument_);
    grid_->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
    grid_->setSpacing(kRowSpacing);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    gridScroll_->setWidget(gridDocument_);
    // A placeholder height; rebuildGrid sets the real one on each rebuild.
    gridScroll_->setFixedHeight(100);
    // Only the grid's own scroll area is watched here; showEvent adds any enclosing ones.
    watchScrolling(gridScroll_);

    saveButton_ = new QPushButton(QStringLiteral("Save as Preset\u2026"));
    // Small controls, as the rest of the sidebar.
    for (QPushButton* button : { updateButton_, saveNewButton_, saveButton_ })
        button->setFont(KitText::font(11));
    saveButton_->setToolTip(QStringLiteral("Save these settings so you can apply them in one click"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveAsNew(); });

    auto* pinned = new QVBoxLayout(this);
    pinned->setContentsMargins(0, 0, 0, 0);
    pinned->addWidget(SidebarRows::column({ editedBar_, chipHolder_, gridScroll_, saveButton_ }, 10, width));
    // The bar stays hidden until a reload finds the active preset edited.
    editedBar_->hide();
}

void PresetGalleryView::reload(std::vector<GalleryCard> cards, std::optional<PresetRef> active, bool edited)
{
    cards_ = std::move(cards);
    // A stale active ref is dropped, so each later card(*active_) below finds a card.
    if (active && !card(*active))
        active.reset();
    active_ = active;
    isEdited_ = active_ && edited;

    const bool hasYours = std::any_of(cards_.begin(), cards_.end(), [](const GalleryCard& c) { return !c.category; });
    // The filter survives reloads except on the first one, or when Yours is chosen but no user
    // cards remain; it then falls back to the active card's group, or to All.
    if (!filter_ || (filter_->kind == Filter::Kind::yours && !hasYours))
        filter_ = active_ ? groupOf(*card(*active_)) : Filter {};

    editedBar_->setVisible(isEdited_);
    if (isEdited_) {
        editedLabel_->setText(QString::fromStdString(card(*active_)->name));
        // User presets are updated in place; a built-in one offers Reset, which re-picks the
        // preset through updateActive.
        if (active_->isYours()) {
            updateButton_->setText(QStringLiteral("Update"));
            updateButton_->setToolTip(QStringLiteral("Change this preset to the current look"));
        } else {
            updateButton_->setText(QStringLiteral("Reset"));
            updateButton_->setToolTip(QStringLiteral("Go back to the preset as it was"));
        }
    }
    // The save button and the edited bar are never shown together.
    saveButton_->setVisible(!isEdited_);
    rebuildChips();
    rebuildGrid();
}

std::vector<PresetGalleryView::Filter> PresetGalleryView::filters() const
{
    // The order of this list fixes the index that each chip's click passes to chipPicked.
    std::vector<Filter> list { Filter {} };
    if (std::any_of(cards_.begin(), cards_.end(), [](const GalleryCard& c) { return !c.category; }))
        list.push_back({ Filter::Kind::yours });
    for (PresetCategory category : kAllPresetCategories)
        if (std::any_of(cards_.begin(), cards_.end(), [&](const GalleryCard& c) { return c.category == category; }))
            list.push_back({ Filter::Kind::category, category });
    return list;
}

PresetGalleryView::Filter PresetGalleryView::groupOf(const GalleryCard& card)
{
    if (!card.category)
        return { Filter::Kind::yours };
    return { Filter::Kind::category, *card.category };
}

const GalleryCard* PresetGalleryView::card(PresetRef ref) const
{
    for (const GalleryCard& c : cards_)
        if (c.ref == ref)
            return &c;
    return nullptr;
}

QStringList PresetGalleryView::chipTitles() const
{
    QStringList titles;
    for (const ChipButton* chip : chipViews_)
        titles << chip->text();
    return titles;
}

QString PresetGalleryView::chosenChip() const
{
    return filter_ ? filter_->title() : QString();
}

std::vector<PresetRef> PresetGalleryView::shownRefs() const
{
    std::vector<PresetRef> refs;
    for (const PresetCardView* view : cardViews_)
        refs.push_back(view->card().ref);
    return refs;
}

QAbstractButton* PresetGalleryView::cardView(PresetRef ref) const
{
    for (PresetCardView* view : cardViews_)
        if (view->card().ref == ref)
            return view;
    return nullptr;
}

QMenu* PresetGalleryView::cardMenu(PresetRef ref) const
{
    for (PresetCardView* view : cardViews_)
        if (view->card().ref == ref)
            return view->menu;
    return nullptr;
}

QAbstractButton* PresetGalleryView::chip(const QString& title) const
{
    for (ChipButton* chip : chipViews_)
        if (chip->text() == title)
            return chip;
    return nullptr;
}

void PresetGalleryView::chipPicked(int index)
{
    const std::vector<Filter> list = filters();
    // The index was captured when the chip was built; recomputing the list and checking its range
    // guards against a list that has shrunk since.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    filter_ = list[static_cast<std::size_t>(index)];
    rebuildChips();
    rebuildGrid();
}

void PresetGalleryView::cardPicked(PresetRef ref)
{
    if (onPick)
        onPick(ref);
}

void PresetGalleryView::rebuildChips()
{
    for (ChipButton* chip : chipViews_)
        discard(chip);
    chipViews_.clear();
    // takeAt(0) until null empties the layout; row widgets are discarded and the layout items
    // deleted.
    while (QLayoutItem* item = chipRows_->takeAt(0)) {
        if (QWidget* row = item->widget())
            discard(row);
        delete item;
    }

    const std::vector<Filter> list = filters();
    QHBoxLayout* row = nullptr;
    int rowWidth = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString title = list[i].title();
        const int w = ChipButton::widthFor(title);
        // A new row starts when there is none yet or when the gap and the chip would pass width_:
        // at width 260 and a row at 200, a 58 px chip gives 264 and wraps.
        if (!row || rowWidth + 6 + w > width_) {
            auto* rowWidget = new QWidget(chipHolder_);
            row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            // The stretch stays last and chips are inserted before it, which keeps each row
            // left-aligned.
            row->addStretch(1);
            chipRows_->addWidget(rowWidget);
            rowWidget->setVisible(true);
            rowWidth = 0;
        } else {
            rowWidth += 6;
        }
        rowWidth += w;
        auto* chip = new ChipButton(title, filter_ && list[i] == *filter_, row->parentWidget());
        row->insertWidget(row->count() - 1, chip);
        const int index = static_cast<int>(i);
        connect(chip, &QAbstractButton::clicked, this, [this, index] { chipPicked(index); });
        chipViews_.push_back(chip);
    }
}

void PresetGalleryView::rebuildGrid()
{
    // Any hovered old card is noted before deletion, and its onHover is cleared so it cannot
    // report into the gallery while torn down.
    bool hoverEnds = false;
    for (PresetCardView* view : cardViews_) {
        hoverEnds |= view->isHovered();
        view->onHover = nullptr;
        discard(view);
    }
    cardViews_.clear();
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* row = item->widget())
            discard(row);
        delete item;
    }

    std::vector<const GalleryCard*> shown;
    for (const GalleryCard& c : cards_)
        if (!filter_ || filter_->shows(c))
            shown.push_back(&c);

    // Rows are half the cards rounded up, at least one: 7 cards give 4 rows.
    const int rows = std::max<int>(1, static_cast<int>((shown.size() + 1) / 2));
    // From four rows on the grid scrolls: its scroll bar takes its width from the cards.
    const bool scrolls = rows >= 4 && rows_ == Rows::scrollFromFour;
    const int scrollBar = scrolls ? gridScroll_->verticalScrollBar()->sizeHint().width() : 0;
    // With width 280, margin 2 and spacing 10, cards are (280 - 4 - 10) / 2 = 133 px; a 15 px
    // scroll bar makes them 125.
    const int cardWidth = (width_ - 2 * kGridMargin - kColumnSpacing - scrollBar) / 2;
    // The group line appears only in the All view, or before any filter is set.
    const bool showsCategory = !filter_ || filter_->kind == Filter::Kind::all;

    QHBoxLayout* row = nullptr;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const GalleryCard& c = *shown[i];
        // Each even index opens a row, and the odd card after it joins that row.
        if (i % 2 == 0) {
            auto* rowWidget = new QWidget(gridDocument_);
            row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(kColumnSpacing);
            row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            grid_->addWidget(rowWidget);
        }
        auto* view = new PresetCardView(c, cardWidth, showsCategory, row->parentWidget());
        const bool selected = active_ && c.ref == *active_;
        // Only the selected card can carry the Edited badge.
        view->setState(selected, selected && isEdited_);
        const PresetRef ref = c.ref;
        connect(view, &QAbstractButton::clicked, this, [this, ref] { cardPicked(ref); });
        view->onHover = [this, ref](bool entered) {
            if (onHover)
                onHover(entered ? std::optional<PresetRef>(ref) : std::nullopt);
        };
        if (ref.isYours()) {
            view->menu = new QMenu(view);
            // The menu captures the user index, and each action looks the card up again before
            // acting.
            const int index = ref.index;
            view->menu->addAction(
                QStringLiteral("Update to Current Settings"), this, [this, index] { updateFromMenu(index); });
            view->menu->addAction(QStringLiteral("Rename\u2026"), this, [this, index] { renameFromMenu(index); });
            view->menu->addAction(QStringLiteral("Delete\u2026"), this, [this, index] { deleteFromMenu(index); });
        }
        row->addWidget(view);
        cardViews_.push_back(view);
    }
    if (shown.empty()) {
        grid_->addWidget(KitText::label(QStringLiteral("No presets here yet."), 11, KitText::kSecondaryAlpha));
    }
    // Shown now, not on the next turn as a layout would: the height below counts only shown rows.
    for (int i = 0; i < grid_->count(); ++i)
        if (QWidget* rowWidget = grid_->itemAt(i)->widget())
            rowWidget->setVisible(true);

    // The natural height of all rows, or, when scrolling, three and a half rows: cards 118 high
    // give (118 + 12) × 3.5 = 455.
    int height = grid_->sizeHint().height();
    if (scrolls && !cardViews_.empty())
        height = static_cast<int>(std::lround((cardViews_.front()->height() + kRowSpacing) * 3.5));
    gridScroll_->setFixedHeight(height);

    // The card under the pointer is gone, and with it the look it was showing for the moment.
    if (hoverEnds && onHover)
        onHover(std::nullopt);
    // Deferred to the next event-loop turn so the new rows are laid out before scrolling.
    QTimer::singleShot(0, this, [this] { scrollToSelected(); });
}

void PresetGalleryView::scrollToSelected()
{
    for (PresetCardView* view : cardViews_)
        if (view->isChecked()) {
            // adjustSize gives the document its final geometry so ensureWidgetVisible can bring
            // the checked card in with an 8 px vertical margin.
            gridDocument_->adjustSize();
            gridScroll_->ensureWidgetVisible(view, 0, 8);
            return;
        }
}

void PresetGalleryView::showEvent(QShowEvent* event)
{
    // The walk repeats on every show; UniqueConnection keeps the repeats from connecting twice.
    QWidget::showEvent(event);
    // The sidebar that holds the gallery scrolls it too.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(above))
            watchScrolling(area);
}

void PresetGalleryView::watchScrolling(QAbstractScrollArea* area)
{
    // The area moves its contents on the same signal, before this runs.
    for (QScrollBar* bar : { area->verticalScrollBar(), area->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, &PresetGalleryView::followPointer, Qt::UniqueConnection);
}

void PresetGalleryView::followPointer()
{
    for (PresetCardView* view : cardViews_)
        view->followPointer();
}

void PresetGalleryView::updateActive()
{
    if (!active_)
        return;
    if (active_->isYours()) {
        if (onUpdate)
            onUpdate(active_->index);
    } else if (onPick) {
        // Re-picking a built-in preset is the Reset action: it returns the look to the preset as
        // it was.
        onPick(*active_);
    }
}

void PresetGalleryView::saveAsNew()
{
    QString initial;
    // The name field starts as "<name> copy" only when the active preset was edited; otherwise it
    // starts empty.
    if (isEdited_ && active_)
        if (const GalleryCard* c = card(*active_))
            initial = QString::fromStdString(c->name) + QStringLiteral(" copy");
    // Counted now for the default name: with two user presets, a blank name saves as "Preset 3".
    const auto yoursCount
        = std::count_if(cards_.begin(), cards_.end(), [](const GalleryCard& c) { return !c.category; });
    askName(QStringLiteral("Save as Preset"),
        QStringLiteral("Saves these settings to Yours so you can apply them in one click."), initial,
        QStringLiteral("Name, e.g. Case study dark"), [this, yoursCount](std::optional<QString> name) {
            if (onSaveNew)
                onSaveNew(name ? *name : QStringLiteral("Preset %1").arg(yoursCount + 1));
        });
}

void PresetGalleryView::updateFromMenu(int index)
{
    // The index is checked against the current cards before the update is sent.
    if (card(PresetRef::yours(index)) && onUpdate)
        onUpdate(index);
}

void PresetGalleryView::renameFromMenu(int index)
{
    const GalleryCard* c = card(PresetRef::yours(index));
    if (!c)
        return;
    // The name is copied so the dialog's callback can tell whether the same preset is still at
    // this index.
    const std::string name = c->name;
    askName(QStringLiteral("Rename Preset"), QString(), QString::fromStdString(name), QStringLiteral("Name"),
        [this, index, name](std::optional<QString> newName) {
            // The list may have changed while the sheet was open; act only on the same preset.
            const GalleryCard* now = card(PresetRef::yours(index));
            if (newName && now && now->name == name && onRename)
                onRename(index, *newName);
        });
}

void PresetGalleryView::deleteFromMenu(int index)
{
    const GalleryCard* c = card(PresetRef::yours(index));
    if (!c)
        return;
    const std::string name = c->name;
    auto* box = new QMessageBox(QMessageBox::Warning,
        QStringLiteral("Delete \u201C%1\u201D?").arg(QString::fromStdString(name)),
        QStringLiteral("Delete \u201C%1\u201D?").arg(QString::fromStdString(name)), QMessageBox::Cancel, window());
    box->setObjectName(QStringLiteral("presetDeleteAlert"));
    box->setInformativeText(QStringLiteral("The preset is removed from Yours. This can't be undone."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Enter does not delete.
    box->setDefaultButton(QMessageBox::Cancel);
    DialogFit::fitTitle(*box);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, index, name](QAbstractButton* button) {
        const GalleryCard* now = card(PresetRef::yours(index));
        // Only the Delete button, and only while the same preset is still at this index, sends
        // onDelete.
        if (button == remove && now && now->name == name && onDelete)
            onDelete(index);
    });
    box->open();
}

void PresetGalleryView::askName(const QString& message, const QString& informative, const QString& initial,
    const QString& placeholder, std::function<void(std::optional<QString>)> done)
{
    auto* sheet = new NameDialog({ message, informative, initial, placeholder, QStringLiteral("Save") }, window());
    sheet->setObjectName(QStringLiteral("presetNameSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The accept handler returns early if the gallery is gone by the time the sheet closes.
    QPointer<PresetGalleryView> self(this);
    connect(sheet, &QDialog::accepted, this, [self, field = sheet->field(), done = std::move(done)] {
        if (!self)
            return;
        const QString name = trimmedName(field->text());
        // A blank name becomes nothing: saveAsNew then uses its default name, and a rename is
        // dropped.
        done(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    });
    sheet->open();
}

} // namespace zorv
