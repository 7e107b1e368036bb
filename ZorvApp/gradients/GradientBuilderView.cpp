/*
 * Builds and drives the gradient editor's form around one GradientFill that it owns. The preview
 * and stops bar edit that fill directly, along with the selected stop and point indices, through
 * pointers to these members. Edits mutate fill_ and then call refresh, which writes the fill back
 * into the controls and blocks signals where a set would echo back. The single colour picker edits
 * the selected stop's colour, or the selected mesh point's colour in mesh kind. Save and Cancel
 * both go through finish, which calls onDone at most once; save also updates the stored recent
 * colours.
 */
#include "ZorvApp/gradients/GradientBuilderView.h"

#include "ZorvApp/gradients/GradientPreview.h"
#include "ZorvApp/gradients/InlineColorPicker.h"
#include "ZorvApp/gradients/StopsBar.h"
#include "ZorvApp/present/PresentSettings.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Size of the picture itself. GradientPreview adds kMargin on every side, and the left column's
// width is derived from this size.
constexpr QSize kPreviewSize(440, 280);

// Dimmed caption label, using the palette's placeholder-text colour.
QLabel* secondary(const QString& text)
{
    auto* label = new QLabel(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Checkable button used as a segment in the kind and grid groups. autoDefault is off, so Enter
// keeps going to Save, the default button.
QPushButton* segment(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setCheckable(true);
    button->setAutoDefault(false);
    return button;
}

QString hintFor(GradientFill::Kind kind)
{
    switch (kind) {
    case GradientFill::Kind::linear:
        return QStringLiteral("Click the bar to add a stop and drag stops to move them. Drag in the preview to set the "
                              "angle; hold Shift to snap.");
    case GradientFill::Kind::radial:
        return QStringLiteral(
            "Click the bar to add a stop and drag stops to move them. Drag in the preview to move the center.");
    case GradientFill::Kind::mesh:
        return QStringLiteral("Drag points to bend the colors. Click a point, then pick its color on the right.");
    }
    // Reached only for a Kind value outside the three cases.
    return {};
}

// Rejects negative and past-the-end indices alike; for example, index 2 with size 2 fails.
bool validIndex(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

// Built once on first use and then shared. It is passed with the saved recent colours to
// RGBA::recentList, with a limit of 16, to make the picker's swatches.
const std::vector<RGBA>& GradientBuilderView::defaultSwatches()
{
    static const std::vector<RGBA> swatches = [] {
        const std::uint32_t hex[] = { 0xFF6B6B, 0xFF9F1C, 0xFFD93D, 0x6BCB77, 0x2EC4B6, 0x4D96FF, 0x7F7FD5, 0xC77DFF,
            0xFF8FAB, 0xFFC8A2, 0xF5F5F7, 0xD1D1D6, 0x8E8E93, 0x3A3A3C, 0x1C1C1E, 0x0B1026 };
        std::vector<RGBA> colors;
        for (std::uint32_t value : hex)
            colors.push_back(RGBA::fromHex(value));
        return colors;
    }();
    return swatches;
}

QString GradientBuilderView::angleText(double angle)
{
    // Rounds first, then rejects NaN, infinities and magnitudes a long long cannot hold before the
    // cast. For example, 44.6 gives "45°" and -0.4 gives "0°".
    const double rounded = std::round(angle);
    if (!std::isfinite(rounded) || std::abs(rounded) > 9.2e18)
        return QStringLiteral("\u2013");
    return QStringLiteral("%1\u00B0").arg(static_cast<long long>(rounded));
}

GradientBuilderView::GradientBuilderView(std::string id, bool isNew, const QString& name, GradientFill fill,
    Done onDone, InlineColorPicker::PickScreenColor pickScreenColor, QWidget* parent)
    : QWidget(parent)
    , id_(std::move(id))
    , isNew_(isNew)
    , fill_(std::move(fill))
    , onDone_(std::move(onDone))
    , swatches_(RGBA::recentList(PresentSettings::recentBackgroundColors(), defaultSwatches(), 16))
{
    auto* layout = new QVBoxLayout(this);
    // The left inset is reduced by the preview's margin, so the picture itself sits 20 pixels from
    // the edge. The heading, kind row and hint get that margin back so they line up with it.
    layout->setContentsMargins(20 - GradientPreview::kMargin, 20, 20, 20);
    layout->setSpacing(16);

    auto* heading = new QLabel(isNew_ ? QStringLiteral("New Gradient") : QStringLiteral("Edit Gradient"));
    QFont headline = heading->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() + 1);
    heading->setFont(headline);
    heading->setContentsMargins(GradientPreview::kMargin, 0, 0, 0);
    layout->addWidget(heading);

    auto* columns = new QHBoxLayout;
    // Likewise, the picture and the right column are 24 pixels apart after subtracting the
    // preview's right margin.
    columns->setSpacing(24 - GradientPreview::kMargin);
    layout->addLayout(columns);

    auto* left = new QWidget;
    left->setFixedWidth(kPreviewSize.width() + 2 * GradientPreview::kMargin);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(12);
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(0);
    kinds_ = new QButtonGroup(this);
    const std::pair<GradientFill::Kind, QString> kindTitles[]
        = { { GradientFill::Kind::linear, QStringLiteral("Linear") },
              { GradientFill::Kind::radial, QStringLiteral("Radial") },
              { GradientFill::Kind::mesh, QStringLiteral("Mesh") } };
    for (const auto& [kind, title] : kindTitles) {
        QPushButton* button = segment(title);
        // The button id is the kind's integer value. idClicked hands it back to setKind, and
        // kindButton looks it up.
        kinds_->addButton(button, static_cast<int>(kind));
        kindRow->addWidget(button);
    }
    kindRow->addStretch(1);
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<GradientFill::Kind>(id)); });
    kindRow->setContentsMargins(GradientPreview::kMargin, 0, 0, 0);
    leftColumn->addLayout(kindRow);

    // The preview and bar write fill_ and the selection indices themselves, then call onChange, so
    // refresh follows each of their edits.
    preview_ = new GradientPreview(&fill_, &selectedPoint_, kPreviewSize);
    preview_->onChange = [this] { refresh(); };
    leftColumn->addWidget(preview_);
    stopsBar_ = new StopsBar(&fill_, &selectedStop_);
    stopsBar_->onChange = [this] { refresh(); };
    auto* barRow = new QHBoxLayout;
    // Lined up with the picture: the bar's own inset plus this margin make the preview's.
    barRow->setContentsMargins(
        GradientPreview::kMargin - StopsBar::kInset, 0, GradientPreview::kMargin - StopsBar::kInset, 0);
    barRow->addWidget(stopsBar_);
    leftColumn->addLayout(barRow);
    hint_ = secondary({});
    hint_->setWordWrap(true);
    hint_->setContentsMargins(GradientPreview::kMargin, 0, GradientPreview::kMargin, 0);
    leftColumn->addWidget(hint_);
    leftColumn->addStretch(1);
    columns->addWidget(left, 0, Qt::AlignTop);

    auto* right = new QWidget;
    right->setFixedWidth(400);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(16);
    colorTitle_ = new QLabel;
    QFont semibold = colorTitle_->font();
    semibold.setWeight(QFont::DemiBold);
    colorTitle_->setFont(semibold);
    rightColumn->addWidget(colorTitle_);
    picker_ = new InlineColorPicker(swatches_, std::move(pickScreenColor));
    // In mesh kind the picker colours the selected point; otherwise it colours the selected stop.
    picker_->onChange = [this](const RGBA& color) {
        if (fill_.kind == GradientFill::Kind::mesh)
            setPointColor(color);
        else
            setStopColor(color);
    };
    rightColumn->addWidget(picker_);
    rightColumn->addWidget(divider());

    stopSettings_ = new QWidget;
    auto* stopColumn = new QVBoxLayout(stopSettings_);
    stopColumn->setContentsMargins(0, 0, 0, 0);
    stopColumn->setSpacing(12);
    angleRow_ = new QWidget;
    auto* angleLayout = new QHBoxLayout(angleRow_);
    angleLayout->setContentsMargins(0, 0, 0, 0);
    angleLayout->setSpacing(12);
    angleLayout->addWidget(secondary(QStringLiteral("Angle")));
    angleSlider_ = new QSlider(Qt::Horizontal);
    // Tenths of a degree, so that the stored whole degree is a rounding of what was dragged.
    angleSlider_->setRange(0, 3600);
    angleSlider_->setAccessibleName(QStringLiteral("Angle"));
    // A slider value of 455 becomes 45.5 degrees, which setAngle rounds to 46.
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int value) { setAngle(value / 10.0); });
    angleLayout->addWidget(angleSlider_, 1);
    angleLabel_ = new QLabel;
    angleLabel_->setFixedWidth(40);
    angleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed-width digits, so the label doesn't jitter while the slider moves.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(angleLabel_->font().pointSizeF());
    angleLabel_->setFont(digits);
    angleLayout->addWidget(angleLabel_);
    stopColumn->addWidget(angleRow_);
    removeStop_ = new QPushButton(QStringLiteral("Remove Stop"));
    removeStop_->setAutoDefault(false);
    connect(removeStop_, &QPushButton::clicked, this, [this] { removeStop(); });
    stopColumn->addWidget(removeStop_, 0, Qt::AlignLeft);
    rightColumn->addWidget(stopSettings_);

    meshSettings_ = new QWidget;
    auto* meshLayout = new QHBoxLayout(meshSettings_);
    meshLayout->setContentsMargins(0, 0, 0, 0);
    meshLayout->setSpacing(12);
    meshLayout->addWidget(secondary(QStringLiteral("Grid")));
    grids_ = new QButtonGroup(this);
    // Not exclusive: a grid made elsewhere matches neither segment.
    grids_->setExclusive(false);
    auto* gridSegments = new QHBoxLayout;
    gridSegments->setSpacing(0);
    for (int cells : { 2, 3 }) {
        // The titles read 2×2 and 3×3. The button id is the cell count, not the point count.
        QPushButton* button = segment(QStringLiteral("%1\u00D7%1").arg(cells));
        grids_->addButton(button, cells);
        gridSegments->addWidget(button);
    }
    // Clicking the grid that already matches keeps the current mesh (see setMeshCells).
    connect(grids_, &QButtonGroup::idClicked, this, [this](int cells) { setMeshCells(cells); });
    meshLayout->addLayout(gridSegments);
    meshLayout->addStretch(1);
    rightColumn->addWidget(meshSettings_);
    rightColumn->addWidget(divider());

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(secondary(QStringLiteral("Name")));
    name_ = new QLineEdit(name);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    nameRow->addWidget(name_, 1);
    rightColumn->addLayout(nameRow);
    rightColumn->addStretch(1);
    columns->addWidget(right, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    buttons->addWidget(cancel_);
    save_ = new QPushButton(isNew_ ? QStringLiteral("Add") : QStringLiteral("Save"));
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    refresh();
}

