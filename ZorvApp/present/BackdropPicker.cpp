/*
 * Implements a sidebar widget for choosing a backdrop, with four tabs (gradient, shader, image,
 * colour), each a pane of preview-tile grids. Below the tiles sit the shader colour wells and
 * sliders, an image blur slider, a solid-colour well and a texture row. The current choice lives
 * in selected_, options_ and texture_. Each user input updates them, then calls syncSelection to
 * refresh the tile highlights, the visible pane, the preview card and the controls, and then
 * notify to report through onChange. select() sets the state from outside without notifying.
 * rebuildTiles remakes every tile from the shared BackgroundStore library and runs again whenever
 * the store reports changed backgrounds.
 */
#include "ZorvApp/present/BackdropPicker.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundPreviewCard.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/ColorWell.h"
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/present/TileDrawings.h"
#include "ZorvApp/present/TilePictures.h"
#include "core/background/AbstractBackground.h"
#include "core/background/BuiltInGradients.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// The colour swatches of the Color tab.
constexpr std::uint32_t kSwatches[] = { 0xFFFFFF, 0xF2F2F7, 0xD1D1D6, 0x8E8E93, 0x3A3A3C, 0x1C1C1E, 0x000000 };

// The settings a shader tile starts with.
ShaderBackground tileShader(ShaderBackground::Kind kind)
{
    // Every tile of one kind carries the same fixed settings. This is why matches compares shader
    // backdrops by kind alone.
    return ShaderBackground(kind, defaultColors(kind), 0.3, 0.35, 0, 0.3);
}

double hundredths(int sliderValue)
{
    // Maps a slider position to 0–1, for example 35 to 0.35.
    return std::round(static_cast<double>(sliderValue)) / 100;
}

int sliderValue(double value)
{
    // The inverse of hundredths: the value is clamped into 0–1 and rounded to the nearest step, so
    // 0.356 gives 36 and 1.7 gives 100. NaN or infinity shows as 0.
    return std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 100)) : 0;
}

// Continuous, from 0 to 1 in hundredths.
QSlider* makeSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    // With tracking on, valueChanged fires on every step while dragging, so the preview and
    // onChange follow the drag.
    slider->setTracking(true);
    slider->setValue(0);
    return slider;
}

QLabel* rowTitle(const QString& text)
{
    QLabel* label = KitText::label(text, 12);
    label->setFixedWidth(SidebarRows::kSliderTitleWidth);
    return label;
}

QWidget* row(std::initializer_list<QWidget*> views, int spacing = 8)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views)
        layout->addWidget(view);
    // Rows of fixed-width controls stay at the leading edge.
    if (std::none_of(views.begin(), views.end(), [](QWidget* view) { return qobject_cast<QSlider*>(view); }))
        layout->addStretch(1);
    return line;
}

// A slider with its title and no read-out.
QWidget* plainSliderRow(const QString& title, QSlider* slider)
{
    return row({ rowTitle(title), slider });
}

bool sameCustom(const std::optional<CustomBackground>& shown, const CustomBackground& now)
{
    // False when no custom background was shown, so any existing custom counts as changed.
    return shown && *shown == now;
}

RGBA opaque(const QColor& color)
{
    // The alpha is forced to 1, so a translucent colour from a well still yields an opaque
    // backdrop colour.
    RGBA rgba = toRgba(color.toRgb());
    rgba.a = 1;
    return rgba;
}

} // namespace

std::optional<BackdropPicker::Category> BackdropPicker::categoryFromRaw(int raw)
{
    // The segment index is cast straight to Category. The tab order built from allCategories must
    // therefore match the enum's values 0 to 3.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<Category>(raw);
}

BackdropPicker::Category BackdropPicker::categoryOf(
    const Presentation::Backdrop& backdrop, const BackgroundLibrary& library)
{
    // Custom backgrounds go under Image when they hold an image file and under Gradient otherwise.
    // A custom id missing from the library also lands on Gradient. Every alternative not named
    // here, such as Abstract or Wallpaper, falls to Image.
    return std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Presentation::Backdrop::Gradient>)
                return Category::gradient;
            else if constexpr (std::is_same_v<T,
                                   Presentation::Backdrop::
                                       Solid> || std::is_same_v<T, Presentation::Backdrop::Transparent>)
                return Category::color;
            else if constexpr (std::is_same_v<T, Presentation::Backdrop::Custom>) {
                const auto found = library.background(value.id);
                return found && found->content.imageFile() ? Category::image : Category::gradient;
            } else if constexpr (std::is_same_v<T, Presentation::Backdrop::Shader>)
                return Category::shader;
            else
                return Category::image;
        },
        backdrop.value);
}

