/*
 * Builds the recording editor's sidebar of six collapsible sections and keeps it in step with a
 * RecordingStyle. Controls write single fields of style_ and call changed(), which runs sync() to
 * push the whole style back into the widgets and then reports it through onChange. While sync()
 * moves widgets it sets syncing_, so the switch and slider handlers ignore the signals it causes.
 * The selected zoom segment has its own depth slider, whose edits go out through
 * onSelectedZoomChange rather than into style_. Hovering a preset previews it through onPreview
 * without touching style_.
 */
#include "ZorvApp/recordingeditor/RecordingInspector.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/CardView.h"
#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationControls.h"
#include "ZorvApp/present/PresetGalleryView.h"
#include "ZorvApp/present/PresetThumbnail.h"
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/present/TileDrawings.h"
#include "core/background/BackgroundLibrary.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace zorv {

namespace {

// The speed slider runs reversed and shows 1.8 − zoomSpeed, so a shorter zoom sits further right.
// For example, zoomSpeed 0.5 s puts the slider at 1.3, and slider position 1.5 gives 0.3 s.
constexpr double kSpeedMirror = 1.8;

// Damaged styles (not finite, beyond any whole number) show a dash rather than a made-up figure.
bool showable(double value)
{
    return std::isfinite(value) && std::abs(value) < 1e13;
}

QString percentOrOff(double value)
{
    // Values below 1% read "Off": 0.004 shows Off, while 0.25 goes to percentText. A value that
    // isn't showable goes to percentText unchanged.
    return showable(value) && value < 0.01 ? QStringLiteral("Off") : PresentationControls::percentText(value);
}

QString times(double value)
{
    // Shows one decimal with a multiplication sign, so 2.34 shows "2.3×".
    return showable(value) ? QString::asprintf("%.1f\u00D7", value) : QStringLiteral("\u2014");
}

double toTwentieths(double value)
{
    // Snaps to steps of 0.05: 1.87 becomes round(37.4) / 20 = 37 / 20 = 1.85.
    return std::round(value * 20) / 20;
}

QAbstractButton* makeSwitch(const char* name, const QString& accessibleName)
{
    auto* toggle = new QCheckBox;
    toggle->setObjectName(QString::fromLatin1(name));
    toggle->setAccessibleName(accessibleName);
    return toggle;
}

// The format's outline inside a tile: the shape at the largest size that fits, dashed for the
// recording's own size.
void drawFormat(QPainter& painter, RecordingStyle::Format format, const QRectF& rect, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, TileDrawings::withAlpha(palette.color(QPalette::WindowText), 0.04));
    const QRectF inner = rect.adjusted(8, 8, -8, -8);
    // A format without a ratio falls back to a 16:10 shape.
    const std::pair<int, int> shape = ratio(format).value_or(std::pair { 16, 10 });
    // The smaller of the two fits keeps the whole shape inside the inset rectangle: 16:10 in 60×40
    // gives min(3.75, 4) = 3.75, an outline of 60×37.5.
    const double scale = std::min(inner.width() / shape.first, inner.height() / shape.second);
    QRectF outline(0, 0, shape.first * scale, shape.second * scale);
    outline.moveCenter(inner.center());
    QPen pen(TileDrawings::withAlpha(palette.color(QPalette::WindowText), KitText::kSecondaryAlpha), 1.5);
    if (format == RecordingStyle::Format::original)
        pen.setDashPattern({ 3 / 1.5, 2 / 1.5 });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 2.5, 2.5);
    painter.restore();
}

} // namespace

RecordingInspector::RecordingInspector(
    const RecordingStyle& style, BackdropPicker::GradientEditor editGradient, QWidget* parent)
    : QWidget(parent)
    , style_(style)
    , editGradient_(std::move(editGradient))
    , presets_(style)
{
    // build() must come before sync(), which writes into every widget that build() creates.
    build();
    sync();
    // A change to the shared presets reloads the gallery only when presets_.refresh() reports a
    // change.
    connect(&RecordingPresetsNotice::shared(), &RecordingPresetsNotice::changed, this,
        [this] { presetsChangedElsewhere(); });
    // A changed background library can change cards' thumbnails, missing-background flags and
    // summary names, so both are redrawn.
    connect(&BackgroundStore::shared(), &BackgroundStore::backgroundsChanged, this, [this] {
        reloadPresets();
        updateSummaries();
    });
}

RecordingInspector::~RecordingInspector() = default;

