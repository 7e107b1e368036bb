#include "ZorvApp/present/PresentInspector.h"

#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresetGalleryView.h"
#include "ZorvApp/present/PresetThumbnail.h"
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/present/TileDrawings.h"
#include "core/background/BackgroundLibrary.h"
#include "core/presentation/CatalogPreset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace zorv {

namespace {

constexpr Presentation::Frame kFrames[] = { Presentation::Frame::none, Presentation::Frame::browserLight,
    Presentation::Frame::browserDark, Presentation::Frame::window };
constexpr const char* kFrameCaptions[] = { "None", "Light", "Dark", "Window" };

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// A value shown as a whole number; damaged looks (not finite, beyond any whole number) show a dash
// rather than a made-up figure.
QString whole(double value)
{
    if (!std::isfinite(value) || std::abs(value) > 1e15)
        return QStringLiteral("\u2014");
    return QString::number(static_cast<long long>(std::trunc(value)));
}

QString percent(double value)
{
    if (!std::isfinite(value) || std::abs(value) > 1e13)
        return QStringLiteral("\u2014");
    return QString::number(static_cast<long long>(std::round(value * 100))) + QStringLiteral("%");
}

// The slider position of a stored value, held inside the slider's range.
int position(double value, const QSlider* slider)
{
    if (!std::isfinite(value))
        return slider->minimum();
    return static_cast<int>(std::round(std::clamp(value, double(slider->minimum()), double(slider->maximum()))));
}

QSlider* slider(int maximum, const char* name)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, maximum);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

} // namespace

PresentInspector::PresentInspector(const Presentation& presentation, QWidget* parent)
    : QWidget(parent)
    , presentation_(presentation)
    , presets_(presentation)
{
    build();
    sync();
    connect(
        &PresentPresetsNotice::shared(), &PresentPresetsNotice::changed, this, [this] { presetsChangedElsewhere(); });
    connect(&BackgroundStore::shared(), &BackgroundStore::backgroundsChanged, this, [this] {
        rebuildCards();
        updateSummaries();
    });
}

PresentInspector::~PresentInspector() = default;