QString BackdropPicker::label(Category category)
{
    switch (category) {
    case Category::gradient:
        return QStringLiteral("Gradient");
    case Category::shader:
        return QStringLiteral("Shader");
    case Category::image:
        return QStringLiteral("Image");
    case Category::color:
        return QStringLiteral("Color");
    }
    return {};
}

bool BackdropPicker::matches(const Presentation::Backdrop& tile, const Presentation::Backdrop& selected)
{
    using B = Presentation::Backdrop;
    // The selected gradient index is clamped into the built-in range before comparing. With 20
    // built-ins, a stored index of 99 highlights tile 19 and a negative one highlights tile 0.
    if (const auto* gradient = std::get_if<B::Gradient>(&tile.value)) {
        const auto* other = std::get_if<B::Gradient>(&selected.value);
        const auto last = static_cast<std::int64_t>(BuiltInGradients::all().size()) - 1;
        return other && gradient->index == std::clamp<std::int64_t>(other->index, 0, last);
    }
    if (const auto* solid = std::get_if<B::Solid>(&tile.value)) {
        const auto* other = std::get_if<B::Solid>(&selected.value);
        // Solids are compared by hex string, so two colours that format to the same hex count as
        // equal.
        return other && solid->color.hexString() == other->color.hexString();
    }
    if (const auto* custom = std::get_if<B::Custom>(&tile.value)) {
        const auto* other = std::get_if<B::Custom>(&selected.value);
        return other && other->id == custom->id;
    }
    if (const auto* abstract = std::get_if<B::Abstract>(&tile.value)) {
        const auto* other = std::get_if<B::Abstract>(&selected.value);
        return other && abstract->index == AbstractBackground::limitedIndex(other->index);
    }
    if (const auto* shader = std::get_if<B::Shader>(&tile.value)) {
        const auto* other = std::get_if<B::Shader>(&selected.value);
        // Only the kind is compared, so a shader whose colours or sliders were edited still
        // highlights its kind's tile.
        return other && other->background.kind == shader->background.kind;
    }
    // Alternatives without data, such as Transparent and Wallpaper, match when both hold the same
    // alternative.
    return tile.value.index() == selected.value.index();
}

BackdropPicker::BackdropPicker(const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options,
    const BackgroundTexture& texture, int width, bool allowsTransparent, bool showsMotion, GradientEditor editGradient,
    QWidget* parent)
    : QWidget(parent)
    , store_(BackgroundStore::shared())
    , pictures_(TilePictures::shared())
    , editGradient_(std::move(editGradient))
    , width_(width)
    , allowsTransparent_(allowsTransparent)
    , showsMotion_(showsMotion)
    , selected_(backdrop)
    , options_(options)
    , texture_(texture)
{
    // The starting tab follows the starting backdrop. build must run before rebuildTiles, because
    // rebuildTiles fills the panes and settings blocks that build creates.
    shownTab_ = categoryOf(backdrop, store_.library());
    if (const auto* solid = std::get_if<Presentation::Backdrop::Solid>(&backdrop.value))
        solidColor_ = toQColor(solid->color);
    askForDesktopPicture();
    build();
    rebuildTiles();
    setAcceptDrops(true);
    // Any change to the stored backgrounds remakes all tiles, which also rechecks that a selected
    // custom background still exists.
    connect(&store_, &BackgroundStore::backgroundsChanged, this, [this] { rebuildTiles(); });
}

BackdropPicker::~BackdropPicker() = default;

