#pragma once

#include "core/background/BackgroundImageOptions.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/BackgroundTexture.h"
#include "core/background/CustomBackground.h"
#include "core/presentation/Presentation.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QMenu;
class QMimeData;
class QSlider;
class QVBoxLayout;

namespace zorv {

class BackgroundPreviewCard;
class BackgroundStore;
class ColorWell;
class PreviewTile;
class SegmentedControl;
class TilePictures;

// The sidebar control that chooses what a capture or a recording is presented on: built-in
// gradients, shader patterns, images (abstract pictures, the desktop picture, imported files),
// colours, transparency and the user's own backgrounds ("Yours"), with the settings that go with
// the choice (image focus and blur, shader colours and sliders, texture). Custom backgrounds can
// be made, imported (file dialog or drop), edited, renamed and deleted from here; every change
// goes through the background store and the tiles follow the library on its change notice.
//
// `onChange` reports only what the user changed; `select` shows values chosen elsewhere and
// never calls back. Main thread only.
class BackdropPicker : public QWidget {
    Q_OBJECT
public:
    enum class Category { gradient, shader, image, color };
    static constexpr std::array<Category, 4> allCategories { Category::gradient, Category::shader, Category::image,
        Category::color };
    static std::optional<Category> categoryFromRaw(int raw);
    // The tab a backdrop belongs to; a custom id not in the library counts as a gradient.
    static Category categoryOf(const Presentation::Backdrop& backdrop, const BackgroundLibrary& library);
    // "Gradient", "Shader", "Image", "Color".
    static QString label(Category category);
    // Whether a tile standing for `tile` shows as selected while `selected` is chosen.
    static bool matches(const Presentation::Backdrop& tile, const Presentation::Backdrop& selected);

    using Change = std::function<void(const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options,
        const BackgroundTexture& texture)>;

    // Opens the gradient editor: `editing` absent for a new one; `onSave` gets the result, which
    // the caller stores.
    using GradientEditor = std::function<void(QWidget* parent, const std::optional<CustomBackground>& editing,
        const GradientFill& start, const QString& name, std::function<void(const CustomBackground&)> onSave)>;

    // `editGradient`: the composition root's gradient editor; without it no gradient is made or
    // edited here.
    BackdropPicker(const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options,
        const BackgroundTexture& texture, int width, bool allowsTransparent, bool showsMotion,
        GradientEditor editGradient = {}, QWidget* parent = nullptr);
    ~BackdropPicker() override;

    // The owner's handler of the user's changes; never called by creation, `select` or tabs.
    Change onChange;
    // Shows values chosen elsewhere without calling `onChange`. Another backdrop opens its tab;
    // the same one keeps the tab the user is looking at.
    void select(const Presentation::Backdrop& backdrop, const BackgroundImageOptions& options,
        const BackgroundTexture& texture);

    // The name filter of the image types file dialogs offer.
    static QString importNameFilter();
    // A file whose extension names an image type.
    static bool isImageFile(const QString& path);
    // The image files among the local files a drag carries, in order.
    static QStringList imageURLs(const QMimeData* data);

    // The dialogs, replaceable by tests. Unset: the standard dialogs.
    std::function<QStringList(QWidget* parent)> chooseImages;
    // The new name, or nothing for Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> askName;
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirmDelete;
    // The question asked before a custom background is deleted; true to delete. `confirm` stands
    // in for the question box when set.
    // The image files the user chooses in the file dialog; `choose` stands in for it when set.
    static QStringList askForImages(QWidget* parent, const std::function<QStringList(QWidget* parent)>& choose);
    static bool askToDelete(QWidget* parent, const CustomBackground& background,
        const std::function<bool(QWidget* parent, const QString& title, const QString& text)>& confirm);

