/*
 * Builds a sidebar section whose header row (chevron, title, spacer or summary, optional switch)
 * sits above a body that holds the content, with the collapsed flag kept in the settings store
 * rather than in the widget. A mouse press on the header, Space and the accessibility press action
 * all go through SectionHeader::run into flipCollapsed; a user click on the switch goes to
 * switchClicked. Both write the setting and then call update(), which works out the body, summary,
 * spacer and chevron from the switch, the stored flag and summary_. A factory installed once per
 * process wraps each SectionHeader so assistive tools see an expandable button that reports its
 * state.
 */
#include "ZorvApp/kit/CollapsibleSection.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/Symbols.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace zorv {
namespace {

constexpr int kChevronWidth = 10;

// A label that gives up width first and cuts its text at the tail.
class TailLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Reporting a zero minimum width lets the layout squeeze the summary down to nothing instead
    // of widening the header; only the height is taken from QLabel.
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // Elides to the label's current width, so a long summary loses its end and keeps its
        // start, drawn against the right edge.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
    }
};

// The header strip: a click anywhere but on the switch collapses or expands the section, and so
// do Space and an accessibility press.
class SectionHeader : public QAbstractButton {
public:
    // The owning section fills in both callbacks; each is checked before it is called, so a bare
    // header does nothing on a click and reports itself as collapsed.
    std::function<void()> onClick;
    std::function<bool()> isExpanded;

    explicit SectionHeader(QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        // Tab focus only: clicking the header does not take keyboard focus, so the focus ring
        // appears only when the user tabs to it.
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(CollapsibleSection::kHeaderHeight);
        // Mouse presses skip QAbstractButton's own handling (see mousePressEvent), so this signal
        // comes from Space or a click() call, and each of these flips the section once.
        connect(this, &QAbstractButton::clicked, this, [this] { run(); });
    }

    void run()
    {
        if (onClick)
            onClick();
    }

protected:
    // Acts on the press, not the release, so the section answers at once.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            // Ignored presses travel on to the parent, so a right click is left for whatever sits
            // behind the header.
            event->ignore();
            return;
        }
        event->accept();
        run();
    }
    // The press has already flipped the section, so the release is consumed and produces no second
    // flip.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        // The strip paints nothing but the focus ring: a 2-point ring in the highlight colour at
        // 60% opacity, inset 4 points from the edges with 6-point corners.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6F);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 6, 6);
    }
};

