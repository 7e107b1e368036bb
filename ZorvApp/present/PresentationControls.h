#pragma once

#include "ZorvApp/kit/SidebarRows.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "core/presentation/Presentation.h"

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace zorv {

class PreviewTile;

// The controls of one presentation look that the Present inspector and the recording inspector
// share: the backdrop picker, the frame tiles and the padding, corner and shadow sliders. The
// owner places the widgets in its own sections and keeps them showing its look through show();
// a change by the user reaches it through `onChange` with the look changed in that one part
// only, so a value the user didn't touch keeps its exact value. Main thread.
class PresentationControls : public QObject {
    Q_OBJECT
public:
    // What differs between the two owners.
    struct Options {
        double maxPadding = 200;
        bool allowsTransparent = true;
        bool showsMotion = false;
        // The backdrop picker's way to the gradient editor.
        BackdropPicker::GradientEditor editGradient;
    };
    enum class Part { backdrop, frame, adjustment };

    PresentationControls(const Presentation& look, Options options, QObject* parent = nullptr);

    BackdropPicker* backdropPicker() const { return backdropPicker_; }
    // The four frame tiles in a row as wide as the column.
    QWidget* frameTiles() const { return frameTiles_; }
    const SidebarRows::SliderRow& padding() const { return padding_; }
    const SidebarRows::SliderRow& corners() const { return corners_; }
    const SidebarRows::SliderRow& shadow() const { return shadow_; }

    // Every control from the look; calls nothing back.
    void show(const Presentation& look);

    std::function<void(const Presentation& look, Part part)> onChange;

    // Value texts, a dash for damaged looks (not finite, beyond any whole number).
    static QString wholeText(double value);
    static QString percentText(double value);
    // "Padding · Corners · Shadow", as the sections' summaries show them.
    static QString adjustmentSummary(const Presentation& look);

private:
    void change(Part part);

    Presentation look_;
    bool showing_ = false;
    BackdropPicker* backdropPicker_ = nullptr;
    QWidget* frameTiles_ = nullptr;
    std::vector<PreviewTile*> tiles_;
    SidebarRows::SliderRow padding_;
    SidebarRows::SliderRow corners_;
    SidebarRows::SliderRow shadow_;
};

} // namespace zorv
