/*
 * Tests PresetGalleryView by loading it with made-up cards through reload(cards, active preset,
 * edited flag) and then working its chips, cards, card menus, buttons, name sheet and delete
 * alert. The fixture hooks every callback to a recorder, so each test can check exactly which
 * calls were made and in what order. Sheets and alerts are found by object name once pending
 * events have run, and are answered by clicking the button with the wanted role. Hover tests move
 * the real cursor over a gallery placed inside a scroll area.
 */
#include "ZorvApp/present/PresetGalleryView.h"

#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

GalleryCard card(PresetRef ref, std::optional<PresetCategory> category, std::string name = {})
{
    GalleryCard c;
    c.ref = ref;
    c.category = category;
    // With no name given, the name comes from the ref, so yours(1) is "Mine 1" and builtIn(0) is
    // "Built-in 0"; later tests look for these names in prefilled sheets and alert texts.
    c.name = name.empty() ? (ref.isYours() ? "Mine " : "Built-in ") + std::to_string(ref.index) : name;
    c.summary = "Dusk \u00B7 Fit to image";
    // The thumbnail draws nothing, so no test depends on any painting.
    c.drawThumbnail = [](QPainter&, const QRectF&, QWidget*) {};
    return c;
}

// `yours` user cards, then built-in cards of the given categories.
std::vector<GalleryCard> cards(int yours, const std::vector<PresetCategory>& builtIns)
{
    // User cards come first and have no category; built-in i gets builtIns[i]. For example,
    // cards(2, { essentials, essentials, dark }) gives yours(0), yours(1), builtIn(0..2), with
    // builtIn(2) in Dark.
    std::vector<GalleryCard> list;
    for (int i = 0; i < yours; ++i)
        list.push_back(card(PresetRef::yours(i), std::nullopt));
    for (std::size_t i = 0; i < builtIns.size(); ++i)
        list.push_back(card(PresetRef::builtIn(static_cast<int>(i)), builtIns[i]));
    return list;
}

std::vector<PresetCategory> repeated(PresetCategory category, int count)
{
    return std::vector<PresetCategory>(static_cast<std::size_t>(count), category);
}

class Gallery : public testing::Test {
protected:
    void SetUp() override
    {
        // 268 is the width the layout checks test against, such as the chip right edges compared
        // with 268 below.
        gallery = std::make_unique<PresetGalleryView>(268);
        // Each callback only appends its arguments, so an empty recorder proves the callback was
        // never made.
        gallery->onPick = [this](PresetRef ref) { picked.push_back(ref); };
        gallery->onHover = [this](std::optional<PresetRef> ref) { hovered.push_back(ref); };
        gallery->onUpdate = [this](int i) { updated.push_back(i); };
        gallery->onSaveNew = [this](const QString& name) { savedNames << name; };
        gallery->onRename = [this](int i, const QString& name) { renamed.emplace_back(i, name); };
        gallery->onDelete = [this](int i) { deleted.push_back(i); };
        // Shown so that visibility checks, such as the empty-group label's isVisible(), reflect
        // what is on screen.
        gallery->show();
    }

    // The open sheet or alert, once it is shown.
    template <class Dialog> Dialog* openDialog(const char* name)
    {
        // Running pending events first lets a sheet or alert that has been asked for open before
        // the search. The search covers the whole window and gives null when no child has that
        // object name.
        QApplication::processEvents();
        return gallery->window()->findChild<Dialog*>(QString::fromLatin1(name));
    }
    void answerNameSheet(const QString& text, bool save)
    {
        auto* sheet = openDialog<QDialog>("presetNameSheet");
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QLineEdit*>()->setText(text);
        const auto role = save ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
        // Every button with the wanted role is clicked, and the events run afterwards carry the
        // answer through to the recorders.
        for (QAbstractButton* button : sheet->findChild<QDialogButtonBox*>()->buttons())
            if (sheet->findChild<QDialogButtonBox*>()->buttonRole(button) == role)
                button->click();
        QApplication::processEvents();
    }

    std::unique_ptr<PresetGalleryView> gallery;
    std::vector<PresetRef> picked;
    std::vector<std::optional<PresetRef>> hovered;
    std::vector<int> updated;
    QStringList savedNames;
    std::vector<std::pair<int, QString>> renamed;
    std::vector<int> deleted;
};