void PresentInspector::build()
{
    presetsView_ = new PresetGalleryView(kWidth);
    presetsView_->setObjectName(QStringLiteral("presetsView"));
    presetsView_->onPick = [this](PresetRef ref) { applyPreset(ref); };
    presetsView_->onHover = [this](std::optional<PresetRef> ref) { hoverPreset(ref); };
    presetsView_->onUpdate = [this](int index) {
        if (presets_.update(index, presentation_)) {
            rebuildCards();
            updateSummaries();
        }
    };
    presetsView_->onSaveNew = [this](const QString& name) {
        if (presets_.saveNew(name.toStdString(), presentation_)) {
            rebuildCards();
            updateSummaries();
        }
    };
    presetsView_->onRename = [this](int index, const QString& name) {
        if (presets_.rename(index, name.toStdString())) {
            rebuildCards();
            updateSummaries();
        }
    };
    presetsView_->onDelete = [this](int index) {
        if (presets_.remove(index)) {
            rebuildCards();
            updateSummaries();
        }
    };

    backdropPicker_ = new BackdropPicker(
        presentation_.backdrop, presentation_.imageOptions, presentation_.texture, kWidth, true, false);
    backdropPicker_->setObjectName(QStringLiteral("backdropPicker"));
    backdropPicker_->onChange = [this](const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options,
                                    const BackgroundTexture& texture) { backdropChanged(backdrop, options, texture); };

    auto* tiles = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(6);
    for (std::size_t i = 0; i < std::size(kFrames); ++i) {
        const Presentation::Frame frame = kFrames[i];
        auto* tile = new PreviewTile(
            QString::fromLatin1(kFrameCaptions[i]),
            [frame, tiles](QPainter& painter, const QRectF& rect) {
                TileDrawings::drawFrameThumbnail(painter, frame, rect, tiles->palette());
            },
            QSize(62, 60), tiles);
        tile->setFixedSize(62, 60);
        tile->setToolTip(text(label(frame)));
        tile->setAccessibleName(text(label(frame)));
        const int index = static_cast<int>(i);
        connect(tile, &QAbstractButton::clicked, this, [this, index] { framePicked(index); });
        tileRow->addWidget(tile);
        frameTiles_.push_back(tile);
    }
    tileRow->addStretch(1);

    urlRow_ = new QWidget;
    auto* urlLine = new QHBoxLayout(urlRow_);
    urlLine->setContentsMargins(0, 0, 0, 0);
    urlLine->setSpacing(8);
    urlLine->addWidget(KitText::label(QStringLiteral("Address"), 12, KitText::kSecondaryAlpha));
    urlField_ = new QLineEdit;
    urlField_->setObjectName(QStringLiteral("addressField"));
    urlField_->setAccessibleName(QStringLiteral("Address"));
    urlField_->setPlaceholderText(QStringLiteral("example.com"));
    urlField_->setFont(KitText::font(11));
    urlLine->addWidget(urlField_, 1);
    connect(urlField_, &QLineEdit::textEdited, this, [this](const QString& t) { addressEdited(t); });

    QStringList segments { QStringLiteral("Fit") };
    QStringList tips { QStringLiteral("Fit to the image") };
    for (const Presentation::Aspect& aspect : Presentation::aspects()) {
        const QString name = QString::fromStdString(aspect.name);
        segments << (aspect.exactWidth && aspect.exactHeight
                ? QStringLiteral("%1\u00D7%2").arg(*aspect.exactWidth).arg(*aspect.exactHeight)
                : name);
        tips << name;
    }
    shapeControl_ = new SegmentedControl(segments);
    shapeControl_->setObjectName(QStringLiteral("shapeControl"));
    for (int i = 0; i < shapeControl_->count(); ++i) {
        shapeControl_->segment(i)->setToolTip(tips[i]);
        shapeControl_->segment(i)->setAccessibleName(tips[i]);
        shapeControl_->segment(i)->setFont(KitText::font(11));
    }
    connect(shapeControl_, &SegmentedControl::segmentChosen, this, [this](int index) { shapePicked(index); });

    paddingSlider_ = slider(200, "paddingSlider");
    cornersSlider_ = slider(40, "cornersSlider");
    shadowSlider_ = slider(100, "shadowSlider");
    const SidebarRows::SliderRow padding = SidebarRows::sliderRow(QStringLiteral("Padding"), paddingSlider_);
    const SidebarRows::SliderRow corners = SidebarRows::sliderRow(QStringLiteral("Corners"), cornersSlider_);
    const SidebarRows::SliderRow shadow = SidebarRows::sliderRow(QStringLiteral("Shadow"), shadowSlider_);
    paddingValue_ = padding.valueLabel;
    cornersValue_ = corners.valueLabel;
    shadowValue_ = shadow.valueLabel;
    for (QSlider* s : { paddingSlider_, cornersSlider_, shadowSlider_ })
        connect(s, &QSlider::valueChanged, this, [this] { sliderMoved(); });

    struct Section {
        const char* id;
        const char* title;
        std::vector<QWidget*> content;
        int spacing;
    };
    const Section layout[] = {
        { "presets", "Presets", { presetsView_ }, 8 },
        { "background", "Background", { backdropPicker_ }, 8 },
        { "frame", "Frame", { tiles, urlRow_ }, 10 },
        { "shape", "Shape", { shapeControl_ }, 8 },
        { "adjust", "Adjust", { padding.row, corners.row, shadow.row }, 10 },
    };
    std::vector<QWidget*> sectionViews;
    for (const Section& section : layout) {
        auto* view = new CollapsibleSection(QStringLiteral("present"), QString::fromLatin1(section.id),
            QString::fromLatin1(section.title), nullptr, true, SidebarRows::column(section.content, section.spacing));
        view->setObjectName(QStringLiteral("section.") + QString::fromLatin1(section.id));
        sections_.push_back(view);
        sectionViews.push_back(view);
    }
    auto* pinned = new QVBoxLayout(this);
    pinned->setContentsMargins(0, 0, 0, 0);
    pinned->addWidget(SidebarRows::scrollingSections(sectionViews));
}

void PresentInspector::backdropChanged(
    const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options, const BackgroundTexture& texture)
{
    presentation_.backdrop = backdrop;
    presentation_.imageOptions = options;
    presentation_.texture = texture;
    changed();
}

void PresentInspector::framePicked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kFrames))
        return;
    presentation_.frame = kFrames[index];
    changed();
}

void PresentInspector::shapePicked(int segment)
{
    const auto& aspects = Presentation::aspects();
    if (segment <= 0 || static_cast<std::size_t>(segment) > aspects.size())
        presentation_.aspect.reset();
    else
        presentation_.aspect = aspects[static_cast<std::size_t>(segment - 1)];
    changed();
}

void PresentInspector::sliderMoved()
{
    if (syncing_)
        return;
    presentation_.padding = paddingSlider_->value();
    presentation_.cornerRadius = cornersSlider_->value();
    presentation_.shadow = shadowSlider_->value() / 100.0;
    changed();
}