    // State and parts, for the owner's layout and for tests.
    const Presentation::Backdrop& selected() const { return selected_; }
    const BackgroundImageOptions& options() const { return options_; }
    const BackgroundTexture& texture() const { return texture_; }
    Category shownTab() const { return shownTab_; }
    struct Tile {
        Presentation::Backdrop backdrop;
        PreviewTile* tile = nullptr;
    };
    const std::vector<Tile>& tiles() const { return tiles_; }
    BackgroundPreviewCard* preview() const { return preview_; }
    SegmentedControl* tabs() const { return tabs_; }
    QWidget* pane(Category category) const { return paneViews_.at(category); }
    PreviewTile* newGradientTile() const { return newGradientTile_; }
    PreviewTile* addImageTile() const { return addImageTile_; }
    const std::array<ColorWell*, 3>& shaderWells() const { return shaderWells_; }
    QSlider* shaderScale() const { return shaderScale_; }
    QSlider* shaderDetail() const { return shaderDetail_; }
    QSlider* shaderVariation() const { return shaderVariation_; }
    QSlider* shaderMotion() const { return shaderMotion_; }
    QSlider* blurSlider() const { return blurSlider_; }
    QWidget* shaderSettings() const { return shaderSettings_; }
    QWidget* imageSettings() const { return imageSettings_; }
    ColorWell* solidWell() const { return solidWell_; }
    QComboBox* texturePopup() const { return texturePopup_; }
    QSlider* textureSlider() const { return textureSlider_; }
    QWidget* textureRow() const { return textureRow_; }
    bool isDropTarget() const { return isDropTarget_; }

    // The context menu of a custom tile: "Edit…" (gradients only), "Rename…", "Delete".
    QMenu* customMenu(const CustomBackground& background);
    // The user's actions on custom backgrounds; ids no longer in the library are ignored.
    void newGradient();
    void editCustom(const std::string& id);
    void renameCustom(const std::string& id);
    void deleteCustom(const std::string& id);
    void addImage();
    // Imports in order, each failure reported on its own; selects the last one imported.
    void importImages(const QStringList& paths);

    static constexpr int kTileSide = 30;
    static constexpr int kTilesPerRow = 8;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void rebuildTiles();
    void syncSelection();
    void syncSettings(const BackgroundLibrary& library);
    void pick(const Presentation::Backdrop& backdrop);
    void tilePicked(int tag);
    void tabPicked(int index);
    void notify();
    void askForDesktopPicture();
    PreviewTile* tile(const Presentation::Backdrop& backdrop, const QString& name,
        std::function<void(QPainter&, const QRectF&)> draw);
    PreviewTile* addTile(const QString& title, std::function<void()> action);
    QWidget* grid(const std::vector<QWidget*>& views) const;
    void fillPane(Category category, const std::vector<QWidget*>& views);
    QWidget* sectionLabel(const QString& text) const;
    void shaderChanged();
    void blurChanged();
    void solidColorChanged(const QColor& color);
    void textureChanged();
    void setDropTarget(bool on);

    BackgroundStore& store_;
    TilePictures& pictures_;
    GradientEditor editGradient_;
    int width_;
    bool allowsTransparent_;
    bool showsMotion_;
    Presentation::Backdrop selected_;
    BackgroundImageOptions options_;
    BackgroundTexture texture_;
    Category shownTab_ = Category::gradient;
    bool isDropTarget_ = false;
    BackgroundPreviewCard* preview_ = nullptr;
    SegmentedControl* tabs_ = nullptr;
    QWidget* panes_ = nullptr;
    std::map<Category, QWidget*> paneViews_;
    std::vector<Tile> tiles_;
    PreviewTile* newGradientTile_ = nullptr;
    PreviewTile* addImageTile_ = nullptr;
    std::array<ColorWell*, 3> shaderWells_ {};
    QSlider* shaderScale_ = nullptr;
    QSlider* shaderDetail_ = nullptr;
    QSlider* shaderVariation_ = nullptr;
    QSlider* shaderMotion_ = nullptr;
    QWidget* shaderSettings_ = nullptr;
    QSlider* blurSlider_ = nullptr;
    QWidget* imageSettings_ = nullptr;
    ColorWell* solidWell_ = nullptr;
    QColor solidColor_ = Qt::white;
    QComboBox* texturePopup_ = nullptr;
    QSlider* textureSlider_ = nullptr;
    QWidget* textureRow_ = nullptr;
    std::optional<CustomBackground> shownCustom_;
};

} // namespace zorv