TEST_F(Gallery, TheFirstReloadOpensOnTheActivePresetsGroup)
{
    struct Row {
        const char* name;
        std::optional<PresetRef> active;
        QString chip;
    };
    const Row rows[] = {
        { "active_user_preset", PresetRef::yours(1), "Yours" },
        { "active_built_in", PresetRef::builtIn(2), "Dark" },
        { "no_active_preset", std::nullopt, "All" },
        { "active_ref_without_a_card", PresetRef::yours(9), "All" },
    };
    // A fresh view for each row, so every reload here is a first reload. The last row names a user
    // preset with no card, which falls back to "All" just as having no active preset does.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PresetGalleryView fresh(268);
        fresh.reload(cards(2, { PresetCategory::essentials, PresetCategory::essentials, PresetCategory::dark }),
            row.active, false);
        EXPECT_EQ(fresh.chosenChip(), row.chip);
        EXPECT_TRUE(fresh.chip(row.chip)->isChecked());
    }
}

TEST_F(Gallery, ChipsNameOnlyTheGroupsThatHaveCards)
{
    // The chips follow a fixed group order, not the card order: soft, essentials, soft gives
    // Essentials before Soft, and each group appears once.
    gallery->reload(
        cards(0, { PresetCategory::soft, PresetCategory::essentials, PresetCategory::soft }), std::nullopt, false);
    EXPECT_EQ(gallery->chipTitles(), (QStringList { "All", "Essentials", "Soft" }));

    // Any user card adds "Yours" right after "All", ahead of the built-in groups.
    gallery->reload(cards(1,
                        { PresetCategory::editorial, PresetCategory::minimal, PresetCategory::dark,
                            PresetCategory::vivid, PresetCategory::soft, PresetCategory::essentials }),
        std::nullopt, false);
    EXPECT_EQ(gallery->chipTitles(),
        (QStringList { "All", "Yours", "Essentials", "Minimal", "Dark", "Vivid", "Soft", "Editorial" }));
    // Eight chips do not fit one 268-point row: they flow onto more rows, none past the edge.
    QApplication::processEvents();
    int rows = 0;
    int lastTop = -1;
    for (const QString& title : gallery->chipTitles()) {
        // The chip's origin is mapped into gallery coordinates, so its right edge can be compared
        // with the 268-point width.
        const QRect box(gallery->chip(title)->mapTo(gallery.get(), QPoint(0, 0)), gallery->chip(title)->size());
        EXPECT_LE(box.right(), 268) << title.toStdString();
        // A new top edge is counted as a new row. This assumes the titles run in layout order.
        if (box.top() != lastTop)
            ++rows, lastTop = box.top();
    }
    EXPECT_GE(rows, 2);
}

TEST_F(Gallery, PickingAChipNarrowsTheCardsAndTellsNoOne)
{
    // The active builtIn(1) is in Soft, so the first reload opens on Soft, which holds only that
    // card.
    gallery->reload(cards(1, { PresetCategory::dark, PresetCategory::soft }), PresetRef::builtIn(1), false);
    EXPECT_EQ(gallery->shownRefs(), (std::vector<PresetRef> { PresetRef::builtIn(1) }));

    // Chips react to a press. Choosing a chip only filters the grid; picked stays empty, which
    // proves onPick was never called.
    QTest::mousePress(gallery->chip("All"), Qt::LeftButton);
    EXPECT_EQ(gallery->chosenChip(), "All");
    EXPECT_EQ(gallery->shownRefs().size(), 3u);
    QTest::mousePress(gallery->chip("Yours"), Qt::LeftButton);
    EXPECT_EQ(gallery->shownRefs(), (std::vector<PresetRef> { PresetRef::yours(0) }));
    EXPECT_TRUE(picked.empty());

    // The choice survives reloads, until the last user preset is gone.
    gallery->reload(cards(2, { PresetCategory::dark, PresetCategory::soft }), PresetRef::builtIn(1), false);
    EXPECT_EQ(gallery->chosenChip(), "Yours");
    // With no user cards the "Yours" chip goes away, and the choice falls back to the active
    // preset's group, Soft.
    gallery->reload(cards(0, { PresetCategory::dark, PresetCategory::soft }), PresetRef::builtIn(1), false);
    EXPECT_EQ(gallery->chosenChip(), "Soft");
}