void PresentInspector::addressEdited(const QString& address)
{
    presentation_.urlText = address.toStdString();
    changed();
}

void PresentInspector::applyPreset(PresetRef ref)
{
    const std::optional<Presentation> look = presets_.apply(ref, presentation_);
    if (!look)
        return;
    presentation_ = *look;
    if (onPreview)
        onPreview(std::nullopt);
    changed();
}

void PresentInspector::hoverPreset(std::optional<PresetRef> ref)
{
    if (!onPreview)
        return;
    const std::optional<PresentationPreset> preset = ref ? presets_.lookUp(*ref) : std::nullopt;
    if (!preset) {
        onPreview(std::nullopt);
        return;
    }
    Presentation look = preset->presentation;
    look.urlText = presentation_.urlText;
    onPreview(look);
}

void PresentInspector::presetsChangedElsewhere()
{
    if (!presets_.refresh())
        return;
    rebuildCards();
    updateSummaries();
}

void PresentInspector::changed()
{
    sync();
    if (onChange)
        onChange(presentation_);
}

void PresentInspector::sync()
{
    syncing_ = true;
    backdropPicker_->select(presentation_.backdrop, presentation_.imageOptions, presentation_.texture);

    for (std::size_t i = 0; i < frameTiles_.size(); ++i)
        frameTiles_[i]->setSelected(kFrames[i] == presentation_.frame);
    urlRow_->setVisible(presentation_.frame == Presentation::Frame::browserLight
        || presentation_.frame == Presentation::Frame::browserDark);
    // Never under the user's typing: the field already shows what they typed.
    if (!urlField_->hasFocus())
        urlField_->setText(QString::fromStdString(presentation_.urlText));

    int segment = 0;
    const auto& aspects = Presentation::aspects();
    for (std::size_t i = 0; i < aspects.size(); ++i)
        if (presentation_.aspect == aspects[i]) {
            segment = static_cast<int>(i) + 1;
            break;
        }
    shapeControl_->setSelectedSegment(segment);

    {
        const QSignalBlocker a(paddingSlider_), b(cornersSlider_), c(shadowSlider_);
        paddingSlider_->setValue(position(presentation_.padding, paddingSlider_));
        cornersSlider_->setValue(position(presentation_.cornerRadius, cornersSlider_));
        shadowSlider_->setValue(position(presentation_.shadow * 100, shadowSlider_));
    }
    paddingValue_->setText(whole(presentation_.padding));
    cornersValue_->setText(whole(presentation_.cornerRadius));
    shadowValue_->setText(percent(presentation_.shadow));
    syncing_ = false;

    rebuildCards();
    updateSummaries();
}

void PresentInspector::rebuildCards()
{
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    auto cardOf = [&](PresetRef ref, const PresentationPreset& preset, std::optional<PresetCategory> category) {
        GalleryCard card;
        card.ref = ref;
        card.name = preset.name;
        card.category = category;
        const auto* custom = std::get_if<Presentation::Backdrop::Custom>(&preset.presentation.backdrop.value);
        card.missingBackground = custom && !backgrounds.background(custom->id);
        card.summary = preset.summary(backgrounds);
        card.drawThumbnail = [look = preset.presentation](QPainter& painter, const QRectF& rect, QWidget* view) {
            PresetThumbnail::draw(painter, look, rect, view);
        };
        return card;
    };
    presetsView_->reload(presets_.cards(cardOf), presets_.active(), presets_.isEdited(presentation_));
}

void PresentInspector::updateSummaries()
{
    if (sections_.size() != 5)
        return;
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    const QString dot = QStringLiteral(" \u00B7 ");

    const QString presets = presets_.summary(presentation_);
    QString background = QString::fromStdString(presentation_.backdrop.name(backgrounds));
    if (presentation_.texture.kind != BackgroundTexture::Kind::none
        && !std::holds_alternative<Presentation::Backdrop::Transparent>(presentation_.backdrop.value))
        background += dot + text(label(presentation_.texture.kind));
    const QString shape
        = presentation_.aspect ? QString::fromStdString(presentation_.aspect->name) : QStringLiteral("Fit");
    const QString adjust
        = whole(presentation_.padding) + dot + whole(presentation_.cornerRadius) + dot + percent(presentation_.shadow);

    const QString summaries[] = { presets, background, text(label(presentation_.frame)), shape, adjust };
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setSummary(summaries[i]);
}

} // namespace zorv