QAbstractButton* GradientBuilderView::kindButton(GradientFill::Kind kind) const
{
    return kinds_->button(static_cast<int>(kind));
}

QAbstractButton* GradientBuilderView::gridButton(int cells) const
{
    return grids_->button(cells);
}

void GradientBuilderView::setKind(GradientFill::Kind kind)
{
    // Seeds a 2-cell grid only when no mesh exists, so switching kinds back and forth keeps an
    // edited mesh. Point 4 is the middle of its 3×3 points.
    if (kind == GradientFill::Kind::mesh && !fill_.mesh) {
        fill_.mesh = fill_.meshSeed(2);
        selectedPoint_ = 4;
    }
    // A mesh without colours (written elsewhere) has nothing to make stops from; its stops stay.
    if (kind != GradientFill::Kind::mesh && fill_.stops.size() < 2 && fill_.mesh && !fill_.mesh->colors.empty())
        fill_.stops = { { fill_.mesh->colors.front(), 0 }, { fill_.mesh->colors.back(), 1 } };
    fill_.kind = kind;
    // Clamps the stop selection into the current stops; for example, 3 with two stops becomes 1.
    // With no stops it falls to 0, which validIndex then rejects.
    selectedStop_ = fill_.stops.empty() ? 0 : std::min(selectedStop_, static_cast<int>(fill_.stops.size()) - 1);
    refresh();
}