// Creates every section and then wires the controls to style_. Several switches and sliders wired
// below are created inside the build helpers, or in the layout table itself, so the table has to
// be built before the setters run.
void RecordingInspector::build()
{
    // The inspector scrolls as one: the gallery shows all its rows rather than scrolling inside it.
    presetsView_ = new PresetGalleryView(SidebarRows::kColumnWidth, nullptr, PresetGalleryView::Rows::allShown);
    presetsView_->setObjectName(QStringLiteral("presetsView"));
    // Each gallery callback checks the QPointer, so a callback arriving after the inspector is
    // gone does nothing.
    QPointer<RecordingInspector> self(this);
    presetsView_->onPick = [self](PresetRef ref) {
        if (self)
            self->applyPreset(ref);
    };
    presetsView_->onHover = [self](std::optional<PresetRef> ref) {
        if (self)
            self->hoverPreset(ref);
    };
    presetsView_->onUpdate = [self](int index) {
        // update, saveNew, rename and remove report whether anything changed; the gallery is
        // resynced only when something did.
        if (self && self->presets_.update(index, self->style_))
            self->sync();
    };
    presetsView_->onSaveNew = [self](const QString& name) {
        if (self && self->presets_.saveNew(name.toStdString(), self->style_))
            self->sync();
    };
    presetsView_->onRename = [self](int index, const QString& name) {
        if (self && self->presets_.rename(index, name.toStdString()))
            self->sync();
    };
    presetsView_->onDelete = [self](int index) {
        if (self && self->presets_.remove(index))
            self->sync();
    };

    backgroundSwitch_ = makeSwitch("backgroundSwitch", QStringLiteral("Background"));
    cursorSwitch_ = makeSwitch("cursorSwitch", QStringLiteral("Pointer"));

    struct Section {
        const char* id;
        const char* title;
        QAbstractButton* toggle;
        QWidget* content;
    };
    const Section layout[] = {
        { "presets", "Presets", nullptr, SidebarRows::column({ presetsView_ }, 0, SidebarRows::kColumnWidth) },
        { "background", "Background", backgroundSwitch_, buildBackground() },
        { "format", "Format", nullptr, buildFormat() },
        { "pointer", "Pointer", cursorSwitch_, buildPointer() },
        { "zoom", "Zoom", nullptr, buildZoom() },
        { "blur", "Motion blur", nullptr,
            SidebarRows::column(
                { (blurSlider_ = SidebarRows::sliderRow("blurSlider", QStringLiteral("Amount"), 0, 1, 100)).row }, 0,
                SidebarRows::kColumnWidth) },
    };
    std::vector<QWidget*> views;
    for (const Section& section : layout) {
        auto* view = new CollapsibleSection(QStringLiteral("recording"), QString::fromLatin1(section.id),
            QString::fromLatin1(section.title), section.toggle, true, section.content);
        view->setObjectName(QStringLiteral("section.") + QString::fromLatin1(section.id));
        sections_.push_back(view);
        views.push_back(view);
    }
    // The fifth entry of the layout table; reordering the table means changing this index as well.
    zoomSection_ = sections_[4];

    // A lambda with no captures converts to a pointer to a function that returns the field by
    // reference, so one handler shape serves every switch.
    auto fieldSetter = [this](QAbstractButton* toggle, bool& (*field)(RecordingStyle&)) {
        connect(toggle, &QAbstractButton::toggled, this, [this, field](bool on) {
            if (syncing_)
                return;
            field(style_) = on;
            changed();
        });
    };
    fieldSetter(backgroundSwitch_, [](RecordingStyle& s) -> bool& { return s.backgroundOn; });
    fieldSetter(fillSwitch_, [](RecordingStyle& s) -> bool& { return s.fillFrame; });
    fieldSetter(cursorSwitch_, [](RecordingStyle& s) -> bool& { return s.cursor.show; });
    fieldSetter(clicksSwitch_, [](RecordingStyle& s) -> bool& { return s.cursor.clicks; });
    fieldSetter(idleSwitch_, [](RecordingStyle& s) -> bool& { return s.cursor.hideWhenIdle; });
    fieldSetter(autoZoomSwitch_, [](RecordingStyle& s) -> bool& { return s.autoZoom; });

    // Each slider writes only its own field: one the user didn't touch keeps its exact value.
    auto sliderSetter = [this](const SidebarRows::SliderRow& row, void (*write)(RecordingStyle&, double)) {
        connect(row.slider, &QSlider::valueChanged, this, [this, write, row](int position) {
            if (syncing_)
                return;
            write(style_, row.value(position));
            changed();
        });
    };
    sliderSetter(sizeSlider_, [](RecordingStyle& s, double v) { s.cursor.size = v; });
    sliderSetter(smoothingSlider_, [](RecordingStyle& s, double v) { s.cursor.smoothing = v; });
    // Depth is snapped to 0.05 steps, and speed is rounded to 0.01 s after mirroring: slider 1.234
    // gives 1.8 − 1.234 = 0.566, which becomes 0.57 s.
    sliderSetter(depthSlider_, [](RecordingStyle& s, double v) { s.zoomDepth = toTwentieths(v); });
    sliderSetter(
        speedSlider_, [](RecordingStyle& s, double v) { s.zoomSpeed = std::round((kSpeedMirror - v) * 100) / 100; });
    sliderSetter(blurSlider_, [](RecordingStyle& s, double v) { s.motionBlur = v; });
    // The selected zoom's depth isn't part of style_, so it has its own handler rather than a
    // sliderSetter.
    connect(selectedDepthSlider_.slider, &QSlider::valueChanged, this, [this] {
        if (!syncing_)
            selectedDepthChanged();
    });
    connect(resolutionControl_, &SegmentedControl::segmentChosen, this, [this](int index) {
        // An index outside 0..2 falls back to the first resolution.
        const std::size_t at = index >= 0 && index < 3 ? static_cast<std::size_t>(index) : 0;
        style_.resolution = kAllRecordingStyleResolutions[at];
        changed();
    });

    scroll_ = SidebarRows::scrollingSections(views);
    scroll_->setObjectName(QStringLiteral("inspectorScroll"));
    // The scroll area fills the inspector with no margins, and every section scrolls inside it.
    auto* pinned = new QVBoxLayout(this);
    pinned->setContentsMargins(0, 0, 0, 0);
    pinned->addWidget(scroll_);
}

