#pragma once

#include "ZorvApp/gradients/InlineColorPicker.h"
#include "core/background/CustomBackground.h"
#include "core/background/GradientFill.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zorv {

class GradientPreview;
class InlineColorPicker;
class StopsBar;

// The gradient editor's form: kind, live preview, stops bar, colour of the selected stop or mesh
// point, angle, grid size and name, finished by Cancel or Add/Save. It edits its own copy of the
// fill and reports once through `onDone`. Main thread only.
class GradientBuilderView : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<CustomBackground>)>;
    // `pickScreenColor` serves the colour picker's eyedropper.
    GradientBuilderView(std::string id, bool isNew, const QString& name, GradientFill fill, Done onDone,
        InlineColorPicker::PickScreenColor pickScreenColor = {}, QWidget* parent = nullptr);

    const GradientFill& fill() const { return fill_; }
    int selectedStop() const { return selectedStop_; }
    int selectedPoint() const { return selectedPoint_; }
    const std::vector<RGBA>& swatches() const { return swatches_; }

    // The form's bindings, as the controls use them.
    void setKind(GradientFill::Kind kind);
    RGBA stopColor() const;
    void setStopColor(const RGBA& color);
    RGBA pointColor() const;
    void setPointColor(const RGBA& color);
    void setMeshCells(int cells);
    void setAngle(double degrees);
    void removeStop();

    void save();
    void cancel();
    bool isFinished() const { return finished_; }

    static const std::vector<RGBA>& defaultSwatches();
    // "%lld°" of the rounded angle; an angle no whole degree can show reads "–".
    static QString angleText(double angle);

    GradientPreview* preview() const { return preview_; }
    StopsBar* stopsBar() const { return stopsBar_; }
    InlineColorPicker* picker() const { return picker_; }
    QAbstractButton* kindButton(GradientFill::Kind kind) const;
    QAbstractButton* gridButton(int cells) const;
    QSlider* angleSlider() const { return angleSlider_; }
    QLabel* angleLabel() const { return angleLabel_; }
    QWidget* angleRow() const { return angleRow_; }
    QPushButton* removeStopButton() const { return removeStop_; }
    QWidget* meshSettings() const { return meshSettings_; }
    QWidget* stopSettings() const { return stopSettings_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* hint() const { return hint_; }

private:
    void refresh();
    void finish(std::optional<CustomBackground> result);

    std::string id_;
    bool isNew_;
    GradientFill fill_;
    Done onDone_;
    int selectedStop_ = 0;
    int selectedPoint_ = 4;
    std::vector<RGBA> swatches_;
    bool finished_ = false;

    QButtonGroup* kinds_;
    QButtonGroup* grids_;
    GradientPreview* preview_;
    StopsBar* stopsBar_;
    QLabel* hint_;
    QLabel* colorTitle_;
    InlineColorPicker* picker_;
    QWidget* stopSettings_;
    QWidget* angleRow_;
    QSlider* angleSlider_;
    QLabel* angleLabel_;
    QPushButton* removeStop_;
    QWidget* meshSettings_;
    QLineEdit* name_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace zorv
