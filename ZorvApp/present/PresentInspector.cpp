/*
 * Edits a copy of a Presentation in a sidebar of five collapsible sections. Every user edit
 * replaces presentation_ and goes through changed(), whether it comes from PresentationControls,
 * the address field, the shape control or a picked preset. changed() calls sync() to bring every
 * control, the preset cards and the section summaries back in line, and only then tells onChange
 * about the new look. Hovering a card only sends a preview through onPreview. Notices from
 * PresentPresetsNotice and BackgroundStore rebuild the cards and summaries without touching
 * presentation_.
 */
#include "ZorvApp/present/PresentInspector.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationControls.h"
#include "ZorvApp/present/PresetGalleryView.h"
#include "ZorvApp/present/PresetThumbnail.h"
#include "core/background/BackgroundLibrary.h"
#include "core/presentation/CatalogPreset.h"

#include <QAbstractButton>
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

} // namespace

PresentInspector::PresentInspector(
    const Presentation& presentation, BackdropPicker::GradientEditor editGradient, QWidget* parent)
    : QWidget(parent)
    , presentation_(presentation)
    , editGradient_(std::move(editGradient))
    , presets_(presentation)
{
    // build() must come first, because sync() writes into the widgets it creates.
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
    presetsView_ = new PresetGalleryView(SidebarRows::kColumnWidth);
    presetsView_->setObjectName(QStringLiteral("presetsView"));
    presetsView_->onPick = [this](PresetRef ref) { applyPreset(ref); };
    presetsView_->onHover = [this](std::optional<PresetRef> ref) { hoverPreset(ref); };
    // Each gallery action goes to presets_, and the cards and summaries are rebuilt only when it
    // reports success.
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

    controls_ = new PresentationControls(presentation_, { 200, true, false, editGradient_ }, this);
    // The look the controls report replaces presentation_ whole, and changed() then shows it back
    // through controls_->show().
    controls_->onChange = [this](const Presentation& look, PresentationControls::Part) {
        presentation_ = look;
        changed();
    };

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
    // textEdited, not textChanged, so the setText() in sync() doesn't come back as an edit.
    connect(urlField_, &QLineEdit::textEdited, this, [this](const QString& t) { addressEdited(t); });

    // Segment 0 is Fit, followed by one segment per aspect in Presentation::aspects() order;
    // shapePicked() and sync() rely on this offset of one. An aspect with exact dimensions is
    // labelled by them, for example 1920 by 1080 as "1920×1080", while its tooltip keeps the name.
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

    struct Section {
        const char* id;
        const char* title;
        std::vector<QWidget*> content;
        int spacing;
    };
    // The order here must match the summaries array in updateSummaries(), which sets them by
    // index.
    const Section layout[] = {
        { "presets", "Presets", { presetsView_ }, 8 },
        { "background", "Background", { controls_->backdropPicker() }, 8 },
        { "frame", "Frame", { controls_->frameTiles(), urlRow_ }, 10 },
        { "shape", "Shape", { shapeControl_ }, 8 },
        { "adjust", "Adjust", { controls_->padding().row, controls_->corners().row, controls_->shadow().row }, 10 },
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
    // All sections go into one scrolling column that fills the inspector.
    pinned->addWidget(SidebarRows::scrollingSections(sectionViews));
}

void PresentInspector::shapePicked(int segment)
{
    const auto& aspects = Presentation::aspects();
    // Segment 0, or any index beyond the aspects, means Fit (no aspect). Otherwise segment i maps
    // to aspect i − 1, so with three aspects segment 2 picks the second.
    if (segment <= 0 || static_cast<std::size_t>(segment) > aspects.size())
        presentation_.aspect.reset();
    else
        presentation_.aspect = aspects[static_cast<std::size_t>(segment - 1)];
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
    // Any preview left from hovering the card is cleared before the applied look is reported.
    if (onPreview)
        onPreview(std::nullopt);
    changed();
}

void PresentInspector::hoverPreset(std::optional<PresetRef> ref)
{
    if (!onPreview)
        return;
    // No ref, or one that presets_ can't find, clears the preview.
    const std::optional<PresentationPreset> preset = ref ? presets_.lookUp(*ref) : std::nullopt;
    if (!preset) {
        onPreview(std::nullopt);
        return;
    }
    Presentation look = preset->presentation;
    // The preview keeps the user's own address rather than the preset's.
    look.urlText = presentation_.urlText;
    onPreview(look);
}

void PresentInspector::presetsChangedElsewhere()
{
    // Nothing is redrawn when the refresh reports no change.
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
    controls_->show(presentation_);
    urlRow_->setVisible(presentation_.frame == Presentation::Frame::browserLight
        || presentation_.frame == Presentation::Frame::browserDark);
    // Never under the user's typing: the field already shows what they typed.
    if (!urlField_->hasFocus())
        urlField_->setText(QString::fromStdString(presentation_.urlText));

    // When no aspect matches, segment stays 0, which is Fit.
    int segment = 0;
    const auto& aspects = Presentation::aspects();
    for (std::size_t i = 0; i < aspects.size(); ++i)
        if (presentation_.aspect == aspects[i]) {
            segment = static_cast<int>(i) + 1;
            break;
        }
    shapeControl_->setSelectedSegment(segment);

    // Cards are rebuilt on every sync because whether the active preset shows as edited depends on
    // presentation_.
    rebuildCards();
    updateSummaries();
}

void PresentInspector::rebuildCards()
{
    // The library is read once for the whole rebuild, and each card's missing-background flag and
    // summary use that same copy.
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    auto cardOf = [&](PresetRef ref, const PresentationPreset& preset, std::optional<PresetCategory> category) {
        GalleryCard card;
        card.ref = ref;
        card.name = preset.name;
        card.category = category;
        const auto* custom = std::get_if<Presentation::Backdrop::Custom>(&preset.presentation.backdrop.value);
        card.missingBackground = custom && !backgrounds.background(custom->id);
        card.summary = preset.summary(backgrounds);
        // The thumbnail holds its own copy of the preset's look, so drawing doesn't depend on
        // presets_ afterwards.
        card.drawThumbnail = [look = preset.presentation](QPainter& painter, const QRectF& rect, QWidget* view) {
            PresetThumbnail::draw(painter, look, rect, view);
        };
        return card;
    };
    presetsView_->reload(presets_.cards(cardOf), presets_.active(), presets_.isEdited(presentation_));
}

void PresentInspector::updateSummaries()
{
    // The summaries below fill the five sections by position; any other count leaves them
    // untouched.
    if (sections_.size() != 5)
        return;
    const BackgroundLibrary backgrounds = BackgroundStore::shared().library();
    const QString dot = QStringLiteral(" \u00B7 ");

    const QString presets = presets_.summary(presentation_);
    QString background = QString::fromStdString(presentation_.backdrop.name(backgrounds));
    // A texture is named only when there is one and the backdrop isn't transparent, giving
    // "backdrop name · texture".
    if (presentation_.texture.kind != BackgroundTexture::Kind::none
        && !std::holds_alternative<Presentation::Backdrop::Transparent>(presentation_.backdrop.value))
        background += dot + toQString(label(presentation_.texture.kind));
    // No aspect reads as Fit, matching segment 0.
    const QString shape
        = presentation_.aspect ? QString::fromStdString(presentation_.aspect->name) : QStringLiteral("Fit");
    const QString adjust = PresentationControls::adjustmentSummary(presentation_);

    const QString summaries[] = { presets, background, toQString(label(presentation_.frame)), shape, adjust };
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setSummary(summaries[i]);
}

} // namespace zorv