void BackdropPicker::build()
{
    setFixedWidth(width_);
    preview_ = new BackgroundPreviewCard(pictures_);
    // A new focus point is stored and reported without a resync.
    preview_->onFocus = [this](Point point) {
        options_.focus = point;
        notify();
    };

    QStringList labels;
    for (Category category : allCategories)
        labels << label(category);
    tabs_ = new SegmentedControl(labels);
    tabs_->setAccessibleName(QStringLiteral("Background kind"));
    connect(tabs_, &SegmentedControl::segmentChosen, this, [this](int index) { tabPicked(index); });

    // Shader settings.
    const QString wellTips[]
        = { QStringLiteral("Background color"), QStringLiteral("Main color"), QStringLiteral("Accent color") };
    std::vector<QWidget*> wells { rowTitle(QStringLiteral("Colors")) };
    // The wells fill shaderWells_ in the order background, main, accent. shaderChanged reads them
    // back in that same order as the shader's colours.
    for (int i = 0; i < 3; ++i) {
        auto* well = new ColorWell;
        well->setFixedSize(44, 22);
        well->setToolTip(wellTips[i]);
        well->setAccessibleName(wellTips[i]);
        connect(well, &ColorWell::colorChosen, this, [this] { shaderChanged(); });
        shaderWells_[static_cast<std::size_t>(i)] = well;
        wells.push_back(well);
    }
    auto* colorsRow = new QWidget;
    {
        auto* layout = new QHBoxLayout(colorsRow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (QWidget* view : wells)
            layout->addWidget(view);
        layout->addStretch(1);
    }
    shaderScale_ = makeSlider(this);
    shaderDetail_ = makeSlider(this);
    shaderVariation_ = makeSlider(this);
    shaderMotion_ = makeSlider(this);
    shaderScale_->setToolTip(QStringLiteral("Larger, calmer shapes to the left; smaller, busier ones to the right"));
    shaderDetail_->setToolTip(QStringLiteral("How intricate the shapes are"));
    shaderVariation_->setToolTip(QStringLiteral("A different arrangement of the same look"));
    shaderMotion_->setToolTip(
        QStringLiteral("How fast the background moves in the video. All the way left keeps it still."));
    std::vector<QWidget*> shaderRows { colorsRow, plainSliderRow(QStringLiteral("Scale"), shaderScale_),
        plainSliderRow(QStringLiteral("Detail"), shaderDetail_),
        plainSliderRow(QStringLiteral("Variation"), shaderVariation_) };
    // When motion isn't shown, its slider is still made and connected but never laid out, and
    // shaderChanged then leaves the stored motion alone.
    if (showsMotion_)
        shaderRows.push_back(plainSliderRow(QStringLiteral("Motion"), shaderMotion_));
    else
        shaderMotion_->hide();
    for (QSlider* slider : { shaderScale_, shaderDetail_, shaderVariation_, shaderMotion_ }) {
        // Accessible names are copied from the tooltips, so the tooltips must be set before this
        // loop.
        slider->setAccessibleName(slider->toolTip());
        connect(slider, &QSlider::valueChanged, this, [this] { shaderChanged(); });
    }
    // The shader and image settings blocks are made once here. Each rebuild moves them into their
    // panes without recreating them.
    shaderSettings_ = SidebarRows::column(shaderRows, 10, width_);

    blurSlider_ = makeSlider(this);
    blurSlider_->setAccessibleName(QStringLiteral("Blur"));
    connect(blurSlider_, &QSlider::valueChanged, this, [this] { blurChanged(); });
    imageSettings_ = SidebarRows::column({ plainSliderRow(QStringLiteral("Blur"), blurSlider_) }, 10, width_);

    solidWell_ = new ColorWell;
    solidWell_->setFixedSize(44, 22);
    solidWell_->setToolTip(QStringLiteral("Color"));
    solidWell_->setAccessibleName(QStringLiteral("Color"));
    connect(solidWell_, &ColorWell::colorChosen, this, [this](const QColor& color) { solidColorChanged(color); });

    texturePopup_ = new QComboBox;
    // Items are added in allKinds order. textureChanged and syncSettings map combo indices and
    // kinds through that same order.
    for (BackgroundTexture::Kind kind : BackgroundTexture::allKinds)
        texturePopup_->addItem(
            QString::fromUtf8(zorv::label(kind).data(), static_cast<qsizetype>(zorv::label(kind).size())));
    texturePopup_->setAccessibleName(QStringLiteral("Texture"));
    connect(texturePopup_, &QComboBox::currentIndexChanged, this, [this] { textureChanged(); });
    textureSlider_ = makeSlider(this);
    textureSlider_->setToolTip(QStringLiteral("How strong the texture is"));
    textureSlider_->setAccessibleName(QStringLiteral("Texture amount"));
    connect(textureSlider_, &QSlider::valueChanged, this, [this] { textureChanged(); });
    textureRow_ = row({ rowTitle(QStringLiteral("Texture")), texturePopup_, textureSlider_ });

    panes_ = new QWidget;
    auto* panesLayout = new QVBoxLayout(panes_);
    panesLayout->setContentsMargins(0, 0, 0, 0);
    panesLayout->setSpacing(0);
    // Each category gets one empty pane here. rebuildTiles fills the panes, and syncSelection
    // shows only the one for shownTab_.
    for (Category category : allCategories) {
        auto* pane = new QWidget;
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        paneViews_[category] = pane;
        panesLayout->addWidget(pane);
    }

    QWidget* columnView = SidebarRows::column({ preview_, tabs_, panes_, textureRow_ }, 12, width_);
    // The column holds the preview, the tabs, the panes and then the texture row, so index 3 puts
    // the extra space just before the texture row.
    static_cast<QVBoxLayout*>(columnView->layout())->insertSpacing(3, 4); // 16 after the panes
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(columnView);
    layout->addStretch(1);
}

PreviewTile* BackdropPicker::tile(
    const Presentation::Backdrop& backdrop, const QString& name, std::function<void(QPainter&, const QRectF&)> draw)
{
    auto* made = new PreviewTile(std::nullopt, std::move(draw), QSize(kTileSide, kTileSide));
    made->setFixedSize(kTileSide, kTileSide);
    made->setToolTip(name);
    made->setAccessibleName(name);
    // The tag is this tile's index in tiles_. A click maps back to its backdrop through
    // tilePicked, so tiles_ must be cleared whenever the tiles are remade.
    const int tag = static_cast<int>(tiles_.size());
    connect(made, &QAbstractButton::clicked, this, [this, tag] { tilePicked(tag); });
    tiles_.push_back({ backdrop, made });
    return made;
}

PreviewTile* BackdropPicker::addTile(const QString& title, std::function<void()> action)
{
    // Action tiles such as "New gradient" aren't added to tiles_. They are therefore never
    // highlighted and never matched by tag.
    auto* made = new PreviewTile(
        std::nullopt,
        [this](QPainter& painter, const QRectF& rect) {
            const TileDrawings::Colors colors = TileDrawings::colors(palette());
            painter.fillRect(rect, TileDrawings::withAlpha(colors.label, 0.06));
            // A plus of our own: icon themes differ, and some desktops have none.
            const QPointF centre = rect.center();
            painter.setPen(QPen(colors.secondaryLabel, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + QPointF(-5, 0), centre + QPointF(5, 0));
            painter.drawLine(centre + QPointF(0, -5), centre + QPointF(0, 5));
        },
        QSize(kTileSide, kTileSide));
    made->setFixedSize(kTileSide, kTileSide);
    made->setToolTip(title);
    made->setAccessibleName(title);
    connect(made, &QAbstractButton::clicked, this, std::move(action));
    return made;
}

QWidget* BackdropPicker::grid(const std::vector<QWidget*>& views) const
{
    auto* stack = new QWidget;
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // The spare width is spread over the gaps between the tiles of a row. With width_ 260,
    // kTilesPerRow 4 and kTileSide 56, the gap is (260−224)/3 = 12. When the tiles are wider than
    // width_, the gap is 0.
    const int gap = std::max(0, (width_ - kTilesPerRow * kTileSide) / (kTilesPerRow - 1));
    // Views are cut into rows of kTilesPerRow. The last row may be shorter and is held at the left
    // by its stretch.
    for (std::size_t start = 0; start < views.size(); start += kTilesPerRow) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(gap);
        for (std::size_t i = start; i < std::min(views.size(), start + kTilesPerRow); ++i)
            line->addWidget(views[i]);
        line->addStretch(1);
        rows->addLayout(line);
    }
    return stack;
}

QWidget* BackdropPicker::sectionLabel(const QString& text) const
{
    return KitText::label(text, 11, KitText::kSecondaryAlpha);
}

void BackdropPicker::fillPane(Category category, const std::vector<QWidget*>& views)
{
    QWidget* pane = paneViews_.at(category);
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    // Every old item is removed first. The shared settings blocks are handed back to the picker
    // and hidden so they survive, while everything else is scheduled for deletion.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The settings blocks live for the picker's life; everything else was made for this pane.
            if (old == shaderSettings_ || old == imageSettings_) {
                old->setParent(this);
                old->hide();
            } else {
                old->hide();
                old->deleteLater();
            }
        }
        delete item;
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        // A settings block counts as such only as the last view. The spacing added before it makes
        // its gap 14 in total instead of the layout's 6.
        const bool settings = i + 1 == views.size() && (views[i] == shaderSettings_ || views[i] == imageSettings_);
        if (settings && i > 0)
            layout->addSpacing(14 - layout->spacing());
        layout->addWidget(views[i]);
    }
}