QWidget* RecordingInspector::buildBackground()
{
    controls_ = new PresentationControls(style_.background, { 160, false, true, editGradient_ }, this);
    // The controls hand back the whole look, which replaces style_.background at once.
    controls_->onChange = [this](const Presentation& look, PresentationControls::Part part) {
        style_.background = look;
        // Choosing a backdrop means the user wants to see it.
        if (part == PresentationControls::Part::backdrop)
            style_.backgroundOn = true;
        changed();
    };

    auto* frameGroup = SidebarRows::column(
        { KitText::label(QStringLiteral("Frame"), 12), controls_->frameTiles() }, 8, SidebarRows::kColumnWidth);

    return SidebarRows::column({ controls_->backdropPicker(), frameGroup, controls_->padding().row,
                                   controls_->corners().row, controls_->shadow().row },
        20, SidebarRows::kColumnWidth);
}

QWidget* RecordingInspector::buildFormat()
{
    const int count = static_cast<int>(std::size(kAllRecordingStyleFormats));
    // The column width left after 6-pixel gaps is shared equally among the tiles. For a column 280
    // wide with 4 formats, that gives (280 − 18) / 4 = 65.
    const int tileWidth = (SidebarRows::kColumnWidth - 6 * (count - 1)) / count;
    auto* tiles = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        const RecordingStyle::Format format = kAllRecordingStyleFormats[i];
        auto* tile = new PreviewTile(
            toQString(label(format)),
            [format, tiles](
                QPainter& painter, const QRectF& rect) { drawFormat(painter, format, rect, tiles->palette()); },
            QSize(tileWidth, 62), tiles);
        tile->setObjectName(QStringLiteral("formatTile"));
        tile->setFixedSize(tileWidth, 62);
        tile->setToolTip(toQString(hint(format)));
        tile->setAccessibleName(toQString(label(format)));
        connect(tile, &QAbstractButton::clicked, this, [this, i] { formatPicked(i); });
        // The stretches between tiles take up whatever the integer division left over.
        if (i > 0)
            tileRow->addStretch(1);
        tileRow->addWidget(tile);
        formatTiles_.push_back(tile);
    }
    formatSize_ = KitText::label(QString(), 11, KitText::kSecondaryAlpha);
    formatSize_->setObjectName(QStringLiteral("formatSize"));
    // Elided rather than widening the sidebar.
    formatSize_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* shapes = SidebarRows::column({ tiles, formatSize_ }, 8, SidebarRows::kColumnWidth);

    QStringList resolutions;
    for (RecordingStyle::Resolution resolution : kAllRecordingStyleResolutions)
        resolutions << toQString(label(resolution));
    resolutionControl_ = new SegmentedControl(resolutions);
    resolutionControl_->setObjectName(QStringLiteral("resolutionControl"));
    for (int i = 0; i < resolutionControl_->count(); ++i)
        resolutionControl_->segment(i)->setFont(KitText::font(11));
    fillSwitch_ = makeSwitch("fillSwitch", QStringLiteral("Fill the frame"));
    // Resolution and fill are hidden by sync() when the format is the original size.
    formatDetails_ = SidebarRows::column(
        { SidebarRows::column(
              { KitText::label(QStringLiteral("Resolution"), 12), resolutionControl_ }, 6, SidebarRows::kColumnWidth),
            SidebarRows::switchRow(QStringLiteral("Fill the frame"), fillSwitch_,
                QStringLiteral("Crops to the frame and follows the pointer")) },
        20, SidebarRows::kColumnWidth);
    return SidebarRows::column({ shapes, formatDetails_ }, 20, SidebarRows::kColumnWidth);
}

