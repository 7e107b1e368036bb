#pragma once

#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/PresentPresets.h"
#include "core/presentation/Presentation.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace zorv {

class CollapsibleSection;
class PresentationControls;
class PresetGalleryView;
class SegmentedControl;

// The Present-mode sidebar of the image editor: presets, background, frame, shape and the
// padding, corner and shadow sliders of one look, in five collapsible sections. It renders
// nothing: after each change the user makes it hands its owner the whole new look, and while
// the pointer rests on a preset card it hands a look to show for the moment. The look is the
// inspector's own copy; the user's presets are the stored ones, shared with every other open
// inspector. Main thread.
class PresentInspector : public QWidget {
    Q_OBJECT
public:
    // `editGradient` opens the gradient editor from the backdrop picker.
    explicit PresentInspector(
        const Presentation& presentation, BackdropPicker::GradientEditor editGradient = {}, QWidget* parent = nullptr);
    ~PresentInspector() override;

    // The complete new look, after every change made here (never for preset library changes,
    // which leave the look as it is). The controls are already up to date when it is called.
    std::function<void(const Presentation&)> onChange;
    // A look to show for the moment; nothing ends it.
    std::function<void(const std::optional<Presentation>&)> onPreview;

private:
    void build();
    void shapePicked(int segment);
    void addressEdited(const QString& text);
    void applyPreset(PresetRef ref);
    void hoverPreset(std::optional<PresetRef> ref);
    void presetsChangedElsewhere();
    // Every control, the gallery and the summaries from the look.
    void sync();
    void changed();
    void rebuildCards();
    void updateSummaries();

    Presentation presentation_;
    BackdropPicker::GradientEditor editGradient_;
    PresentPresets presets_;

    PresetGalleryView* presetsView_ = nullptr;
    PresentationControls* controls_ = nullptr;
    QLineEdit* urlField_ = nullptr;
    QWidget* urlRow_ = nullptr;
    SegmentedControl* shapeControl_ = nullptr;
    std::vector<CollapsibleSection*> sections_;
};

} // namespace zorv