class SectionHeaderAccessible : public QAccessibleWidget {
public:
    explicit SectionHeaderAccessible(SectionHeader* header)
        : QAccessibleWidget(header, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The name is the section title, which the constructor sets as the header's accessible
        // name.
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* header = static_cast<const SectionHeader*>(widget());
        // With isExpanded unset this reports collapsed, matching what SectionHeader's run does
        // with an unset onClick.
        const bool expanded = header->isExpanded && header->isExpanded();
        s.expandable = true;
        s.expanded = expanded;
        s.collapsed = !expanded;
        return s;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<SectionHeader*>(widget())->run();
    }
    // No key bindings are listed for the press action.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* sectionHeaderAccessible(const QString&, QObject* object)
{
    if (auto* header = dynamic_cast<SectionHeader*>(object))
        return new SectionHeaderAccessible(header);
    // Returning null for any other object leaves it to Qt's remaining factories and its default
    // interfaces.
    return nullptr;
}

void installAccessibleFactory()
{
    // A function-local static runs the lambda only once per process, so building many sections
    // registers the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(sectionHeaderAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

QString CollapsibleSection::keyFor(const QString& group, const QString& id)
{
    // For example, group "Editor" and id "Blur" give the key "EditorSectionCollapsed.Blur".
    return group + QStringLiteral("SectionCollapsed.") + id;
}

CollapsibleSection::CollapsibleSection(const QString& group, const QString& id, const QString& title,
    QAbstractButton* toggle, bool expandedByDefault, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , defaultsKey_(keyFor(group, id))
    , content_(content)
    , toggle_(toggle)
{
    installAccessibleFactory();
    // The store holds "collapsed", so the default is the inverse: expandedByDefault true registers
    // false.
    Settings::registerDefault(defaultsKey_, !expandedByDefault);

    auto* header = new SectionHeader;
    header_ = header;
    // The header's callbacks check this guard, so a call that arrives after the section is
    // destroyed does nothing.
    QPointer<CollapsibleSection> self(this);
    header->onClick = [self] {
        if (self)
            self->flipCollapsed();
    };
    header->isExpanded = [self] { return self && !self->isCollapsed(); };
    header->setAccessibleName(title);

    chevron_ = new QLabel;
    chevron_->setFixedWidth(kChevronWidth);
    chevron_->setAlignment(Qt::AlignCenter);
    KitText::setTone(chevron_, KitText::kSecondaryAlpha);

    QLabel* titleLabel = KitText::label(title, 13, 1, QFont::DemiBold);
    titleLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    summaryLabel_ = new TailLabel;
    summaryLabel_->setFont(KitText::font(12));
    KitText::setTone(summaryLabel_, KitText::kSecondaryAlpha);
    // Gives up its width before anything else in the header. While shown it takes the spacer's
    // place; its text is right-aligned, so that looks the same as sitting after the spacer.
    summaryLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    spacer_ = new QWidget;
    QWidget* spacer = spacer_;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setMinimumWidth(0);

    // These children let mouse presses through, so a press on the chevron, title or summary
    // reaches the header; only the switch keeps its own clicks.
    for (QWidget* passive : { static_cast<QWidget*>(chevron_), static_cast<QWidget*>(titleLabel),
             static_cast<QWidget*>(summaryLabel_), spacer })
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(8);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    row->addWidget(spacer, 1);
    // The spacer and the summary both stretch, but update() never shows them together, so
    // whichever is visible takes the free width.
    row->addWidget(summaryLabel_, 1);
    if (toggle_) {
        toggle_->setCheckable(true);
        row->addWidget(toggle_, 0, Qt::AlignVCenter);
    }

    body_ = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body_);
    // No trailing inset: a 268-point column after the leading inset fills a 300-point sidebar.
    bodyLayout->setContentsMargins(kInset, kContentGap, 0, kContentBottom);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(content_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
    column->addStretch(0);

    if (toggle_) {
        // `clicked` is the user's flip only; the owner's own handlers stay connected to the switch.
        connect(toggle_, &QAbstractButton::clicked, this, &CollapsibleSection::switchClicked);
        // toggled also fires when the switch is changed from code, so the section is refreshed
        // either way.
        connect(toggle_, &QAbstractButton::toggled, this, [this] { update(); });
    }
    // Applies the stored flag and the switch before the section is first shown.
    update();
}

void CollapsibleSection::changeEvent(QEvent* event)
{
    // The chevron is a picture in the text colour of the moment: redraw it for a new palette.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

bool CollapsibleSection::isCollapsed() const
{
    // Read from the store on each call and not cached: two sections built with the same group and
    // id share one flag, though the other one shows a change only on its own next update().
    return Settings::boolValue(defaultsKey_);
}

bool CollapsibleSection::isShown() const
{
    const bool on = !toggle_ || toggle_->isChecked();
    return on && !isCollapsed();
}

bool CollapsibleSection::isSummaryShown() const
{
    return !summaryLabel_->isHidden();
}

void CollapsibleSection::setSummary(const QString& summary)
{
    summary_ = summary;
    update();
}

void CollapsibleSection::flipCollapsed()
{
    // Writes the inverse of the stored value, so true becomes false and the section expands on the
    // refresh below.
    Settings::setBool(defaultsKey_, !isCollapsed());
    update();
}

void CollapsibleSection::switchClicked(bool on)
{
    // Switching a feature on opens its section.
    if (on && isCollapsed())
        Settings::setBool(defaultsKey_, false);
    update();
}

void CollapsibleSection::update()
{
    const bool on = !toggle_ || toggle_->isChecked();
    const bool collapsed = isCollapsed();
    const bool shown = on && !collapsed;
    body_->setHidden(!shown);
    content_->setHidden(!shown);
    summaryLabel_->setText(summary_);
    // The summary needs the switch on, the section collapsed and some text; with the switch off,
    // the body and the summary are both hidden and only the bare header remains.
    const bool summaryShown = on && collapsed && !summary_.isEmpty();
    summaryLabel_->setHidden(!summaryShown);
    // The spacer and the summary take turns in the row: hiding the spacer while the summary shows
    // keeps the row to one expanding item.
    spacer_->setHidden(summaryShown);
    const QColor tint = chevron_->palette().color(QPalette::WindowText);
    const QIcon icon
        = Symbols::icon(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), tint);
    chevron_->setPixmap(icon.pixmap(QSize(kChevronWidth, kChevronWidth), devicePixelRatioF()));
    // Both flags are marked as changed, so assistive tools read the header's state again after
    // every refresh, even when nothing changed.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(header_, changed);
        QAccessible::updateAccessibility(&event);
    }
    // Calls the base update() for a repaint; calling the unqualified update() here would recurse
    // into this method.
    QWidget::update();
}

} // namespace zorv