void BackdropPicker::rebuildTiles()
{
    // Cleared first, because tile tags restart from 0 on each rebuild.
    tiles_.clear();
    // One snapshot of the library serves every tile made in this rebuild.
    const BackgroundLibrary library = store_.library();
    const auto customTiles = [&](bool images) {
        std::vector<QWidget*> made;
        for (const CustomBackground& background : library.backgrounds) {
            // With images true, only custom backgrounds that hold an image file are kept. With
            // false, only those that don't.
            if ((background.content.imageFile() != nullptr) != images)
                continue;
            const std::string id = background.id;
            // Resolved with the library of this rebuild: every change to it brings a new rebuild.
            const BackgroundFill fill = Presentation::Backdrop::custom(id).fill(library);
            PreviewTile* custom = tile(Presentation::Backdrop::custom(id), QString::fromStdString(background.name),
                [this, fill](QPainter& painter, const QRectF& rect) {
                    pictures_.draw(fill, BackgroundImageOptions::defaultValue(), rect, painter, nullptr);
                });
            custom->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(custom, &QWidget::customContextMenuRequested, this, [this, custom, id](QPoint at) {
                // The library is read again by id when the menu is requested. A background deleted
                // since this rebuild gets no menu.
                const auto now = store_.library().background(id);
                if (!now)
                    return;
                QMenu* menu = customMenu(*now);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(custom->mapToGlobal(at));
            });
            made.push_back(custom);
        }
        return made;
    };

    // Gradients by kind, then the user's own.
    std::vector<QWidget*> gradientViews;
    const std::pair<const char*, GradientFill::Kind> groups[] = { { "Linear", GradientFill::Kind::linear },
        { "Radial", GradientFill::Kind::radial }, { "Mesh", GradientFill::Kind::mesh } };
    const auto& builtIn = BuiltInGradients::all();
    for (const auto& [title, kind] : groups) {
        std::vector<QWidget*> group;
        for (std::size_t i = 0; i < builtIn.size(); ++i) {
            if (builtIn[i].fill.kind != kind)
                continue;
            const GradientFill fill = builtIn[i].fill;
            group.push_back(tile(Presentation::Backdrop::gradient(static_cast<std::int64_t>(i)),
                QString::fromStdString(builtIn[i].name), [this, fill](QPainter& painter, const QRectF& rect) {
                    pictures_.draw(BackgroundFill::gradient(fill), {}, rect, painter, nullptr);
                }));
        }
        // A kind with no built-in gradient gets no heading and no empty grid.
        if (group.empty())
            continue;
        gradientViews.push_back(sectionLabel(QString::fromLatin1(title)));
        gradientViews.push_back(grid(group));
    }
    // The user's own gradients come first, with the "New gradient" tile always last.
    std::vector<QWidget*> yourGradients = customTiles(false);
    newGradientTile_ = addTile(QStringLiteral("New gradient"), [this] { newGradient(); });
    yourGradients.push_back(newGradientTile_);
    gradientViews.push_back(sectionLabel(QStringLiteral("Yours")));
    gradientViews.push_back(grid(yourGradients));
    fillPane(Category::gradient, gradientViews);

    std::vector<QWidget*> shaders;
    for (ShaderBackground::Kind kind : ShaderBackground::allKinds) {
        const ShaderBackground shader = tileShader(kind);
        const std::string_view name = zorv::label(kind);
        shaders.push_back(tile(Presentation::Backdrop::shader(shader),
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
            [this, shader](QPainter& painter, const QRectF& rect) {
                pictures_.draw(BackgroundFill::shader(shader), {}, rect, painter, nullptr);
            }));
    }
    fillPane(Category::shader, { grid(shaders), shaderSettings_ });

    std::vector<QWidget*> images;
    const auto& abstracts = AbstractBackground::all();
    for (std::size_t i = 0; i < abstracts.size(); ++i) {
        const BackgroundImage image = BackgroundImage::abstract(static_cast<int>(i));
        images.push_back(tile(Presentation::Backdrop::abstract(static_cast<std::int64_t>(i)),
            QString::fromStdString(abstracts[i].name), [this, image](QPainter& painter, const QRectF& rect) {
                pictures_.draw(BackgroundFill::image(image), {}, rect, painter, nullptr);
            }));
    }
    images.push_back(tile(Presentation::Backdrop::wallpaper(), QStringLiteral("Desktop wallpaper"),
        [this](QPainter& painter, const QRectF& rect) {
            pictures_.draw(BackgroundFill::image(BackgroundImage::wallpaper()), {}, rect, painter, nullptr);
        }));
    std::vector<QWidget*> yourImages = customTiles(true);
    addImageTile_ = addTile(
        QStringLiteral("Add an image (PNG, JPEG, HEIC or SVG). You can also drop files here."), [this] { addImage(); });
    yourImages.push_back(addImageTile_);
    fillPane(
        Category::image, { grid(images), sectionLabel(QStringLiteral("Yours")), grid(yourImages), imageSettings_ });

    std::vector<QWidget*> colors;
    for (std::uint32_t hex : kSwatches) {
        const RGBA rgba = RGBA::fromHex(hex);
        const QColor color = toQColor(rgba);
        colors.push_back(tile(Presentation::Backdrop::solid(rgba), QString::fromStdString(rgba.hexString()),
            [color](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, color); }));
    }
    // The transparent tile exists only when the owner allows transparency.
    if (allowsTransparent_)
        colors.push_back(tile(Presentation::Backdrop::transparent(), QStringLiteral("Transparent"),
            [](QPainter& painter, const QRectF& rect) { TileDrawings::drawChecker(painter, rect); }));
    fillPane(Category::color, { grid(colors), row({ rowTitle(QStringLiteral("Color")), solidWell_ }) });

    // Every tile asks for its own repaint once its picture is ready.
    for (const Tile& entry : tiles_) {
        PreviewTile* shown = entry.tile;
        // Pictures are drawn asynchronously, so each tile repaints itself when a picture becomes
        // ready. The connection ends with the tile.
        connect(&pictures_, &TilePictures::pictureReady, shown, [shown] { shown->update(); });
    }

    if (const auto* custom = std::get_if<Presentation::Backdrop::Custom>(&selected_.value)) {
        const auto now = library.background(custom->id);
        // When the selected custom background has gone from the library, the picker falls back to
        // the first built-in gradient through pick, which resyncs and notifies. The early return
        // avoids a second sync.
        if (!now) {
            pick(Presentation::Backdrop::gradient(0));
            return;
        }
        // A custom background whose content differs from what was last shown is reported again, so
        // the owner receives the edited content.
        if (!sameCustom(shownCustom_, *now))
            notify();
    }
    syncSelection();
}

