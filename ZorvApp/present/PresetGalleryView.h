#pragma once

#include "ZorvApp/present/GalleryCard.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractScrollArea;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zorv {

class ChipButton;
class PresetCardView;

// A two-column grid of preset cards with filter chips above it. It holds no presets of its own:
// its owner hands it the cards, the active preset and whether the look differs from it, and
// every decision of the user goes back out through a callback, after which the owner reloads
// it. It knows nothing of what a look is. Main thread.
class PresetGalleryView : public QWidget {
    Q_OBJECT
public:
    // From four rows on, the grid shows three and a half and scrolls on its own; in a sidebar
    // that scrolls everything as one, it shows every row instead.
    enum class Rows { scrollFromFour, allShown };
    explicit PresetGalleryView(int width, QWidget* parent = nullptr, Rows rows = Rows::scrollFromFour);

    // Replaces everything shown; an active ref that matches no card counts as none.
    void reload(std::vector<GalleryCard> cards, std::optional<PresetRef> active, bool edited);

    std::function<void(PresetRef)> onPick;
    // A card was entered; nothing when the pointer left a card.
    std::function<void(std::optional<PresetRef>)> onHover;
    std::function<void(int index)> onUpdate;
    std::function<void(const QString& name)> onSaveNew;
    std::function<void(int index, const QString& name)> onRename;
    // Sent only after the user confirmed the deletion.
    std::function<void(int index)> onDelete;

    int galleryWidth() const { return width_; }
    const std::vector<GalleryCard>& cards() const { return cards_; }
    std::optional<PresetRef> active() const { return active_; }
    bool isEdited() const { return isEdited_; }

    // What the user sees, for the sidebar's owner and for tests.
    QStringList chipTitles() const;
    // The title of the chip that is on; empty before the first reload.
    QString chosenChip() const;
    std::vector<PresetRef> shownRefs() const;
    // The card view of a shown card; null when it isn't shown.
    QAbstractButton* cardView(PresetRef ref) const;
    QAbstractButton* chip(const QString& title) const;
    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* saveNewButton() const { return saveNewButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QWidget* editedBar() const { return editedBar_; }
    QScrollArea* gridScroll() const { return gridScroll_; }

    // The actions of the edited bar, the buttons and a user card's menu.
    void updateActive();
    void saveAsNew();
    void updateFromMenu(int index);
    void renameFromMenu(int index);
    void deleteFromMenu(int index);
    // The context menu of a shown user card; null for built-in cards.
    QMenu* cardMenu(PresetRef ref) const;

    static constexpr int kColumnSpacing = 10;
    static constexpr int kRowSpacing = 12;
    static constexpr int kGridMargin = 2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class ElidedLabel;
    struct Filter {
        enum class Kind { all, yours, category };
        Kind kind = Kind::all;
        PresetCategory category = PresetCategory::essentials;
        bool operator==(const Filter&) const = default;
        QString title() const;
        bool shows(const GalleryCard& card) const;
    };

    std::vector<Filter> filters() const;
    static Filter groupOf(const GalleryCard& card);
    const GalleryCard* card(PresetRef ref) const;
    void chipPicked(int index);
    void cardPicked(PresetRef ref);
    void rebuildChips();
    void rebuildGrid();
    void scrollToSelected();
    // A card that scrolled from under the pointer stops showing its look.
    void followPointer();
    void watchScrolling(QAbstractScrollArea* area);
    // Shows the name sheet on the window; `done` gets the trimmed name, or nothing when the
    // field was left blank. Cancel and a missing window call nothing.
    void askName(const QString& message, const QString& informative, const QString& initial, const QString& placeholder,
        std::function<void(std::optional<QString>)> done);

    int width_;
    Rows rows_;
    std::vector<GalleryCard> cards_;
    std::optional<PresetRef> active_;
    bool isEdited_ = false;
    std::optional<Filter> filter_;

    ElidedLabel* editedLabel_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* saveNewButton_ = nullptr;
    QWidget* editedBar_ = nullptr;
    QVBoxLayout* chipRows_ = nullptr;
    QWidget* chipHolder_ = nullptr;
    QWidget* gridDocument_ = nullptr;
    QVBoxLayout* grid_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::vector<ChipButton*> chipViews_;
    std::vector<PresetCardView*> cardViews_;
};

} // namespace zorv