RGBA GradientBuilderView::stopColor() const
{
    // With no valid selected stop, the picker shows the fallback RGBA{1,1,1,1}.
    return validIndex(selectedStop_, fill_.stops.size()) ? fill_.stops[selectedStop_].color : RGBA { 1, 1, 1, 1 };
}

void GradientBuilderView::setStopColor(const RGBA& color)
{
    // Does nothing without a valid stop, so the picker never writes outside the list.
    if (!validIndex(selectedStop_, fill_.stops.size()))
        return;
    fill_.stops[selectedStop_].color = color;
    refresh();
}

RGBA GradientBuilderView::pointColor() const
{
    // A missing mesh, or a point past the end of the colour list, gives the same fallback as
    // stopColor.
    if (!fill_.mesh || !validIndex(selectedPoint_, fill_.mesh->colors.size()))
        return RGBA { 1, 1, 1, 1 };
    return fill_.mesh->colors[selectedPoint_];
}

void GradientBuilderView::setPointColor(const RGBA& color)
{
    if (!fill_.mesh || !validIndex(selectedPoint_, fill_.mesh->colors.size()))
        return;
    fill_.mesh->colors[selectedPoint_] = color;
    refresh();
}

void GradientBuilderView::setMeshCells(int cells)
{
    // Reseeds only when the mesh is missing or has a different column count; N cells means N+1
    // columns. Reseeding drops edited points and colours. The selection becomes (cells+1)²/2,
    // which is 4 for 2 cells and 8 for 3.
    if (!(fill_.mesh && fill_.mesh->columns == cells + 1)) {
        fill_.mesh = fill_.meshSeed(cells);
        selectedPoint_ = (cells + 1) * (cells + 1) / 2;
    }
    refresh();
}