void BackdropPicker::syncSelection()
{
    const BackgroundLibrary library = store_.library();
    // shownCustom_ keeps the custom content as displayed. rebuildTiles compares against it to
    // detect edits.
    shownCustom_.reset();
    if (const auto* custom = std::get_if<Presentation::Backdrop::Custom>(&selected_.value))
        shownCustom_ = library.background(custom->id);

    for (const Tile& entry : tiles_) {
        const bool on = matches(entry.backdrop, selected_);
        entry.tile->setSelected(on);
        entry.tile->setAccessibleDescription(on ? QStringLiteral("selected") : QString());
    }
    tabs_->setSelectedSegment(static_cast<int>(shownTab_));
    for (const auto& [category, pane] : paneViews_)
        pane->setVisible(category == shownTab_);

    const BackgroundFill fill = store_.fill(selected_);
    QString name = QString::fromStdString(selected_.name(library));
    if (const auto* solid = std::get_if<Presentation::Backdrop::Solid>(&selected_.value))
        name = QString::fromStdString(solid->color.hexString());
    const bool transparent = std::holds_alternative<Presentation::Backdrop::Transparent>(selected_.value);
    if (texture_.kind != BackgroundTexture::Kind::none && !transparent) {
        const std::string_view kind = zorv::label(texture_.kind);
        // When a texture is set and the backdrop isn't transparent, the texture's label is
        // appended after a middle dot.
        name += QStringLiteral(" \u00B7 ") + QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()));
    }
    const auto* image = std::get_if<BackgroundImage>(&fill.value);
    // Non-abstract images, such as the wallpaper or a user's picture, get the focus preview, where
    // a point can be chosen through onFocus. Other fills get a plain preview with the current
    // options.
    if (image && !std::holds_alternative<BackgroundImage::Abstract>(image->value))
        preview_->show(BackgroundPreviewCard::Focus { *image, options_.focus }, name);
    else if (transparent)
        preview_->show(BackgroundPreviewCard::Transparent {}, name);
    else
        preview_->show(BackgroundPreviewCard::Fill { fill, options_ }, name);

    syncSettings(library);
}

