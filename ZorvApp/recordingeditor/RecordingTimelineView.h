#pragma once

#include "core/recording/TimelineEditing.h"
#include "core/recording/TimelineLayout.h"
#include "core/recording/ZoomSegment.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zorv {

// The strip under the video in the recording editor: a time ruler, the frame thumbnails with the
// yellow trim frame and its two handles, the zoom track, and a playhead across all three. The
// user scrubs, drags the trim handles, clicks the track to add a zoom, moves zooms, drags their
// edges, selects one and removes it with Delete or Backspace.
//
// It keeps display copies of what the owner gives it and changes them itself while the user
// drags, reporting each change through the callbacks; the owner applies them to the edits and
// the player. Setting a field from outside redraws and never calls back. Times are seconds of
// the recording. Main thread only.
class RecordingTimelineView : public QWidget {
public:
    explicit RecordingTimelineView(QWidget* parent = nullptr);

    // Move the player to a time, always within 0 … duration.
    std::function<void(double time)> onSeek;
    // The trim range after a handle moved.
    std::function<void(double trimStart, double trimEnd)> onTrimChange;
    // The whole zoom list after a change, in order of start.
    std::function<void(const std::vector<ZoomSegment>& zooms)> onZoomsChange;
    // The newly selected zoom with its current values, or nothing.
    std::function<void(const std::optional<ZoomSegment>& zoom)> onSelectZoom;

    double duration() const { return duration_; }
    void setDuration(double duration);
    double currentTime() const { return currentTime_; }
    // Redraws only when the time differs, as the player reports it many times a second.
    void setCurrentTime(double time);
    // The owner keeps 0 ≤ trimStart ≤ trimEnd ≤ duration.
    double trimStart() const { return trimStart_; }
    void setTrimStart(double time);
    double trimEnd() const { return trimEnd_; }
    void setTrimEnd(double time);
    const std::vector<ZoomSegment>& zooms() const { return zooms_; }
    void setZooms(std::vector<ZoomSegment> zooms);
    const std::optional<Uuid>& selectedZoomID() const { return selectedZoomID_; }
    void setSelectedZoomID(std::optional<Uuid> id);
    // Frames taken at equal intervals over the recording, in time order.
    const std::vector<QImage>& thumbnails() const { return thumbnails_; }
    void setThumbnails(std::vector<QImage> thumbnails);
    // The scale of a zoom added by clicking the track; the owner keeps it at the style's depth.
    double newZoomScale() const { return newZoomScale_; }
    void setNewZoomScale(double scale) { newZoomScale_ = scale; }

    // The geometry of the current width and duration.
    TimelineLayout layout() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The gesture in progress. For zoom gestures `zoom` names the zoom; `grabOffset` is the time
    // from a moved zoom's start to where it was grabbed.
    struct Drag {
        enum class Kind { zoom, scrub, trimStart, trimEnd };
        Kind kind = Kind::scrub;
        TimelineEditing::ZoomPart part = TimelineEditing::ZoomPart::body;
        Uuid zoom {};
        double grabOffset = 0;
    };

    void drawRuler(QPainter& painter, const TimelineLayout& layout) const;
    void drawStrip(QPainter& painter, const TimelineLayout& layout) const;
    void drawZooms(QPainter& painter, const TimelineLayout& layout) const;
    void drawPlayhead(QPainter& painter, const TimelineLayout& layout) const;

    void beginZoomDrag(QPointF p);
    void updateZoom(const Drag& drag, double t);
    void select(const std::optional<ZoomSegment>& zoom);
    void reportZooms();
    void seek(double t);
    // The resize pointer over handles and zoom edges, for the last known pointer position.
    void updateCursor();

    double duration_ = 1;
    double currentTime_ = 0;
    double trimStart_ = 0;
    double trimEnd_ = 1;
    std::vector<ZoomSegment> zooms_;
    std::optional<Uuid> selectedZoomID_;
    std::vector<QImage> thumbnails_;
    double newZoomScale_ = 1.8;
    std::optional<Drag> drag_;
    std::optional<QPointF> pointer_;
};

} // namespace zorv