QWidget* RecordingInspector::buildPointer()
{
    clicksSwitch_ = makeSwitch("clicksSwitch", QStringLiteral("Click rings"));
    idleSwitch_ = makeSwitch("idleSwitch", QStringLiteral("Hide when still"));
    return SidebarRows::column(
        { (sizeSlider_ = SidebarRows::sliderRow("sizeSlider", QStringLiteral("Size"), 1, 3, 100)).row,
            (smoothingSlider_ = SidebarRows::sliderRow("smoothingSlider", QStringLiteral("Smoothing"), 0, 1, 100)).row,
            SidebarRows::row(KitText::label(QStringLiteral("Click rings"), 12), clicksSwitch_),
            SidebarRows::row(KitText::label(QStringLiteral("Hide when still"), 12), idleSwitch_) },
        20, SidebarRows::kColumnWidth);
}

QWidget* RecordingInspector::buildZoom()
{
    autoZoomSwitch_ = makeSwitch("autoZoomSwitch", QStringLiteral("Zoom in on clicks"));
    autoZoomSwitch_->setToolTip(
        QStringLiteral("Adds a zoom wherever you clicked. Click the zoom track under the video to add your own."));
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("removeZoomButton"));
    remove->setFont(KitText::font(11));
    connect(remove, &QPushButton::clicked, this, [this] { removeSelectedZoom(); });
    // The card's content is narrower than the column by the card's inset on both sides.
    const int cardWidth = SidebarRows::kColumnWidth - 2 * CardView::kInset;
    auto* card = new CardView(SidebarRows::column(
        { SidebarRows::row(KitText::label(QStringLiteral("Selected zoom"), 12, 1, QFont::DemiBold), remove),
            (selectedDepthSlider_
                = SidebarRows::sliderRow("selectedDepthSlider", QStringLiteral("Depth"), 1.25, 3, 100))
                .row },
        12, cardWidth));
    card->setObjectName(QStringLiteral("selectedZoomCard"));
    selectedZoomCard_ = card;
    return SidebarRows::column(
        { SidebarRows::switchRow(QStringLiteral("Zoom in on clicks"), autoZoomSwitch_,
              QStringLiteral("Or click the zoom track to add one")),
            (depthSlider_ = SidebarRows::sliderRow("depthSlider", QStringLiteral("Depth"), 1.25, 3, 100)).row,
            (speedSlider_ = SidebarRows::sliderRow("speedSlider", QStringLiteral("Speed"), 0.3, 1.5, 100)).row,
            selectedZoomCard_ },
        20, SidebarRows::kColumnWidth);
}

// The index is the tile's position in kAllRecordingStyleFormats; anything outside that range is
// ignored.
void RecordingInspector::formatPicked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kAllRecordingStyleFormats))
        return;
    style_.format = kAllRecordingStyleFormats[index];
    changed();
}

// Changes only the local copy of the selected zoom and the labels, not style_, so changed() isn't
// called; the owner gets the depth through onSelectedZoomChange.
void RecordingInspector::selectedDepthChanged()
{
    const double depth = toTwentieths(selectedDepthSlider_.value());
    if (selectedZoom_)
        selectedZoom_->scale = depth;
    updateValues();
    if (onSelectedZoomChange)
        onSelectedZoomChange(depth);
}