void BackdropPicker::syncSettings(const BackgroundLibrary& library)
{
    const auto* shader = std::get_if<Presentation::Backdrop::Shader>(&selected_.value);
    shaderSettings_->setVisible(shader != nullptr);
    if (shader) {
        const std::vector<RGBA> colors = shader->background.resolvedColors();
        // Only as many wells are set as both sides have, so a shader with fewer than three colours
        // leaves the rest unchanged.
        for (std::size_t i = 0; i < shaderWells_.size() && i < colors.size(); ++i)
            shaderWells_[i]->setColor(toQColor(colors[i]));
        const std::pair<QSlider*, double> values[]
            = { { shaderScale_, shader->background.scale }, { shaderDetail_, shader->background.detail },
                  { shaderVariation_, shader->background.variation }, { shaderMotion_, shader->background.motion } };
        for (const auto& [slider, value] : values) {
            // Blocking signals stops these programmatic setValue calls from triggering
            // shaderChanged and a notify loop. The blur slider and the texture controls below are
            // blocked for the same reason.
            const QSignalBlocker quiet(slider);
            slider->setValue(sliderValue(value));
        }
    }
    imageSettings_->setVisible(selected_.fill(library).isImage());
    {
        const QSignalBlocker quiet(blurSlider_);
        blurSlider_->setValue(sliderValue(options_.blur));
    }
    solidWell_->setColor(solidColor_);
    textureRow_->setVisible(!std::holds_alternative<Presentation::Backdrop::Transparent>(selected_.value));
    const auto kinds = BackgroundTexture::allKinds;
    const auto found = std::find(kinds.begin(), kinds.end(), texture_.kind);
    {
        const QSignalBlocker quietPopup(texturePopup_);
        const QSignalBlocker quietSlider(textureSlider_);
        // A kind that isn't in allKinds shows as the first item.
        texturePopup_->setCurrentIndex(found == kinds.end() ? 0 : static_cast<int>(found - kinds.begin()));
        textureSlider_->setValue(sliderValue(texture_.amount));
    }
    // The amount slider is disabled when the texture kind is none.
    textureSlider_->setEnabled(texture_.kind != BackgroundTexture::Kind::none);
}