TEST_F(Gallery, TheGridShowsThreeAndAHalfRowsAtMost)
{
    struct Row {
        const char* name;
        int cardCount;
        bool yoursOnly;
        int height;
    };
    // Cards are 118 points high with their group line, 104 without; rows 12 apart, 2-point margins.
    const Row rows[] = {
        { "one_row", 2, false, 118 + 4 },
        { "three_rows", 6, false, 3 * 118 + 2 * 12 + 4 },
        { "four_rows_scroll", 7, false, 455 },
        { "four_rows_without_groups", 8, true, 406 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Shown first: rows added to a gallery on screen count as soon as they are added.
        PresetGalleryView fresh(268);
        fresh.show();
        // Eight user cards with yours(0) active open on the "Yours" chip, whose cards have no
        // group line.
        if (row.yoursOnly)
            fresh.reload(cards(row.cardCount, { PresetCategory::dark }), PresetRef::yours(0), false);
        else
            fresh.reload(cards(0, repeated(PresetCategory::vivid, row.cardCount)), std::nullopt, false);
        EXPECT_EQ(fresh.gridScroll()->height(), row.height);
    }
    gallery->reload(cards(0, repeated(PresetCategory::vivid, 4)), std::nullopt, false);
    EXPECT_EQ(gallery->cardView(PresetRef::builtIn(0))->width(), 127);
}

TEST_F(Gallery, AnEmptyGroupSaysSo)
{
    gallery->reload(cards(1, { PresetCategory::dark }), PresetRef::yours(0), false);
    // An empty list after a full one: no cards, and only the "All" chip is left.
    gallery->reload({}, std::nullopt, false);
    EXPECT_TRUE(gallery->shownRefs().empty());
    EXPECT_EQ(gallery->chipTitles(), QStringList { "All" });
    // Running pending events lets the label's visibility settle before it is checked.
    QApplication::processEvents();
    bool saysEmpty = false;
    for (const QLabel* label : gallery->findChildren<QLabel*>())
        saysEmpty |= label->isVisible() && label->text() == "No presets here yet.";
    EXPECT_TRUE(saysEmpty);
}

TEST_F(Gallery, ClickingAndHoveringReportTheCard)
{
    gallery->reload(cards(1, { PresetCategory::dark }), std::nullopt, false);
    QAbstractButton* mine = gallery->cardView(PresetRef::yours(0));
    // A press alone picks the card; no release is sent.
    QTest::mousePress(mine, Qt::LeftButton);
    EXPECT_EQ(picked, (std::vector<PresetRef> { PresetRef::yours(0) }));

    // Enter and leave are sent by hand, so hovered records exactly one report for each, in order.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(mine, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mine, &leave);
    EXPECT_EQ(hovered, (std::vector<std::optional<PresetRef>> { PresetRef::yours(0), std::nullopt }));

    // A rebuild under the pointer ends the look shown for the moment.
    hovered.clear();
    QApplication::sendEvent(gallery->cardView(PresetRef::yours(0)), &enter);
    // The rebuild replaces the card under the pointer, so the gallery reports nullopt without any
    // leave event.
    gallery->reload(cards(1, { PresetCategory::dark }), std::nullopt, false);
    EXPECT_EQ(hovered, (std::vector<std::optional<PresetRef>> { PresetRef::yours(0), std::nullopt }));
}

// Scrolling moves the cards under a still pointer and no leave comes until it moves: a card
// scrolled from under the pointer ends its look all the same, whichever area scrolled it.
TEST_F(Gallery, ACardScrolledFromUnderThePointerEndsItsLook)
{
    QScrollArea sidebar;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(gallery.get());
    // The spacing makes the column taller than the sidebar, so the sidebar can scroll.
    layout->addSpacing(1200);
    sidebar.setWidget(column);
    sidebar.resize(300, 500);
    // Six rows: the grid scrolls too.
    gallery->reload(cards(0, repeated(PresetCategory::vivid, 12)), std::nullopt, false);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar, test::kPatience));

    struct Row {
        const char* name;
        QScrollBar* bar;
    };
    const Row rows[] = {
        { "sidebar", sidebar.verticalScrollBar() },
        { "gallery_grid", gallery->gridScroll()->verticalScrollBar() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with both areas at the top and the cursor parked outside the sidebar, so
        // moving onto the card gives a fresh enter.
        sidebar.verticalScrollBar()->setValue(0);
        gallery->gridScroll()->verticalScrollBar()->setValue(0);
        QCursor::setPos(sidebar.mapToGlobal(QPoint(-50, -50)));
        QApplication::processEvents();
        hovered.clear();
        QAbstractButton* first = gallery->cardView(PresetRef::builtIn(0));
        QCursor::setPos(first->mapToGlobal(first->rect().center()));
        // The real cursor moves and the hover arrives through the event loop, so the test waits
        // for it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !hovered.empty(); }, test::kPatience));
        ASSERT_EQ(hovered.back(), PresetRef::builtIn(0));

        // Scrolling to the end moves the first card out from under the cursor, which stays still.
        // The first assertion checks that this really happened before the missing leave is judged.
        row.bar->setValue(row.bar->maximum());
        ASSERT_FALSE(first->visibleRegion().contains(first->mapFromGlobal(QCursor::pos())));
        EXPECT_EQ(hovered.back(), std::nullopt) << "the look under a card the pointer no longer rests on";
    }
    // The column, owned by the sidebar, became the gallery's parent through the layout. Taking the
    // gallery back out stops the sidebar's destruction from deleting a widget the unique_ptr still
    // owns.
    gallery->setParent(nullptr);
}