void RecordingInspector::removeSelectedZoom()
{
    // The owner deletes it and reports the new selection back.
    if (onSelectedZoomChange)
        onSelectedZoomChange(std::nullopt);
}

// Replaces the style without calling onChange, so an owner pushing its own style in hears no echo.
void RecordingInspector::setStyle(const RecordingStyle& style)
{
    style_ = style;
    sync();
}

// Always resyncs. Only a newly selected zoom, not a deselection or the same id again, opens the
// zoom section and scrolls its card into view.
void RecordingInspector::showSelectedZoom(const std::optional<ZoomSegment>& zoom)
{
    const bool sameZoom = zoom && selectedZoom_ && zoom->id == selectedZoom_->id;
    selectedZoom_ = zoom;
    sync();
    if (!zoom || sameZoom)
        return;
    if (zoomSection_->isCollapsed()) {
        // Opening the section is remembered, as if the user had clicked its header.
        Settings::setBool(zoomSection_->defaultsKey(), false);
        // The section repaints after the stored state changes.
        zoomSection_->update();
    }
    // Lay out at once so the card's place is known before scrolling to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->widget()->layout()->activate();
    // Resizing the content to its size hint fixes the card's position before mapTo reads it.
    scroll_->widget()->resize(scroll_->viewport()->width(), scroll_->widget()->sizeHint().height());
    const QPoint top = selectedZoomCard_->mapTo(scroll_->widget(), QPoint(0, 0));
    const int y = top.y() + selectedZoomCard_->height() / 2;
    // Centres on the card's middle, with half its height plus 12 pixels of margin on each side, so
    // the whole card shows.
    scroll_->ensureVisible(top.x(), y, 0, selectedZoomCard_->height() / 2 + 12);
}

void RecordingInspector::applyPreset(PresetRef ref)
{
    // A preset that can't be applied leaves everything as it is. Clearing the preview before
    // changed() makes the view show the applied style rather than the last hovered one.
    const std::optional<RecordingStyle> style = presets_.apply(ref, style_);
    if (!style)
        return;
    style_ = *style;
    if (onPreview)
        onPreview(std::nullopt);
    changed();
}

void RecordingInspector::hoverPreset(std::optional<PresetRef> ref)
{
    if (!onPreview)
        return;
    // Hovering off a card, or over a preset that is no longer found, sends nullopt, which ends the
    // preview.
    const std::optional<RecordingPreset> preset = ref ? presets_.lookUp(*ref) : std::nullopt;
    onPreview(preset ? std::optional<RecordingStyle>(preset->style) : std::nullopt);
}

void RecordingInspector::presetsChangedElsewhere()
{
    if (!presets_.refresh())
        return;
    reloadPresets();
    updateSummaries();
}

void RecordingInspector::changed()
{
    // sync() runs first so that the widgets show the style before the owner hears of it.
    sync();
    if (onChange)
        onChange(style_);
}

// Writes every widget from style_ while syncing_ is set. The labels, gallery and summaries are
// refreshed after the guard is lifted, since they only display values.
void RecordingInspector::sync()
{
    syncing_ = true;
    backgroundSwitch_->setChecked(style_.backgroundOn);
    controls_->show(style_.background);
    for (std::size_t i = 0; i < formatTiles_.size(); ++i)
        formatTiles_[i]->setSelected(kAllRecordingStyleFormats[i] == style_.format);

    // A resolution not found in the list selects the first segment.
    int segment = 0;
    for (std::size_t i = 0; i < std::size(kAllRecordingStyleResolutions); ++i)
        if (kAllRecordingStyleResolutions[i] == style_.resolution)
            segment = static_cast<int>(i);
    resolutionControl_->setSelectedSegment(segment);
    const bool original = style_.format == RecordingStyle::Format::original;
    formatDetails_->setVisible(!original);
    fillSwitch_->setChecked(style_.fillFrame);
    QString size = toQString(hint(style_.format));
    // A format and resolution with a pixel size add it after the hint, as " · width×height";
    // otherwise only the hint shows.
    if (const std::optional<RecordingStyle::PixelSize> pixels = RecordingStyle::size(style_.format, style_.resolution))
        size += QStringLiteral(" \u00B7 %1\u00D7%2").arg(pixels->width).arg(pixels->height);
    formatSize_->setText(size);
    formatSize_->setToolTip(size);

    cursorSwitch_->setChecked(style_.cursor.show);
    clicksSwitch_->setChecked(style_.cursor.clicks);
    idleSwitch_->setChecked(style_.cursor.hideWhenIdle);
    autoZoomSwitch_->setChecked(style_.autoZoom);

    const std::pair<const SidebarRows::SliderRow&, double> sliders[] = {
        { sizeSlider_, style_.cursor.size },
        { smoothingSlider_, style_.cursor.smoothing },
        { depthSlider_, style_.zoomDepth },
        { speedSlider_, kSpeedMirror - style_.zoomSpeed },
        { selectedDepthSlider_, selectedZoom_ ? selectedZoom_->scale : 2.0 },
        { blurSlider_, style_.motionBlur },
    };
    for (const auto& [row, value] : sliders)
        row.show(value);
    selectedZoomCard_->setVisible(selectedZoom_.has_value());
    syncing_ = false;

    updateValues();
    reloadPresets();
    updateSummaries();
}