void BackdropPicker::select(
    const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options, const BackgroundTexture& texture)
{
    // The wallpaper is refreshed only when the selection actually changes to it. The tab moves
    // only for a new backdrop, so a tab the user opened stays open when the same backdrop is set
    // again.
    if (std::holds_alternative<Presentation::Backdrop::Wallpaper>(backdrop.value) && backdrop != selected_)
        askForDesktopPicture();
    if (backdrop != selected_)
        shownTab_ = categoryOf(backdrop, store_.library());
    selected_ = backdrop;
    options_ = options;
    texture_ = texture;
    if (const auto* solid = std::get_if<Presentation::Backdrop::Solid>(&backdrop.value))
        solidColor_ = toQColor(solid->color);
    // Unlike pick, this updates the display without calling notify.
    syncSelection();
}

void BackdropPicker::pick(const Presentation::Backdrop& backdrop)
{
    // Choosing a different backdrop resets the focus point to the default, while blur is kept.
    if (backdrop != selected_)
        options_.focus = BackgroundImageOptions::defaultValue().focus;
    if (std::holds_alternative<Presentation::Backdrop::Wallpaper>(backdrop.value))
        askForDesktopPicture();
    selected_ = backdrop;
    // The tab always follows a pick, so choosing from the colour well, for example, switches to
    // the Color tab.
    shownTab_ = categoryOf(backdrop, store_.library());
    syncSelection();
    notify();
}

