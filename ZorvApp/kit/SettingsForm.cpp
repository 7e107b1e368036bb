/*
 * Builds settings pages as a scroll area over one vertical column that ends in a stretch. Every
 * insertion goes just before that stretch, so content stays at the top. addSection opens a rounded
 * frame and makes it the current target. addRow and addWide put widgets into that section, opening
 * an unheaded one on first use, and addFooter places text in the column after the latest section.
 */
#include "ZorvApp/kit/SettingsForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorv {
namespace {

void makeSecondary(QLabel* label, int pointSizeDelta)
{
    QFont font = label->font();
    // A font set in pixels reports a point size of -1, so the delta applies only to point-sized
    // fonts. For example, 10 pt with the default -1 becomes 9 pt.
    if (pointSizeDelta != 0 && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + pointSizeDelta);
    label->setFont(font);
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6F);
    // Setting the role without a group changes every colour group at once, disabled included.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

RowLabel::RowLabel(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    if (!detail.isEmpty()) {
        detail_ = SettingsForm::secondaryLabel(detail);
        layout->addWidget(detail_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

SettingsForm::SettingsForm(QWidget* parent)
    : QScrollArea(parent)
{
    // Resizable, so the content follows the viewport's width and word-wrapped labels reflow.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // There is no horizontal scrolling, so content must wrap to the width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsFormContent"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 20, 24, 24);
    column_->setSpacing(6);
    // This is the closing stretch. Every later insertion goes before it, which keeps it last.
    column_->addStretch(1);
    setWidget(content);
}

QWidget* SettingsForm::addSection(const QString& header)
{
    // On an empty form, count is 1 (just the stretch), so at is 0 and no gap is added. For later
    // sections the 14-pixel gap goes in first, then the header, then the box, each one index
    // further on.
    const int at = column_->count() - 1; // before the closing stretch
    int inserted = 0;
    if (column_->count() > 1) {
        column_->insertSpacing(at, 14);
        ++inserted;
    }
    if (!header.isEmpty()) {
        auto* title = new QLabel(header);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(4, 0, 0, 2);
        column_->insertWidget(at + inserted, title);
        ++inserted;
    }
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("settingsSection"));
    box->setFrameShape(QFrame::StyledPanel);
    // The style sheet matches only this object name, so the widgets inside the box keep their own
    // look.
    box->setStyleSheet(QStringLiteral("QFrame#settingsSection { background: palette(base); border: 1px solid "
                                      "palette(midlight); border-radius: 8px; }"));
    sectionRows_ = new QVBoxLayout(box);
    sectionRows_->setContentsMargins(14, 10, 14, 10);
    sectionRows_->setSpacing(10);
    column_->insertWidget(at + inserted, box);
    // This replaces the current section: rows added from now on go here, and earlier sections take
    // no more.
    section_ = box;
    return box;
}

QLabel* SettingsForm::addFooter(const QString& text)
{
    QLabel* footer = secondaryLabel(text);
    addFooterWidget(footer);
    return footer;
}

void SettingsForm::addFooterWidget(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setContentsMargins(4, 2, 4, 0);
    // Also inserted before the stretch, so it lands after whatever section was added last.
    column_->insertWidget(column_->count() - 1, widget);
}

QWidget* SettingsForm::addRow(QWidget* label, QWidget* control)
{
    // The first row added with no section yet opens an unheaded one.
    if (!section_)
        addSection();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The label takes the stretch, while the control keeps its size at the right edge.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    if (control)
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    sectionRows_->addWidget(row);
    return row;
}

QWidget* SettingsForm::addRow(const QString& title, const QString& detail, QWidget* control)
{
    // An accessible name already set on the control wins over the row title.
    if (control && control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    return addRow(new RowLabel(title, detail), control);
}

void SettingsForm::addWide(QWidget* widget)
{
    if (!section_)
        addSection();
    sectionRows_->addWidget(widget);
}

QWidget* SettingsForm::line(std::initializer_list<QWidget*> widgets, int spacing)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    return box;
}

QLabel* SettingsForm::secondaryLabel(const QString& text, int pointSizeDelta)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    makeSecondary(label, pointSizeDelta);
    return label;
}

} // namespace zorv
