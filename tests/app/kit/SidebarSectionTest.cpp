/*
 * Tests CollapsibleSection, the SidebarRows builders and CardView at sidebar sizes. A section
 * stores its collapsed flag in Settings under a key built from its group and id, so tests clear
 * that key before building a section unless they mean to reuse a stored state. Clicks go through
 * the window as a user's would, then visibility, summary, height and the stored flag are checked.
 * The SidebarRows tests measure column width and spacing, separators between scrolling sections,
 * room beside the scroll bar, and the fixed parts of slider and switch rows.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/CardView.h"
#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Clicks as a user does: through the window, so the widget under the point takes it.
void clickAt(QWidget* target, QPoint local)
{
    // Sending the click to the window handle lets Qt's hit testing pick the widget under the
    // point, so a click over the switch reaches the switch and a click over the title reaches the
    // header.
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, local));
}

// Fixed at 60 high so section heights can be compared with kHeaderHeight plus 60.
QWidget* body(const QString& text = QStringLiteral("Body"))
{
    auto* label = new QLabel(text);
    label->setFixedHeight(60);
    return label;
}

// A section shown in its own window at sidebar width, with a fresh stored state.
struct ShownSection {
    std::unique_ptr<CollapsibleSection> section;

    // Passing clearStored as false keeps whatever flag an earlier section stored, which is how the
    // tests check that state outlives a section.
    ShownSection(const QString& id, bool expandedByDefault, QAbstractButton* toggle = nullptr, bool clearStored = true)
    {
        if (clearStored)
            Settings::remove(CollapsibleSection::keyFor(QStringLiteral("test"), id));
        section = std::make_unique<CollapsibleSection>(
            QStringLiteral("test"), id, QStringLiteral("Shadow"), toggle, expandedByDefault, body());
        section->resize(300, section->sizeHint().height());
        section->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(section.get(), test::kPatience));
    }
    CollapsibleSection* operator->() const { return section.get(); }
    // Collapsing changes the size hint, so this resizes to the new hint and processes events
    // before any geometry is checked.
    void settle() const
    {
        section->resize(300, section->sizeHint().height());
        QApplication::processEvents();
    }
    // A point on the header's title, away from the switch.
    void clickHeader() const { clickAt(section->header(), QPoint(60, CollapsibleSection::kHeaderHeight / 2)); }
};

TEST(CollapsibleSection, KeysItsStateByGroupAndId)
{
    // The key is the group, then "SectionCollapsed.", then the id.
    EXPECT_EQ(CollapsibleSection::keyFor(QStringLiteral("recording"), QStringLiteral("zoom")),
        QStringLiteral("recordingSectionCollapsed.zoom"));
    EXPECT_EQ(CollapsibleSection::keyFor(QStringLiteral("present"), QStringLiteral("shadow")),
        QStringLiteral("presentSectionCollapsed.shadow"));
}

TEST(CollapsibleSection, RegistersItsDefaultWithoutWritingIt)
{
    struct Case {
        std::string name;
        bool expandedByDefault;
    };
    for (const Case& c : std::vector<Case> { { "expanded_by_default", true }, { "collapsed_by_default", false } }) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromStdString(c.name);
        ShownSection s(id, c.expandedByDefault);
        EXPECT_EQ(s->isCollapsed(), !c.expandedByDefault);
        EXPECT_EQ(s->isShown(), c.expandedByDefault);
        EXPECT_EQ(s->content()->isVisible(), c.expandedByDefault);
        EXPECT_FALSE(Settings::contains(s->defaultsKey())) << "registration is never stored";
        // The registered default is the collapsed flag, so a section expanded by default registers
        // false.
        EXPECT_EQ(Settings::registeredDefault(s->defaultsKey()).toBool(), !c.expandedByDefault);
    }
}

TEST(CollapsibleSection, HeaderClickCollapsesAndTheStateOutlivesTheSection)
{
    {
        ShownSection s(QStringLiteral("shadow"), true);
        s->setSummary(QStringLiteral("Soft, 40 %"));
        EXPECT_TRUE(s->content()->isVisible());
        EXPECT_FALSE(s->isSummaryShown()) << "no summary while expanded";
        // Expanded, the section is taller than its header plus the 60-point body.
        EXPECT_GT(s->sizeHint().height(), CollapsibleSection::kHeaderHeight + 60);

        s.clickHeader();
        s.settle();
        EXPECT_TRUE(s->isCollapsed());
        EXPECT_FALSE(s->content()->isVisible());
        EXPECT_TRUE(s->isSummaryShown());
        EXPECT_EQ(s->height(), CollapsibleSection::kHeaderHeight) << "shrinks to its header";
        // The stored flag means collapsed, so true is written after the collapse.
        EXPECT_TRUE(Settings::boolValue(s->defaultsKey()));
    }
    {
        ShownSection again(QStringLiteral("shadow"), true, nullptr, false);
        // This section is expanded by default, but the flag stored by the previous section wins.
        EXPECT_TRUE(again->isCollapsed()) << "a new section with the same key starts collapsed";
        EXPECT_FALSE(again->content()->isVisible());
        EXPECT_FALSE(again->isSummaryShown()) << "an empty summary stays hidden";
        again.clickHeader();
        EXPECT_TRUE(again->content()->isVisible());
        // Expanding stores false under the same key.
        EXPECT_FALSE(Settings::boolValue(again->defaultsKey()));
    }
}

TEST(CollapsibleSection, SwitchDecidesWhetherTheBodyShows)
{
    struct Case {
        std::string name;
        bool collapsed;
        bool switchOn;
        bool bodyShown;
        bool summaryShown;
    };
    // The body shows only when the section is expanded and the switch is on, and the summary only
    // when it is collapsed and the switch is on. For example, "expanded_off" shows neither the
    // body nor the summary, and its height drops to the header.
    const std::vector<Case> cases {
        { "expanded_on", false, true, true, false },
        { "expanded_off", false, false, false, false },
        { "collapsed_on", true, true, false, true },
        { "collapsed_off", true, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch has no parent here; the section places it in its header, where childAt finds
        // it below.
        auto* toggle = new QCheckBox;
        toggle->setChecked(c.switchOn);
        ShownSection s(QString::fromStdString(c.name), !c.collapsed, toggle);
        s->setSummary(QStringLiteral("On"));
        EXPECT_EQ(s->content()->isVisible(), c.bodyShown);
        EXPECT_EQ(s->isSummaryShown(), c.summaryShown);
        s.settle();
        if (!c.bodyShown) {
            EXPECT_EQ(s->height(), CollapsibleSection::kHeaderHeight);
        }
    }
}

TEST(CollapsibleSection, SwitchingOnOpensACollapsedSectionAndRunsTheOwnersHandlerOnce)
{
    auto* toggle = new QCheckBox;
    int handled = 0;
    bool seen = false;
    // clicked is emitted only for user clicks, not for setChecked, so the later change from code
    // leaves handled at 2.
    QObject::connect(toggle, &QAbstractButton::clicked, [&](bool on) {
        ++handled;
        seen = on;
    });
    ShownSection s(QStringLiteral("clicks"), false, toggle);
    ASSERT_TRUE(s->isCollapsed());

    // The switch sits in the header; clicking it must not also flip the section.
    const QPoint onSwitch = toggle->mapTo(s->header(), toggle->rect().center());
    EXPECT_EQ(s->header()->childAt(onSwitch), toggle);
    EXPECT_EQ(s->header()->childAt(QPoint(60, CollapsibleSection::kHeaderHeight / 2)), nullptr)
        << "labels leave the click to the header";
    clickAt(toggle, toggle->rect().center());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(s->isCollapsed()) << "switching on expands";
    EXPECT_TRUE(s->content()->isVisible());

    clickAt(toggle, toggle->rect().center());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(s->isCollapsed()) << "switching off keeps the stored state";
    EXPECT_FALSE(s->content()->isVisible());

    toggle->setChecked(true); // from code: the owner refreshes, nothing is stored
    s->update();
    EXPECT_TRUE(s->content()->isVisible());
    EXPECT_EQ(handled, 2);
}

TEST(CollapsibleSection, FitsASidebarWithALongSummaryAndAFullWidthColumn)
{
    auto* toggle = new QCheckBox;
    toggle->setChecked(true);
    Settings::remove(CollapsibleSection::keyFor(QStringLiteral("test"), QStringLiteral("long")));
    CollapsibleSection section(QStringLiteral("test"), QStringLiteral("long"), QStringLiteral("Background"), toggle,
        false, SidebarRows::column({ body() }, 8));
    // Even with a summary far wider than the room left, the minimum width stays within the 299
    // available.
    section.setSummary(QStringLiteral("Gradient · a very long name that cannot fit beside the title and the switch"));
    EXPECT_LE(section.minimumSizeHint().width(), 299) << "fits right of the sidebar's separator";
    section.setSummary(QString());
    section.update();
    // Clicking the header title expands the section to show the column, and the second click
    // collapses it again so the summary can show.
    QTest::mouseClick(section.header(), Qt::LeftButton, {}, QPoint(60, 22));
    EXPECT_LE(section.minimumSizeHint().width(), 299) << "with the 268-point column shown";
    QTest::mouseClick(section.header(), Qt::LeftButton, {}, QPoint(60, 22));
    section.setSummary(QStringLiteral("Gradient · a very long name that cannot fit beside the title and the switch"));
    section.resize(299, CollapsibleSection::kHeaderHeight);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section, test::kPatience));
    EXPECT_TRUE(section.isSummaryShown());
    // right() is inclusive, so the switch ends exactly kInset before the 299-wide section's edge.
    EXPECT_EQ(toggle->geometry().right(), 299 - CollapsibleSection::kInset - 1) << "the switch stays at the end";
}

TEST(CollapsibleSection, AccessibilityPressFlipsItAndReportsExpanded)
{
    ShownSection s(QStringLiteral("voice"), true);
    // The header is exposed as a button named after the section's title, with expanded and
    // collapsed state flags.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(s->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Shadow"));
    EXPECT_TRUE(header->state().expanded);
    ASSERT_NE(header->actionInterface(), nullptr);

    // The accessibility press action flips the section just as a click does.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(s->isCollapsed());
    EXPECT_TRUE(header->state().collapsed);
    EXPECT_FALSE(header->state().expanded);

    QTest::keyClick(s->header(), Qt::Key_Space);
    EXPECT_FALSE(s->isCollapsed()) << "Space on the focused header";
}

// Counts only the layout items that hold a widget, skipping spacers and stretches.
int arrangedViews(QWidget* container)
{
    int count = 0;
    for (int i = 0; i < container->layout()->count(); ++i)
        count += container->layout()->itemAt(i)->widget() != nullptr;
    return count;
}

TEST(SidebarRows, ColumnIsSidebarWideUnlessToldAndItsChildrenFillIt)
{
    struct Case {
        std::string name;
        std::optional<int> width;
        int expected;
    };
    // With no width given the column is 268 wide; with 200 given, the column and every child are
    // 200.
    for (const Case& c : std::vector<Case> { { "default", std::nullopt, 268 }, { "given", 200, 200 } }) {
        SCOPED_TRACE(c.name);
        auto* wide = new QLabel(QStringLiteral("A label"));
        auto* slider = new QSlider(Qt::Horizontal);
        std::unique_ptr<QWidget> column(SidebarRows::column({ wide, slider }, 12, c.width));
        column->adjustSize();
        column->layout()->activate();
        EXPECT_EQ(column->width(), c.expected);
        EXPECT_EQ(wide->width(), c.expected);
        EXPECT_EQ(slider->width(), c.expected);
        // The gap between the label's inclusive bottom and the slider's top equals the spacing of
        // 12.
        EXPECT_EQ(slider->y() - wide->geometry().bottom() - 1, 12);
    }
}

TEST(SidebarRows, ScrollingSectionsSeparateNeighboursOnly)
{
    struct Case {
        std::string name;
        int sections;
        int views;
    };
    // Three sections give five views, namely the sections plus one separator between each pair of
    // neighbours; a single section stands alone.
    for (const Case& c : std::vector<Case> { { "three", 3, 5 }, { "one", 1, 1 } }) {
        SCOPED_TRACE(c.name);
        std::vector<QWidget*> sections;
        for (int i = 0; i < c.sections; ++i)
            sections.push_back(body());
        std::unique_ptr<QScrollArea> scroll(SidebarRows::scrollingSections(sections));
        EXPECT_EQ(arrangedViews(scroll->widget()), c.views);
        EXPECT_EQ(scroll->widget()->layout()->itemAt(0)->widget(), sections.front()) << "no separator first";
        EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        scroll->resize(300, 120);
        scroll->show();
        QApplication::processEvents();
        EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width()) << "no horizontal scrolling";
        // The first section sits 4 down from the top of the scrolled content.
        EXPECT_EQ(sections.front()->y(), 4);
    }
}

// Sections taller than the sidebar: the scroll bar lies beside the column, with a gap, and the
// column keeps its inset on the left.
TEST(SidebarRows, ScrollingSectionsKeepTheColumnClearOfTheScrollBar)
{
    std::vector<QWidget*> sections;
    std::vector<QWidget*> columns;
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("clear%1").arg(i);
        Settings::remove(CollapsibleSection::keyFor(QStringLiteral("test"), id));
        columns.push_back(SidebarRows::column({ body(), body() }, 8));
        sections.push_back(new CollapsibleSection(
            QStringLiteral("test"), id, QStringLiteral("Section"), nullptr, true, columns.back()));
    }
    std::unique_ptr<QScrollArea> scroll(SidebarRows::scrollingSections(sections));
    scroll->resize(SidebarPanel::kWidth - 1, 240); // the panel less its separator
    scroll->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll.get(), test::kPatience));
    // Looks for whichever vertical scroll bar among the area's children is visible rather than
    // assuming it is verticalScrollBar(); the end of the test then checks that moving it scrolls
    // the area.
    const auto shownBar = [&]() -> QScrollBar* {
        for (QScrollBar* bar : scroll->findChildren<QScrollBar*>())
            if (bar->isVisible() && bar->orientation() == Qt::Vertical)
                return bar;
        return nullptr;
    };
    // The bar appears only once the four expanded sections overflow the 240-high area and layout
    // has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBar() != nullptr; }, test::kPatience));
    const int barLeft = shownBar()->mapTo(scroll.get(), QPoint(0, 0)).x();
    for (QWidget* column : columns) {
        const QRect placed(column->mapTo(scroll.get(), QPoint(0, 0)), column->size());
        EXPECT_EQ(placed.left(), CollapsibleSection::kInset);
        EXPECT_EQ(placed.width(), SidebarRows::kColumnWidth);
        EXPECT_GE(barLeft - (placed.right() + 1), 4) << "a gap between the controls and the scroll bar";
    }
    // Moving the bar scrolls the list.
    shownBar()->setValue(shownBar()->maximum());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST(SidebarRows, SliderAndSwitchRowsKeepTheirFixedParts)
{
    const SidebarRows::SliderRow row = SidebarRows::sliderRow("blurSlider", QStringLiteral("Blur"), 0, 1, 100);
    QSlider* slider = row.slider;
    std::unique_ptr<QWidget> column(SidebarRows::column({ row.row }, 8));
    column->adjustSize();
    column->layout()->activate();
    row.row->layout()->activate();
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_TRUE(slider->hasTracking()) << "continuous";
    EXPECT_TRUE(row.valueLabel->text().isEmpty());
    EXPECT_EQ(row.valueLabel->width(), SidebarRows::kSliderValueWidth);
    EXPECT_EQ(row.valueLabel->geometry().right(), 267) << "value at the right end";
    EXPECT_EQ(slider->x(), SidebarRows::kSliderTitleWidth + 8);
    EXPECT_EQ(slider->objectName(), QStringLiteral("blurSlider"));
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Blur"));

    // A value shows at the nearest step within the range, without a signal.
    int emitted = 0;
    QObject::connect(slider, &QSlider::valueChanged, [&emitted] { ++emitted; });
    struct Shown {
        const char* name;
        double value;
        int position;
    };
    // The row shows a value as its position rounded out of 100, clamped to 0 to 100. For example,
    // 0.256 gives 25.6 and becomes 26, 7 gives 700 and is clamped to 100, -1 is clamped to 0, and
    // NaN also lands on 0. value() then returns that position divided by 100.
    for (const Shown& shown : { Shown { "nearest_step", 0.256, 26 }, Shown { "above_the_range", 7, 100 },
             Shown { "below_the_range", -1, 0 }, Shown { "not_finite", std::nan(""), 0 } }) {
        SCOPED_TRACE(shown.name);
        row.show(shown.value);
        EXPECT_EQ(slider->value(), shown.position);
        EXPECT_DOUBLE_EQ(row.value(), shown.position / 100.0);
    }
    // show() moves the slider without emitting valueChanged for any of the four values.
    EXPECT_EQ(emitted, 0);

    auto* toggle = new QCheckBox;
    std::unique_ptr<QWidget> plain(SidebarRows::switchRow(QStringLiteral("Shadow"), toggle));
    // At a width of 268 the switch ends on pixel 267, the row's last column.
    plain->resize(268, plain->sizeHint().height());
    plain->layout()->activate();
    EXPECT_EQ(toggle->geometry().right(), 267) << "switch at the right end";
    auto* other = new QCheckBox;
    std::unique_ptr<QWidget> detailed(
        SidebarRows::switchRow(QStringLiteral("Keystrokes"), other, QStringLiteral("Shows the keys you press")));
    const QList<QLabel*> labels = detailed->findChildren<QLabel*>();
    // A detail string adds a second label under the title, which makes the row taller than the
    // plain one.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Shows the keys you press"));
    EXPECT_GT(detailed->sizeHint().height(), plain->sizeHint().height());
}

TEST(CardView, HoldsItsContentTwelvePointsInside)
{
    auto* content = new QLabel(QStringLiteral("Inside"));
    CardView card(content);
    card.resize(200, 80);
    card.layout()->activate();
    // 12 inside on each side: 200 minus 24 gives 176 wide, and 80 minus 24 gives 56 high.
    EXPECT_EQ(content->geometry(), QRect(12, 12, 176, 56));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