void BackdropPicker::askForDesktopPicture()
{
    // The desktop may have another picture since. Its settings tools are asked off the main
    // thread, which shows what it knew meanwhile; a new answer makes the tiles again.
    store_.desktop().refreshAhead(WorkerPools::current().thumbnails());
}

void BackdropPicker::notify()
{
    // onChange may be unset. In that case changes are only shown.
    if (onChange)
        onChange(selected_, options_, texture_);
}

void BackdropPicker::tilePicked(int tag)
{
    // Tags outside tiles_ are ignored.
    if (tag < 0 || tag >= static_cast<int>(tiles_.size()))
        return;
    const Presentation::Backdrop backdrop = tiles_[static_cast<std::size_t>(tag)].backdrop;
    if (const auto* solid = std::get_if<Presentation::Backdrop::Solid>(&backdrop.value)) {
        solidColor_ = toQColor(solid->color);
    } else if (const auto* shader = std::get_if<Presentation::Backdrop::Shader>(&backdrop.value)) {
        // The highlighted kind keeps the user's colours and sliders.
        const auto* current = std::get_if<Presentation::Backdrop::Shader>(&selected_.value);
        if (current && current->background.kind == shader->background.kind)
            return;
    }
    // Any other tile, including a different shader kind, is picked with its own fixed settings,
    // which replaces edited shader values.
    pick(backdrop);
}

void BackdropPicker::tabPicked(int index)
{
    const auto category = categoryFromRaw(index);
    if (!category)
        return;
    // Switching tabs only changes which pane is visible. The selection and onChange are left
    // alone.
    shownTab_ = *category;
    syncSelection();
}

void BackdropPicker::shaderChanged()
{
    const auto* shader = std::get_if<Presentation::Backdrop::Shader>(&selected_.value);
    // Input is ignored unless a shader is selected.
    if (!shader)
        return;
    std::vector<RGBA> colors;
    for (ColorWell* well : shaderWells_)
        colors.push_back(opaque(well->color()));
    ShaderBackground changed = shader->background;
    changed.colors = colors;
    changed.scale = hundredths(shaderScale_->value());
    changed.detail = hundredths(shaderDetail_->value());
    changed.variation = hundredths(shaderVariation_->value());
    // Motion is taken from its slider only when the slider is shown. Otherwise the shader's
    // existing motion is kept.
    if (showsMotion_)
        changed.motion = hundredths(shaderMotion_->value());
    selected_ = Presentation::Backdrop::shader(changed);
    syncSelection();
    notify();
}

void BackdropPicker::blurChanged()
{
    options_.blur = hundredths(blurSlider_->value());
    syncSelection();
    notify();
}

void BackdropPicker::solidColorChanged(const QColor& color)
{
    solidColor_ = color;
    // Goes through pick, so the tab moves to Color and the focus point resets.
    pick(Presentation::Backdrop::solid(opaque(color)));
}

void BackdropPicker::textureChanged()
{
    const int index = texturePopup_->currentIndex();
    // An index outside allKinds, such as −1 for an empty combo, keeps the current kind. The amount
    // is always read from the slider.
    if (index >= 0 && index < static_cast<int>(BackgroundTexture::allKinds.size()))
        texture_.kind = BackgroundTexture::allKinds[static_cast<std::size_t>(index)];
    texture_.amount = hundredths(textureSlider_->value());
    syncSelection();
    notify();
}

} // namespace zorv