void RecordingInspector::updateValues()
{
    sizeSlider_.valueLabel->setText(times(style_.cursor.size));
    smoothingSlider_.valueLabel->setText(percentOrOff(style_.cursor.smoothing));
    depthSlider_.valueLabel->setText(times(style_.zoomDepth));
    speedSlider_.valueLabel->setText(
        showable(style_.zoomSpeed) ? QString::asprintf("%.1fs", style_.zoomSpeed) : QStringLiteral("\u2014"));
    // Read from the slider rather than selectedZoom_, which may be empty.
    selectedDepthSlider_.valueLabel->setText(times(toTwentieths(selectedDepthSlider_.value())));
    blurSlider_.valueLabel->setText(percentOrOff(style_.motionBlur));
}

void RecordingInspector::reloadPresets()
{
    // Each card is judged against the current background library, and only while the background is
    // on. A custom backdrop whose id is gone marks the card missing, and a shader backdrop with
    // motion above 0.001 marks it animated.
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    auto cardOf = [&](PresetRef ref, const RecordingPreset& preset, std::optional<PresetCategory> category) {
        const RecordingStyle& style = preset.style;
        GalleryCard card;
        card.ref = ref;
        card.name = preset.name;
        card.category = category;
        const auto* custom = std::get_if<Presentation::Backdrop::Custom>(&style.background.backdrop.value);
        card.missingBackground = style.backgroundOn && custom && !backgrounds.background(custom->id);
        card.summary = preset.summary(backgrounds);
        const auto* shader = std::get_if<Presentation::Backdrop::Shader>(&style.background.backdrop.value);
        card.isAnimated = style.backgroundOn && shader && shader->background.motion > 0.001;
        // The thumbnail keeps its own copy of the style, so it stays valid after the preset list
        // changes.
        card.drawThumbnail = [style](QPainter& painter, const QRectF& rect, QWidget* view) {
            PresetThumbnail::draw(painter, style, rect, view);
        };
        return card;
    };
    presetsView_->reload(presets_.cards(cardOf), presets_.active(), presets_.isEdited(style_));
}

void RecordingInspector::updateSummaries()
{
    // The summaries map one to one onto the six sections in build order; any other count skips
    // them.
    if (sections_.size() != 6)
        return;
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    const QString dot = QStringLiteral(" \u00B7 ");

    const QString presets = presets_.summary(style_);
    const Presentation& look = style_.background;
    QString background = QString::fromStdString(look.backdrop.name(backgrounds));
    if (look.texture.kind != BackgroundTexture::Kind::none)
        background += dot + toQString(label(look.texture.kind));
    if (look.frame != Presentation::Frame::none)
        background += dot + toQString(label(look.frame));
    const QString format = style_.format == RecordingStyle::Format::original
        ? QStringLiteral("Original")
        : toQString(label(style_.format)) + dot + toQString(label(style_.resolution));
    QString pointer = times(style_.cursor.size);
    if (style_.cursor.clicks)
        pointer += dot + QStringLiteral("Clicks");
    const QString zoom
        = style_.autoZoom ? QStringLiteral("On clicks") + dot + times(style_.zoomDepth) : QStringLiteral("Manual");

    // The order here must match the layout table in build().
    const QString summaries[] = { presets, background, format, pointer, zoom, percentOrOff(style_.motionBlur) };
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setSummary(summaries[i]);
}

} // namespace zorv