void GradientBuilderView::setAngle(double degrees)
{
    // Stored as a whole degree. The slider's tenths only feed this rounding.
    fill_.angle = std::round(degrees);
    refresh();
}

void GradientBuilderView::removeStop()
{
    // Keeps at least two stops. With two stops the call does nothing, matching the disabled
    // button.
    if (fill_.stops.size() < 3 || !validIndex(selectedStop_, fill_.stops.size()))
        return;
    fill_.stops.erase(fill_.stops.begin() + selectedStop_);
    // Removing the last stop selects the new last one; for example, removing index 2 of three
    // leaves index 1.
    selectedStop_ = std::min(selectedStop_, static_cast<int>(fill_.stops.size()) - 1);
    refresh();
}

// Reads only fill_ and the selection indices, so it can run after any edit.
void GradientBuilderView::refresh()
{
    const bool mesh = fill_.kind == GradientFill::Kind::mesh;
    {
        const QSignalBlocker blockKinds(kinds_);
        // The kind group is exclusive, so checking this button unchecks the others.
        kindButton(fill_.kind)->setChecked(true);
    }
    preview_->update();
    stopsBar_->setVisible(!mesh);
    stopsBar_->update();
    hint_->setText(hintFor(fill_.kind));
    colorTitle_->setText(mesh ? QStringLiteral("Point color") : QStringLiteral("Stop color"));
    picker_->setColor(mesh ? pointColor() : stopColor());
    stopSettings_->setVisible(!mesh);
    meshSettings_->setVisible(mesh);
    angleRow_->setVisible(fill_.kind == GradientFill::Kind::linear);
    {
        // Blocked because valueChanged would call setAngle and write the clamped slider value back
        // into fill_.
        const QSignalBlocker blockSlider(angleSlider_);
        // Non-finite or out-of-range angles are clamped for the slider only, while the label still
        // shows the stored value through angleText. For example, 45 gives slider value 450.
        const double angle = std::isfinite(fill_.angle) ? std::clamp(fill_.angle, 0.0, 360.0) : 0.0;
        angleSlider_->setValue(static_cast<int>(std::lround(angle * 10)));
    }
    angleLabel_->setText(angleText(fill_.angle));
    // Same rule as removeStop: at least three stops are needed before one can go.
    removeStop_->setEnabled(fill_.stops.size() >= 3);
    // When the mesh has some other column count, neither segment is checked.
    for (int cells : { 2, 3 })
        gridButton(cells)->setChecked(fill_.mesh && fill_.mesh->columns == cells + 1);
}

void GradientBuilderView::save()
{
    std::vector<RGBA> colors;
    if (fill_.kind == GradientFill::Kind::mesh) {
        if (fill_.mesh)
            colors = fill_.mesh->colors;
    } else {
        for (const auto& stop : fill_.stops)
            colors.push_back(stop.color);
    }
    // Only the colours of the current kind are merged with the stored recent colours through
    // RGBA::recentList, with a limit of 8.
    PresentSettings::setRecentBackgroundColors(RGBA::recentList(colors, PresentSettings::recentBackgroundColors(), 8));
    QString name = name_->text().trimmed();
    // A blank or whitespace-only name is saved as "Gradient".
    if (name.isEmpty())
        name = QStringLiteral("Gradient");
    // fill_ goes in as it stands, so stops kept while in mesh kind, or a mesh kept while linear,
    // stay in the result.
    finish(CustomBackground { id_, name.toStdString(), CustomBackground::Content::gradient(fill_) });
}

void GradientBuilderView::cancel()
{
    finish(std::nullopt);
}

void GradientBuilderView::finish(std::optional<CustomBackground> result)
{
    // finished_ makes repeated Save, Cancel, close or Escape report only once. It is set before
    // onDone runs, so a cancel triggered from inside onDone is ignored.
    if (finished_)
        return;
    finished_ = true;
    if (onDone_)
        onDone_(std::move(result));
}

} // namespace zorv
