#pragma once

#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/recordingeditor/RecordingPresets.h"
#include "core/recording/RecordingStyle.h"
#include "core/recording/ZoomSegment.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace zorv {

class CollapsibleSection;
class PresentationControls;
class PresetGalleryView;
class PreviewTile;
class SegmentedControl;

// The recording editor's sidebar: presets, background, format, pointer, zoom and motion blur of
// one recording style, in six collapsible sections, and a card for the zoom selected on the
// timeline. It keeps its own copy of the style and only reports: after each change the user makes
// it hands its owner the whole style, and while the pointer rests on a preset card a style to
// show for the moment. It stores nothing but the user's saved presets (shared with every other
// open inspector) and which sections are collapsed. Main thread.
class RecordingInspector : public QWidget {
    Q_OBJECT
public:
    // `editGradient` opens the gradient editor from the backdrop picker.
    explicit RecordingInspector(
        const RecordingStyle& style, BackdropPicker::GradientEditor editGradient = {}, QWidget* parent = nullptr);
    ~RecordingInspector() override;

    // The whole new style after every change the user makes; the controls are already up to date.
    std::function<void(const RecordingStyle&)> onChange;
    // The selected zoom's new depth (a multiple of 0.05), or nothing to delete the selected zoom.
    std::function<void(std::optional<double>)> onSelectedZoomChange;
    // A style to show provisionally while the pointer rests on a preset card; nothing ends it.
    std::function<void(const std::optional<RecordingStyle>&)> onPreview;

    const RecordingStyle& style() const { return style_; }
    // Shows a style the owner set (an undo or redo) without reporting it back.
    void setStyle(const RecordingStyle& style);
    // The zoom now selected on the timeline, or nothing. A newly selected zoom opens the Zoom
    // section and scrolls its card into view; the same zoom again (after its depth changed) only
    // refreshes the card.
    void showSelectedZoom(const std::optional<ZoomSegment>& zoom);
    const std::optional<ZoomSegment>& selectedZoom() const { return selectedZoom_; }

private:
    void build();
    QWidget* buildBackground();
    QWidget* buildFormat();
    QWidget* buildPointer();
    QWidget* buildZoom();
    void formatPicked(int index);
    void selectedDepthChanged();
    void removeSelectedZoom();
    void applyPreset(PresetRef ref);
    void hoverPreset(std::optional<PresetRef> ref);
    void presetsChangedElsewhere();
    // Every control, the gallery and the summaries from the style.
    void sync();
    void changed();
    void updateValues();
    void reloadPresets();
    void updateSummaries();

    RecordingStyle style_;
    BackdropPicker::GradientEditor editGradient_;
    RecordingPresets presets_;
    std::optional<ZoomSegment> selectedZoom_;
    bool syncing_ = false;

    PresetGalleryView* presetsView_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    CollapsibleSection* zoomSection_ = nullptr;
    std::vector<CollapsibleSection*> sections_;
    QAbstractButton* backgroundSwitch_ = nullptr;
    PresentationControls* controls_ = nullptr;
    std::vector<PreviewTile*> formatTiles_;
    SegmentedControl* resolutionControl_ = nullptr;
    QAbstractButton* fillSwitch_ = nullptr;
    QLabel* formatSize_ = nullptr;
    QWidget* formatDetails_ = nullptr;
    QAbstractButton* cursorSwitch_ = nullptr;
    SidebarRows::SliderRow sizeSlider_;
    SidebarRows::SliderRow smoothingSlider_;
    QAbstractButton* clicksSwitch_ = nullptr;
    QAbstractButton* idleSwitch_ = nullptr;
    QAbstractButton* autoZoomSwitch_ = nullptr;
    SidebarRows::SliderRow depthSlider_;
    SidebarRows::SliderRow speedSlider_;
    SidebarRows::SliderRow selectedDepthSlider_;
    QWidget* selectedZoomCard_ = nullptr;
    SidebarRows::SliderRow blurSlider_;
};

} // namespace zorv