// Measured as shown: the window's own layout has the last word on its size.
TEST_F(Gallery, NameSheetsAndTheDeleteAlertShowTheirWholeTitle)
{
    gallery->reload(cards(2, { PresetCategory::dark }), std::nullopt, false);
    test::expectFitsItsTitle(test::shownDialog([this] { gallery->saveAsNew(); }), true);
    test::expectFitsItsTitle(test::shownDialog([this] { gallery->renameFromMenu(1); }), true);
    test::expectFitsItsTitle(test::shownDialog([this] { gallery->deleteFromMenu(1); }));
    EXPECT_TRUE(savedNames.isEmpty() && renamed.empty() && deleted.empty()) << "all three were cancelled";
}

TEST_F(Gallery, TheEditedBarOffersResetForBuiltInsAndUpdateForYours)
{
    // A built-in that is active and edited: the bar offers "Reset", and the plain save button is
    // hidden.
    gallery->reload(cards(1, { PresetCategory::dark }), PresetRef::builtIn(0), true);
    EXPECT_FALSE(gallery->editedBar()->isHidden());
    EXPECT_TRUE(gallery->saveButton()->isHidden());
    EXPECT_EQ(gallery->updateButton()->text(), "Reset");
    gallery->updateButton()->click();
    // Reset goes through onPick with the same built-in, not through onUpdate.
    EXPECT_EQ(picked, (std::vector<PresetRef> { PresetRef::builtIn(0) }));
    EXPECT_TRUE(gallery->cardView(PresetRef::builtIn(0))->accessibleName().endsWith(", changed"));

    gallery->reload(cards(1, { PresetCategory::dark }), PresetRef::yours(0), true);
    EXPECT_EQ(gallery->updateButton()->text(), "Update");
    gallery->updateButton()->click();
    // For a user preset, Update reports that preset's user index.
    EXPECT_EQ(updated, std::vector<int> { 0 });

    gallery->reload(cards(1, { PresetCategory::dark }), PresetRef::yours(0), false);
    EXPECT_TRUE(gallery->editedBar()->isHidden());
    EXPECT_FALSE(gallery->saveButton()->isHidden());
    // Choosing "Yours" shows yours(0), and its card is checked because it is the active preset.
    QTest::mousePress(gallery->chip("Yours"), Qt::LeftButton);
    ASSERT_NE(gallery->cardView(PresetRef::yours(0)), nullptr);
    EXPECT_TRUE(gallery->cardView(PresetRef::yours(0))->isChecked());
}

