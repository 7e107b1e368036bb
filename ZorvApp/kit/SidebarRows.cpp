/*
 * Builds the sidebar's standard pieces: fixed-width columns, label-and-control rows, slider rows
 * with a title and value readout, switch rows, and a scroll area of separated sections. A slider
 * works in integers scaled by its row's scale, and SliderRow converts between that and the value
 * shown. scrollingSections hides the area's own vertical bar and lets an OverlayScroller draw a
 * thin copy over the right inset, kept in step with the hidden bar.
 */
#include "ZorvApp/kit/SidebarRows.h"

#include "ZorvApp/kit/KitText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

// A thin scroll bar over the sidebar's right inset, mirroring the area's own, which stays hidden:
// a bar beside the 268-point column would take the inset's room and leave the controls touching it.
class OverlayScroller : public QObject {
public:
    static constexpr int kWidth = 8;
    // The gap between the bar and the area's top, bottom and right edges.
    static constexpr int kEdgeGap = 3;

    // Parented to the area, so the scroller is deleted with it; the bar is also a child of the
    // area.
    explicit OverlayScroller(QScrollArea* area)
        : QObject(area)
        , area_(area)
        , bar_(new QScrollBar(Qt::Vertical, area))
    {
        // The area's own bar still tracks the range and value, and this object reads them from it;
        // it just isn't shown.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar_->setObjectName(QStringLiteral("sidebarScrollBar"));
        bar_->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }"
                           "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 140); border-radius: 3px; "
                           "min-height: 24px; margin: 0 1px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
        // Hidden until sync finds something to scroll.
        bar_->hide();
        QScrollBar* model = area->verticalScrollBar();
        // The area sets the page step after the range: look again once it is done.
        connect(model, &QScrollBar::rangeChanged, this, &OverlayScroller::sync);
        connect(model, &QScrollBar::rangeChanged, this, &OverlayScroller::sync, Qt::QueuedConnection);
        connect(model, &QScrollBar::valueChanged, this, &OverlayScroller::sync);
        // Only the user's moves go back: a mirrored value that the bar clamps must not.
        connect(bar_, &QScrollBar::valueChanged, model, &QScrollBar::setValue);
        // Watches the area's own events to catch resizes and first showing, which change where the
        // bar belongs.
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, &OverlayScroller::sync);
        return false;
    }

private:
    void sync()
    {
        const QScrollBar* model = area_->verticalScrollBar();
        {
            // Signals are blocked while copying, so setting the bar's value doesn't feed back into
            // the model's setValue.
            const QSignalBlocker quiet(bar_);
            bar_->setRange(model->minimum(), model->maximum());
            bar_->setPageStep(model->pageStep());
            bar_->setSingleStep(model->singleStep());
            bar_->setValue(model->value());
        }
        // The bar is placed against the right edge. In a 300-by-600 area it sits at x 289, y 3,
        // and measures 8 by 594.
        bar_->setGeometry(area_->width() - kWidth - kEdgeGap, kEdgeGap, kWidth, area_->height() - 2 * kEdgeGap);
        // Shown only when there is content to scroll.
        bar_->setVisible(model->maximum() > model->minimum());
        // Raised so it draws above the viewport, its sibling in the same area.
        bar_->raise();
    }

    QScrollArea* area_;
    QScrollBar* bar_;
};

} // namespace

QWidget* SidebarRows::column(const std::vector<QWidget*>& views, int spacing, std::optional<int> width)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views)
        layout->addWidget(view);
    // Without a width, the column takes the sidebar's default column width.
    column->setFixedWidth(width.value_or(kColumnWidth));
    return column;
}

double SidebarRows::SliderRow::value() const
{
    // Converts the slider's integer position back through the row's scale.
    return value(slider->value());
}

void SidebarRows::SliderRow::show(double value) const
{
    // Blocked, so showing a value from the model isn't reported as if the user had dragged.
    const QSignalBlocker blocker(slider);
    const double scaled = value * scale;
    // The value is scaled, clamped to the slider's range and rounded, and NaN or infinity parks
    // the slider at its minimum. For example, 0.456 with scale 100 gives 46, and 3.0 on a 0–200
    // range clamps to 200.
    slider->setValue(std::isfinite(scaled)
            ? static_cast<int>(std::lround(std::clamp(scaled, double(slider->minimum()), double(slider->maximum()))))
            : slider->minimum());
}

SidebarRows::SliderRow SidebarRows::sliderRow(const char* name, const QString& title, double from, double to, int scale)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setAccessibleName(title);
    // The ends are rounded after scaling, so from 0, to 2 with scale 100 gives a range of 0 to
    // 200.
    slider->setRange(static_cast<int>(std::lround(from * scale)), static_cast<int>(std::lround(to * scale)));
    // With tracking on, valueChanged fires during a drag, not only on release.
    slider->setTracking(true);
    QLabel* titleLabel = KitText::label(title, 12);
    // A title longer than the usual width widens its own row rather than being cut off.
    titleLabel->setFixedWidth(std::max(kSliderTitleWidth, titleLabel->sizeHint().width()));
    QLabel* value = KitText::label(QString(), 11, KitText::kSecondaryAlpha);
    value->setFont(KitText::monospacedDigitFont(11));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width, right alignment and even-width digits keep changing values from moving the
    // slider.
    value->setFixedWidth(kSliderValueWidth);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleLabel, 0, Qt::AlignVCenter);
    layout->addWidget(slider, 1, Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    // The slider and value label are returned alongside the row so callers can reach them
    // directly.
    return { row, slider, value, scale };
}

QWidget* SidebarRows::row(QWidget* leading, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    // The stretch pushes the trailing widget to the right edge.
    layout->addStretch(1);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SidebarRows::switchRow(const QString& title, QAbstractButton* toggle, const std::optional<QString>& detail)
{
    // Made checkable here, whatever button the caller passes in.
    toggle->setCheckable(true);
    QLabel* titleLabel = KitText::label(title, 12);
    if (!detail)
        return row(titleLabel, toggle);
    auto* text = new QWidget;
    auto* layout = new QVBoxLayout(text);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(titleLabel);
    QLabel* detailLabel = KitText::label(*detail, 11, KitText::kSecondaryAlpha);
    detailLabel->setWordWrap(true);
    layout->addWidget(detailLabel);
    return row(text, toggle);
}

QScrollArea* SidebarRows::scrollingSections(const std::vector<QWidget*>& sections)
{
    auto* document = new QWidget;
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 4, 0, 8);
    stack->setSpacing(0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Separators go between sections only, never before the first or after the last.
        if (i > 0) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            stack->addWidget(separator);
        }
        stack->addWidget(sections[i]);
    }
    // Collapsed sections leave the rest of the list at the top.
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parented to the scroll area, which owns it; nothing else keeps a pointer to it.
    new OverlayScroller(scroll);
    scroll->setWidgetResizable(true);
    scroll->setWidget(document);
    // No background of its own: the sidebar's shows through.
    scroll->viewport()->setAutoFillBackground(false);
    document->setAutoFillBackground(false);
    return scroll;
}

} // namespace zorv
