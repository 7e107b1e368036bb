/*
 * Builds the Edit inspector: a heading with an optional shortcut badge and hint, then sections for
 * colour, line width, saved styles, crop shape and the canvas outside the image, stacked in one
 * column. Its controls keep no editing state of their own. Each forwards the user's choice, as an
 * index or value, through an `on…` callback when one is set. `show()` pushes the editor's current
 * `Content` back into the controls and decides which sections are visible. The styles list is read
 * from `EditorSettings` when the inspector is built and again on each `rebuildStyles()`, and every
 * row reports its position in that list.
 */
#include "ZorvApp/editor/EditInspector.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/editor/ColorSwatchRow.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <iterator>

namespace zorv {
namespace {

// Point size that `makeSmall` gives the secondary buttons and popups.
constexpr double kSmallControlFont = 11;

// The shortcut key in a faint rounded badge.
class BadgeLabel : public QLabel {
public:
    BadgeLabel()
    {
        QFont mono = KitText::font(11, QFont::Medium);
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        setFont(mono);
        KitText::setTone(this, KitText::kSecondaryAlpha);
        setAlignment(Qt::AlignCenter);
        setMinimumWidth(22);
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The palette's text colour is already faded for the badge's text; the fill is 10 %
            // of the full one.
            QColor base = palette().color(QPalette::WindowText);
            base.setAlphaF(0.1F);
            painter.setPen(Qt::NoPen);
            painter.setBrush(base);
            // The radius is capped at half the height, so a short badge becomes a pill shape.
            const double radius = std::min(8.0, height() / 2.0);
            painter.drawRoundedRect(rect(), radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

// One saved style: its colour as a dot, its name and, for the three standard widths, the width's
// name in a smaller secondary text. Right-click offers "Delete".
class StyleRow : public QAbstractButton {
public:
    StyleRow(const StylePreset& style, int index)
        : colour_(toQColor(style.color))
    {
        colour_.setAlphaF(1);
        setText(QString::fromStdString(style.name));
        widthName_ = widthNameFor(style.lineWidth);
        // The index and width name are also stored as dynamic properties, where anything looking
        // at the widget can read them.
        setProperty("styleIndex", index);
        setProperty("widthName", widthName_);
        setToolTip(QStringLiteral("Apply ") + text());
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With this policy, right-clicking shows the widget's own actions, which is how the Delete
        // action added in `rebuildStyles` appears.
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    static QString widthNameFor(double lineWidth)
    {
        // Non-finite or very large widths are rejected first, so the truncation to int stays in
        // range.
        if (!std::isfinite(lineWidth) || std::abs(lineWidth) > 1000)
            return {};
        // Truncation picks the name. For example, 3.9 gives "Thin" and 6.0 gives "Medium", while
        // 5.99 or any other width gives no name.
        switch (static_cast<int>(std::trunc(lineWidth))) {
        case 3:
            return QStringLiteral("Thin");
        case 6:
            return QStringLiteral("Medium");
        case 10:
            return QStringLiteral("Thick");
        default:
            return {};
        }
    }

    QSize sizeHint() const override
    {
        const QFontMetrics name(KitText::font(13));
        // Mirrors the layout in `paintEvent`: 12 points for the dot, then the 13-point name with
        // two leading spaces, then the 11-point width name.
        int width = 12 + name.horizontalAdvance(QStringLiteral("  ") + text());
        if (!widthName_.isEmpty())
            width += QFontMetrics(KitText::font(11)).horizontalAdvance(QStringLiteral("  ") + widthName_);
        return { width + 4, std::max(22, name.height() + 6) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor label = palette().color(QPalette::WindowText);
        if (underMouse() || isDown()) {
            QColor hover = label;
            // The background is tinted 12 % while pressed and 6 % while merely hovered.
            hover.setAlphaF(isDown() ? 0.12F : 0.06F);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(rect(), 5, 5);
        }
        const double middle = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        // A 10-point dot whose top is 5 points above the row's middle, so it is centred
        // vertically.
        painter.drawEllipse(QRectF(2 + 1, middle - 6 + 1, 10, 10));

        double x = 2 + 12;
        const QFont nameFont = KitText::font(13);
        painter.setFont(nameFont);
        painter.setPen(label);
        const QString name = QStringLiteral("  ") + text();
        const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(name);
        // One extra point of width keeps the last glyph from being clipped. `x` then advances by
        // the measured width, so the width name follows the name directly.
        painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (widthName_.isEmpty())
            return;
        x += nameWidth;
        QColor secondary = label;
        secondary.setAlphaF(static_cast<float>(KitText::kSecondaryAlpha));
        painter.setFont(KitText::font(11));
        painter.setPen(secondary);
        painter.drawText(
            QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  ") + widthName_);
    }
    // Repaints on entering and leaving, because the hover tint depends on `underMouse()` at paint
    // time.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QColor colour_;
    QString widthName_;
};

// A titled column: the heading is named "sectionTitle" and is placed above the views, 8 points
// apart. The box has no parent until a layout takes it.
QWidget* section(const QString& title, std::initializer_list<QWidget*> views)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* heading = KitText::label(title, 11, KitText::kSecondaryAlpha, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    for (QWidget* view : views)
        layout->addWidget(view);
    return box;
}

// The views side by side from the left, centred vertically, at their natural widths.
QWidget* hbox(std::initializer_list<QWidget*> views)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* view : views)
        layout->addWidget(view, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

void makeSmall(QWidget* control)
{
    control->setFont(KitText::font(kSmallControlFont));
}

} // namespace

// The order is the index `onWidth` receives: 0 Thin, 1 Medium, 2 Thick. The list is built once and
// shared.
const QStringList& EditInspector::widthNames()
{
    static const QStringList names { QStringLiteral("Thin"), QStringLiteral("Medium"), QStringLiteral("Thick") };
    return names;
}

// The order is the index `onCropAspect` receives, from 0 "Free" to 6 "9:16".
const QStringList& EditInspector::aspectNames()
{
    static const QStringList names { QStringLiteral("Free"), QStringLiteral("Original"), QStringLiteral("1:1"),
        QStringLiteral("4:3"), QStringLiteral("3:2"), QStringLiteral("16:9"), QStringLiteral("9:16") };
    return names;
}

QString EditInspector::paddingTitle(int points, double imageScale)
{
    // The negated comparison also catches NaN. Any non-positive or non-finite scale falls back to
    // 1, so for example 16 points at scale 2 reads "32 px on all sides".
    if (!(imageScale > 0) || !std::isfinite(imageScale))
        imageScale = 1;
    return QStringLiteral("%1 px on all sides").arg(std::lround(points * imageScale));
}

EditInspector::EditInspector(double imageScale, QWidget* parent)
    : QWidget(parent)
{
    titleLabel_ = KitText::label(QString(), 14, 1, QFont::DemiBold);
    shortcutBadge_ = new BadgeLabel;
    hintLabel_ = KitText::label(QString(), 12, KitText::kSecondaryAlpha);
    hintLabel_->setWordWrap(true);

    swatches_ = new ColorSwatchRow;
    // Callbacks are looked up when a choice is made, so they can be assigned after construction.
    swatches_->onSelect = [this](int index) {
        if (onColor)
            onColor(index);
    };

    widthControl_ = new SegmentedControl(widthNames());
    connect(widthControl_, &SegmentedControl::segmentChosen, this, [this](int index) {
        if (onWidth)
            onWidth(std::max(0, index));
    });

    stylesList_ = new QWidget;
    stylesLayout_ = new QVBoxLayout(stylesList_);
    stylesLayout_->setContentsMargins(0, 0, 0, 0);
    stylesLayout_->setSpacing(2);
    saveStyleButton_ = new QPushButton(QStringLiteral("Save Current Style…"));
    makeSmall(saveStyleButton_);
    saveStyleButton_->setToolTip(
        QStringLiteral("Save this color and line width to reuse later. Right-click a style to delete it."));
    connect(saveStyleButton_, &QPushButton::clicked, this, [this] {
        if (onSaveStyle)
            onSaveStyle();
    });

    aspectPopup_ = new QComboBox;
    aspectPopup_->addItems(aspectNames());
    // `activated` fires only on a user's choice, not on `setCurrentIndex`, so `show()` setting a
    // popup never loops back into these callbacks.
    connect(aspectPopup_, &QComboBox::activated, this, [this](int index) {
        if (onCropAspect && index >= 0)
            onCropAspect(index);
    });
    cancelCropButton_ = new QPushButton(QStringLiteral("Cancel"));
    connect(cancelCropButton_, &QPushButton::clicked, this, [this] {
        if (onCropCancel)
            onCropCancel();
    });
    applyCropButton_ = new QPushButton(QStringLiteral("Apply Crop"));
    // Return applies while the Shape section shows; a hidden button's shortcut is inactive.
    applyCropButton_->setShortcut(QKeySequence(Qt::Key_Return));
    connect(applyCropButton_, &QPushButton::clicked, this, [this] {
        if (onCropApply)
            onCropApply();
    });

    backgroundPopup_ = new QComboBox;
    makeSmall(backgroundPopup_);
    // Items are added in the order of `kAllCanvasBackgrounds`. A popup row therefore maps straight
    // back to that array, both here and in `show()`.
    for (const CanvasBackground background : kAllCanvasBackgrounds)
        backgroundPopup_->addItem(QString::fromUtf8(label(background).data(), qsizetype(label(background).size())));
    connect(backgroundPopup_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(std::size(kAllCanvasBackgrounds)))
            return;
        if (onBackground)
            onBackground(kAllCanvasBackgrounds[index]);
    });

    paddingButton_ = new QPushButton(QStringLiteral("Add Padding"));
    makeSmall(paddingButton_);
    auto* paddingMenu = new QMenu(paddingButton_);
    for (const int points : kPaddings) {
        // Each item's title is worked out with the scale given at construction, and the item
        // carries its points as data.
        QAction* item = paddingMenu->addAction(paddingTitle(points, imageScale));
        item->setData(points);
    }
    paddingButton_->setMenu(paddingMenu);
    connect(paddingMenu, &QMenu::triggered, this, [this](QAction* item) {
        const int tag = item->data().toInt();
        // Only a positive point value is reported. An item whose data reads as 0 does nothing.
        if (tag >= 1 && onPadding)
            onPadding(tag);
    });
    resetSizeButton_ = new QPushButton(QStringLiteral("Reset Size"));
    makeSmall(resetSizeButton_);
    resetSizeButton_->setToolTip(QStringLiteral("Back to the original image size"));
    connect(resetSizeButton_, &QPushButton::clicked, this, [this] {
        if (onResetCanvas)
            onResetCanvas();
    });

    buildLayout();
    rebuildStyles();
}

void EditInspector::buildLayout()
{
    // Run from the constructor after every control exists, because it places them. The section
    // widgets it stores are what `show()` hides and shows.
    QWidget* heading = hbox({ titleLabel_, shortcutBadge_ });

    // The heading and its hint sit closer together than the sections below.
    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(10);
    topLayout->addWidget(heading);
    topLayout->addWidget(hintLabel_);

    colorSection_ = section(QStringLiteral("Color"), { swatches_ });
    widthSection_ = section(QStringLiteral("Line"), { widthControl_ });
    stylesSection_ = section(QStringLiteral("Styles"), { stylesList_, hbox({ saveStyleButton_ }) });
    QLabel* cropHint = KitText::label(
        QStringLiteral("Drag the handles or move the box, then press Return. Drag past an edge to add room."), 12,
        KitText::kSecondaryAlpha);
    cropHint->setWordWrap(true);
    cropSection_ = section(
        QStringLiteral("Shape"), { hbox({ aspectPopup_ }), cropHint, hbox({ cancelCropButton_, applyCropButton_ }) });
    canvasSection_ = section(QStringLiteral("Outside the image"),
        { hbox({ backgroundPopup_ }), hbox({ paddingButton_, resetSizeButton_ }) });

    // Installs this column as the inspector's layout, with 16-point margins and sections 20 points
    // apart. The final stretch keeps everything at the top.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(20);
    for (QWidget* part : { top, colorSection_, widthSection_, stylesSection_, cropSection_, canvasSection_ })
        stack->addWidget(part);
    stack->addStretch(1);
}

void EditInspector::show(const Content& content)
{
    titleLabel_->setText(content.title);
    shortcutBadge_->setText(content.shortcut.value_or(QString()));
    // The badge and hint are hidden when `Content` leaves them out, rather than shown empty.
    shortcutBadge_->setHidden(!content.shortcut);
    hintLabel_->setText(content.hint.value_or(QString()));
    hintLabel_->setHidden(!content.hint);

    swatches_->selectedIndex = content.colorIndex;
    // `ColorSwatchRow` does not repaint when `selectedIndex` changes, so it is asked to here.
    swatches_->update();
    widthControl_->setSelectedSegment(content.widthIndex);

    // While cropping, only the Shape section shows. Otherwise Styles follows the colour section,
    // and the canvas section is shown.
    colorSection_->setHidden(content.cropping || !content.showsColor);
    widthSection_->setHidden(content.cropping || !content.showsWidth);
    stylesSection_->setHidden(content.cropping || !content.showsColor);
    cropSection_->setHidden(!content.cropping);
    canvasSection_->setHidden(content.cropping);

    // If `content.background` matches no entry, the popup keeps its previous choice.
    for (int i = 0; i < static_cast<int>(std::size(kAllCanvasBackgrounds)); ++i)
        if (kAllCanvasBackgrounds[i] == content.background)
            backgroundPopup_->setCurrentIndex(i);
}

void EditInspector::rebuildStyles()
{
    // Removes every row, each with its Delete action since they are parented to it, and any
    // placeholder label, before reading the saved styles again.
    while (QLayoutItem* item = stylesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<StylePreset> styles = EditorSettings::stylePresets();
    if (styles.empty()) {
        // With no saved styles, a faint placeholder line takes the place of rows.
        stylesLayout_->addWidget(KitText::label(QStringLiteral("No saved styles yet"), 12, KitText::kTertiaryAlpha));
        return;
    }
    for (int i = 0; i < static_cast<int>(styles.size()); ++i) {
        const StylePreset& style = styles[static_cast<std::size_t>(i)];
        auto* row = new StyleRow(style, i);
        // `i` is captured by value as the row's position in the list read now. After the saved
        // list changes, the rows must be rebuilt for these indices to match it.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (onApplyStyle)
                onApplyStyle(i);
        });
        // Parented to the row, so the action goes away when the row is deleted.
        auto* remove = new QAction(QStringLiteral("Delete ") + QString::fromStdString(style.name), row);
        remove->setData(i);
        connect(remove, &QAction::triggered, this, [this, i] {
            if (onDeleteStyle)
                onDeleteStyle(i);
        });
        row->addAction(remove);
        stylesLayout_->addWidget(row);
    }
}

} // namespace zorv
