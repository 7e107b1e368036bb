#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace zorv {

// A row of labelled segments of equal width, exactly one selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(segments_.size()); }
    // -1 while none is selected.
    int selectedSegment() const;
    // From code: selects without reporting; an index outside the segments clears the selection.
    void setSelectedSegment(int index);
    QAbstractButton* segment(int index) const { return segments_.at(static_cast<std::size_t>(index)); }

signals:
    // The user chose a segment.
    void segmentChosen(int index);

private:
    QButtonGroup* group_;
    std::vector<QAbstractButton*> segments_;
};

} // namespace zorv
