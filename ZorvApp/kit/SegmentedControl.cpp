/*
 * Builds a row of checkable push buttons inside an exclusive QButtonGroup, each using its index as
 * its group id. A user click reaches segmentChosen through idClicked. setSelectedSegment checks
 * buttons directly and so emits nothing.
 */
#include "ZorvApp/kit/SegmentedControl.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPushButton>

namespace zorv {

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent)
    , group_(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    group_->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i]);
        button->setCheckable(true);
        button->setAccessibleName(labels[i]);
        // Each button is Ignored horizontally with a stretch of 1, so all segments share the width
        // equally. Each one is still at least as wide as its label plus 12.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(labels[i]) + 12);
        group_->addButton(button, i);
        layout->addWidget(button, 1);
        segments_.push_back(button);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // idClicked fires only on clicks, never on setChecked, which is what keeps selections made
    // from code silent.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentChosen);
}

int SegmentedControl::selectedSegment() const
{
    return group_->checkedId();
}

void SegmentedControl::setSelectedSegment(int index)
{
    // Any index outside the range clears the selection, for example -1 or count().
    if (index >= 0 && index < count()) {
        segments_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one checked; lift that while clearing.
    group_->setExclusive(false);
    for (QAbstractButton* button : segments_)
        button->setChecked(false);
    group_->setExclusive(true);
}

} // namespace zorv
