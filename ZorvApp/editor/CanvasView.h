#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/editor/AnnotationRenderer.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/editor/RedactionPatches.h"
#include "core/annotation/AnnotationDocument.h"
#include "core/editor/EditorState.h"
#include "core/editor/Tool.h"
#include "core/image/CropGeometry.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zorv {

class SerialQueue;

// The surface on which one capture is shown and marked up. It drives an `AnnotationDocument`
// that its editor owns and stores nothing itself: every edit goes to the document as one undo
// step and is reported through `onChange`, and the editor decides what to keep. Geometry is in
// image pixels; on-screen handles, tolerances and guides are in view points. Main thread only.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // In points, multiplied by the capture's scale into image pixels.
    static constexpr double kGrowthMarginPoints = kCanvasGrowthPoints;
    static constexpr double kViewportGutterPoints = 80;
    static constexpr double kStartStrokePoints = 3;
    // In view points, the same at every zoom and scale.
    static constexpr double kTolerancePoints = 6;
    static constexpr double kHandleGrabPoints = 8;
    // UTF-16 units a text, callout or note may hold; a larger paste is cut, as fields do.
    static constexpr int kMaxTextLength = 5000;
    // How long the zoom must stay put before the image is reduced to it for drawing.
    static constexpr int kRescaleDelayMs = 120;
    // Images of at most this many pixels are reduced in place; larger ones on a worker thread of
    // the canvas's own, a rough reduction shown meanwhile.
    static constexpr qint64 kInPlaceRescalePixels = 4'194'304;
    // Reduces an image to a size for drawing, smoothly; nothing once `stopped` says so.
    using Reduce
        = std::function<std::optional<QImage>(const QImage& image, QSize size, const std::function<bool()>& stopped)>;
    // `image` reduced to `size` (no larger than it) in premultiplied ARGB: averaged over blocks
    // by a whole factor, band by band (asking `stopped` between bands), then smoothly scaled the
    // rest of the way. Any thread.
    static std::optional<QImage> reduceForDrawing(
        const QImage& image, QSize size, const std::function<bool()>& stopped = {});

    // Reads the state's background and presentation; the document carries its marks and canvas.
    // `present` draws the presentation's look on exports; without it they are clean.
    CanvasView(const Capture& capture, AnnotationDocument& document, const EditorState& state,
        PresentationRender present = {}, QWidget* parent = nullptr);
    ~CanvasView() override;

    const Capture& base() const { return base_; }
    AnnotationDocument& document() { return *document_; }
    const AnnotationDocument& document() const { return *document_; }
    // The document's marks and canvas with this canvas's background and look.
    EditorState state() const;

    CanvasBackground background() const { return background_; }
    // The editor calls `changed()` itself after setting it.
    void setBackground(CanvasBackground background);
    const std::optional<Presentation>& presentation() const { return presentation_; }
    // A different value (none and a look differ) counts as an edit.
    void setPresentation(const std::optional<Presentation>& presentation);
    RGBA autoBackground() const { return autoBackground_; }

    Tool tool() const { return tool_; }
    // Any tool but select clears the selection; reports the tool and the options.
    void setTool(Tool tool);
    // Colour and width given to new marks.
    RGBA color() const { return color_; }
    void setColor(const RGBA& color) { color_ = color; }
    double strokePoints() const { return strokePoints_; }
    void setStrokePoints(double points) { strokePoints_ = points; }

    const std::unordered_set<Uuid>& selectedIDs() const { return selected_; }
    void setSelectedIDs(const std::unordered_set<Uuid>& ids);

    // --- coordinates ------------------------------------------------------------------------
    // The canvas grown to take in marks that cross it, in image pixels.
    Rect effectiveCanvas() const;
    // The effective canvas with the gutter on every side, in image pixels.
    Rect viewport() const;
    // The size this view needs at 100 %: the viewport in points.
    QSizeF viewportPoints() const;
    // View points per image pixel.
    double factor() const;
    Point imagePoint(QPointF view) const;
    QPointF viewPoint(Point image) const;
    QRectF viewRect(const Rect& image) const;
    // "2880×1800px": the effective canvas in image pixels.
    QString sizeDescription() const;
    int zoomPercent() const;

    // --- output -----------------------------------------------------------------------------
    // The marked-up capture as it would be copied or saved (Present mode: with the look).
    std::optional<Capture> exportCapture();
    // Redactions only, without the look: the image Present mode beautifies.
    std::optional<Capture> cleanCapture();

    // The marks as shown: the document with the mark being drawn, resized or moved.
    std::vector<Annotation> displayedMarks() const;
    // The pixelate and blur patches at the scale shown.
    const RedactionPatches& redactionPatches() const { return redactions_; }

    // --- commands ---------------------------------------------------------------------------
    void undo();
    void redo();
    void deleteSelection();
    void selectAll();
    // Puts the marked-up capture on the clipboard through `copyImage`; nothing when the export
    // fails or no one is listening.
    void copy();

    // --- styles -----------------------------------------------------------------------------
    // Which inspector sections apply to the selection, or to the tool without one.
    struct OptionsContext {
        bool color = false;
        bool width = false;
        bool operator==(const OptionsContext&) const = default;
    };
    std::optional<OptionsContext> optionsContext() const;
    std::optional<AnnotationKind> selectedKind() const;
    RGBA activeColor() const;
    double activeStrokePoints() const;
    // Each restyles the selection in one undo step, and only when a mark changes.
    void applyColor(const RGBA& color);
    void applyStrokePoints(double points);
    void applyStyle(const RGBA& color, double strokePoints);

    // --- crop, padding ----------------------------------------------------------------------
    // While crop mode is on: the rectangle being chosen, in image pixels.
    const std::optional<Rect>& cropRect() const { return cropRect_; }
    void setCropRect(const std::optional<Rect>& rect);
    // Width ÷ height a crop is held to; none is free.
    const std::optional<double>& cropAspect() const { return cropAspect_; }
    void setCropAspect(const std::optional<double>& aspect) { cropAspect_ = aspect; }
    void applyCrop();
    void cancelCrop();
    std::optional<CropHandle> cropHandle(QPointF view) const;
    Point clampedToViewport(Point p) const;
    // Grows what is output by this many points on every side, in one undo step.
    void addPadding(double points);

    // --- measuring and hover colour ---------------------------------------------------------
    enum class Axis { horizontal, vertical };
    struct Measurement {
        Point from;
        Point to;
        int points = 0;
    };
    const std::set<Axis>& measureAxes() const { return measureAxes_; }
    const std::optional<Point>& hoverPoint() const { return hoverPoint_; }
    const std::optional<RGBA>& hoverColor() const { return hoverColor_; }
    std::optional<RGBA> pixelColor(Point image) const;
    std::optional<Measurement> measurement(Axis axis);
    // Tab: the hovered colour as text in the chosen format, on the clipboard.
    void copyHoverColor();
    void stampMeasurements();
    // Fires onChange, onCanvasChange, onMetricsChange and onOptionsChange, in that order.
    void changed();

    // --- text, callout and note entry -------------------------------------------------------
    void beginTextEntry(Point at, std::optional<MarkerType> marker, std::optional<Point> tip);
    void commitText();
    void cancelText();
    QLineEdit* textField() const { return textField_; }

    // The editor window's eight callbacks.
    std::function<void()> onChange;
    std::function<void(Tool)> onToolChange;
    std::function<void(std::optional<RGBA>)> onHoverColor;
    std::function<void()> onMetricsChange;
    std::function<void()> onEscape;
    std::function<void()> onOptionsChange;
    std::function<void()> onCanvasChange;
    std::function<void(bool)> onCropStateChange;
    // How an exported capture reaches the clipboard; the window hands in the output service's.
    std::function<void(const Capture&)> copyImage;
    // How a large image is reduced on the canvas's worker; reduceForDrawing unless a test holds it.
    Reduce reduceImage = &CanvasView::reduceForDrawing;
    // Whether a reduction of the image is being made on the worker.
    bool isRescaling() const { return rescaling_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A dark size label just above `r` (view points), or inside its top edge near the view's top.
    static void drawLabelAbove(QPainter& painter, const QRectF& r, const QString& label, double inset);
    struct GroupMove {
        std::vector<Annotation> originals;
        double dx = 0;
        double dy = 0;
    };
    struct Marquee {
        Point start;
        Point end;
        std::unordered_set<Uuid> base;
    };

    struct NewBox {
        Point start;
    };
    struct MoveBox {
        Rect original;
        Point grab;
    };
    struct ResizeBox {
        Rect original;
        CropHandle handle;
    };
    using CropDrag = std::variant<NewBox, MoveBox, ResizeBox>;

    Annotation makeAnnotation(AnnotationKind kind, Point at) const;
    void beginCrop();
    // Drops the rectangle without applying, reporting the end of crop mode.
    void endCrop();
    void pressInCrop(QPointF view, Point at, bool doubleClick);
    void dragCrop(Point to);
    void updateCropCursor(QPointF view);
    void drawCropOverlay(QPainter& painter, const Rect& rect);
    void hover(QPointF view);
    void drawMeasurements(QPainter& painter);
    // The selected marks in document order.
    std::vector<Annotation> selectedMarks() const;
    void replaceChanged(const std::vector<Annotation>& before, const std::vector<Annotation>& after);
    bool textFieldKey(QKeyEvent* event);
    double tolerance() const;
    double pointsToPixels(double points) const { return points * base_.scale; }
    void pressWithSelectTool(QPointF view, Point at, bool shift);
    std::optional<int> handleIndex(const Annotation& mark, QPointF view) const;
    void releaseDraft(Point at, bool option);
    // The view area a mark being drawn or moved shows on, with its outline and label.
    QRectF motionRect(const Annotation& mark) const;
    // What the gesture in progress shows on; nothing when it changes the whole view.
    std::optional<QRegion> motionRegion() const;
    void drawSelection(QPainter& painter, const std::vector<Annotation>& shown);
    void drawRegionAffordance(QPainter& painter, const Rect& region, const QString& title);
    void emitOptions();
    void placeTextField();
    // The colour of the words being typed.
    RGBA typedInk() const;
    // The mark ending the entry now would make.
    std::optional<Annotation> typedMarkToKeep() const;
    // After the typed mark changed: the canvas and its owner learn of any growth, the field
    // follows the mark, and the view is drawn again.
    void typingChanged(const Rect& canvasBefore);
    // The caret and selection of the words being typed, in view points.
    void drawTyping(QPainter& painter);
    // Ends the entry: clears its fields, removes the field and gives the focus back.
    void closeTextField();
    // The base image for drawing at this many device pixels per image pixel: a reduction made
    // for the current zoom when one is ready, else the image itself.
    const QImage& pictureAt(double devicePixelsPerPixel);
    void rescaleBase();
    // A reduction from the worker: kept when it is still the one wanted.
    void rescaled(std::uint64_t generation, std::optional<QImage> reduced);

    PresentationRender present_;
    Capture base_;
    AnnotationDocument* document_;
    CanvasBackground background_ = CanvasBackground::autoEdge;
    RGBA autoBackground_ { 1, 1, 1, 1 };
    std::optional<Presentation> presentation_;
    Tool tool_ = Tool::arrow;
    RGBA color_;
    double strokePoints_ = kStartStrokePoints;
    AnnotationRenderer renderer_;
    RedactionPatches redactions_;
    QImage scaledBase_;
    QTimer rescale_;

    std::optional<Annotation> draft_;
    bool draftIsMove_ = false;
    std::unordered_set<Uuid> selected_;
    std::optional<GroupMove> groupMove_;
    std::optional<Marquee> marquee_;
    std::optional<Point> dragStart_;
    std::optional<int> resizeHandle_;

    QPointer<QLineEdit> textField_;
    // The text, callout or marker being typed, with what the field holds.
    std::optional<Annotation> typed_;

    std::optional<Rect> cropRect_;
    std::optional<double> cropAspect_;
    std::optional<CropDrag> cropDrag_;

    std::set<Axis> measureAxes_;
    std::optional<Point> hoverPoint_;
    std::optional<RGBA> hoverColor_;
    // The image as straight RGBA bytes, made on first measuring.
    QImage pixels_;

    // The size being reduced to on the worker; invalid when none is.
    QSize rescaling_;
    // Counts the reductions asked for: the worker stops one that is no longer the latest.
    std::shared_ptr<std::atomic<std::uint64_t>> rescaleGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Reductions come back through it; declared before the worker, so it outlives the join.
    QObject rescaleContext_;
    std::unique_ptr<SerialQueue> rescaler_;
};

} // namespace zorv