TEST_F(Gallery, SavingAsksForANameAndNumbersBlankOnes)
{
    gallery->reload(cards(2, { PresetCategory::dark }), PresetRef::builtIn(0), true);
    gallery->saveNewButton()->click();
    auto* sheet = openDialog<QDialog>("presetNameSheet");
    ASSERT_NE(sheet, nullptr);
    // Saving from an edited built-in fills in the active card's name plus " copy".
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), "Built-in 0 copy");
    // The leading and trailing spaces and the tab are trimmed, so "Case study dark" is saved.
    answerNameSheet("  \tCase study dark ", true);

    gallery->reload(cards(2, { PresetCategory::dark }), std::nullopt, false);
    gallery->saveButton()->click();
    EXPECT_EQ(openDialog<QDialog>("presetNameSheet")->findChild<QLineEdit*>()->text(), "");
    // A blank name is still saved, numbered from the user preset count: with two user presets it
    // becomes "Preset 3".
    answerNameSheet(" ", true);
    gallery->saveButton()->click();
    // The cancelled sheet adds nothing, so savedNames ends with two names.
    answerNameSheet("Never", false);
    EXPECT_EQ(savedNames, (QStringList { "Case study dark", "Preset 3" }));
}

TEST_F(Gallery, UserCardsHaveAMenuToUpdateRenameAndDelete)
{
    gallery->reload(cards(2, { PresetCategory::dark }), std::nullopt, false);
    // Built-in cards have no menu.
    EXPECT_EQ(gallery->cardMenu(PresetRef::builtIn(0)), nullptr);
    QMenu* menu = gallery->cardMenu(PresetRef::yours(1));
    ASSERT_NE(menu, nullptr);
    // The three actions are, in order, update, rename and delete, as the triggers below use them.
    ASSERT_EQ(menu->actions().size(), 3);

    menu->actions()[0]->trigger();
    EXPECT_EQ(updated, std::vector<int> { 1 });

    menu->actions()[1]->trigger();
    // The rename sheet opens filled with the card's current name.
    EXPECT_EQ(openDialog<QDialog>("presetNameSheet")->findChild<QLineEdit*>()->text(), "Mine 1");
    answerNameSheet("   ", true);
    EXPECT_TRUE(renamed.empty()) << "a blank name changes nothing";
    menu->actions()[1]->trigger();
    answerNameSheet("Launch", true);
    EXPECT_EQ(renamed, (std::vector<std::pair<int, QString>> { { 1, "Launch" } }));
}

TEST_F(Gallery, DeletingAsksFirst)
{
    gallery->reload(cards(2, { PresetCategory::dark }), std::nullopt, false);
    auto answer = [this](QMessageBox::ButtonRole role) {
        auto* alert = openDialog<QMessageBox>("presetDeleteAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->text().contains("Mine 1"));
        for (QAbstractButton* button : alert->buttons())
            if (alert->buttonRole(button) == role)
                button->click();
        QApplication::processEvents();
    };
    // The delete action only opens the alert; nothing is deleted until the alert is answered.
    gallery->cardMenu(PresetRef::yours(1))->actions()[2]->trigger();
    EXPECT_TRUE(deleted.empty());
    answer(QMessageBox::RejectRole);
    EXPECT_TRUE(deleted.empty());

    gallery->cardMenu(PresetRef::yours(1))->actions()[2]->trigger();
    // Only the destructive answer deletes, reporting the user index 1.
    answer(QMessageBox::DestructiveRole);
    EXPECT_EQ(deleted, std::vector<int> { 1 });
}

TEST_F(Gallery, ACardWithoutItsBackgroundSaysSo)
{
    std::vector<GalleryCard> list = cards(1, {});
    // With missingBackground set, the card gets an extra tooltip sentence and an extra part in its
    // accessible name.
    list[0].missingBackground = true;
    gallery->reload(list, std::nullopt, false);
    QAbstractButton* view = gallery->cardView(PresetRef::yours(0));
    EXPECT_TRUE(view->toolTip().endsWith("Its custom background was deleted, so it uses the default gradient."));
    EXPECT_EQ(view->accessibleName(), "Mine 0, yours, its background was deleted");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
