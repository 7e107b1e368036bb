#pragma once

#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/ExportProgress.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingEditsHistory.h"
#include "core/recording/RecordingFormat.h"
#include "core/util/Expected.h"
#include "platform/engines/SoundPlayback.h"
#include "platform/recording/SerialQueue.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorv {

class IconButton;
class RecordingEditors;
class RecordingInspector;
class RecordingTimelineView;
class SidebarPanel;

// Shows the edited recording's current picture, fitted inside a margin; a click plays or pauses.
class RecordingPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPreviewView(QWidget* parent = nullptr);
    std::function<void()> onClick;
    void setFrame(QImage frame);
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage frame_;
};

// Decodes "raw.mp4" and draws each picture through the preview's renderer on a worker of its own;
// pictures arrive on the main thread through onFrame. The sound plays beside it through a
// playback of its own, started and stopped with the pictures. Main thread, except the drawing
// worker it owns (a QThread: drawing paints with Qt).
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    explicit RecordingPlayer(QString video, QObject* parent = nullptr);
    ~RecordingPlayer() override;

    std::function<void(const QImage&)> onFrame;
    std::function<void(double)> onTime; // every 1/30 s while playing
    std::function<void(bool)> onPlayingChanged;

    void setRenderer(std::shared_ptr<const RecordingRenderer> renderer);
    // The trim end; playing stops there, even when it moves while playing.
    void setEnd(double end) { end_.store(end); }
    double currentTime() const { return time_; }
    bool isPlaying() const { return playing_; }
    void play();
    void pause();
    // Shows the picture at `t` (paused) and makes it the current time.
    void seek(double t);

private:
    void tick();
    // Ends what the drawing worker does now: a newer seek or play, a pause, the end.
    void stopDrawing() { ++generation_; }
    // On the drawing worker: whether the work of `generation` was overtaken.
    bool overtaken(std::uint64_t generation) const { return generation != generation_.load(); }
    void post(QImage image, std::uint64_t generation);

    QString video_;
    std::unique_ptr<SoundPlayback> sound_;
    mutable std::mutex mutex_;
    std::shared_ptr<const RecordingRenderer> renderer_;
    std::atomic<std::uint64_t> generation_ { 0 };
    QTimer clock_;
    QElapsedTimer elapsed_;
    double startedAt_ = 0;
    double time_ = 0;
    std::atomic<double> end_ { 0 }; // read by the drawing worker while playing
    bool playing_ = false;
    // Last: joined before what its work reads goes.
    SerialQueue drawing_ { "zorv.player" };
};

// One editor window per recording project folder: the player with its transport bar, the
// timeline under it and the inspector at the right; every committed change goes to "edits.json".
// Made and ended by its owner, RecordingEditors. Main thread; previews and thumbnails are made on
// the owner's pools, an export on the editor's own export worker (a QThread: exports paint with
// Qt).
class RecordingEditorWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewMaxWidth = 1600;
    static constexpr int kPreviewMaxHeight = 1200;
    static constexpr int kThumbnailCount = 16;

    RecordingEditorWindowController(
        RecordingEditors& owner, const RecordingProject& project, const std::optional<QString>& file);
    // Cancels an export under way, waits for it and removes its files.
    ~RecordingEditorWindowController() override;

    // Reads the recording and shows the window; false (toast, no window) when it can't be read.
    bool load();
    void present();
    void timeChanged(double t);
    void togglePlay();
    void styleChanged(const RecordingStyle& style);
    // The inspector's depth for the selected zoom; nothing removes it.
    void selectedZoomChanged(std::optional<double> depth);
    // The zoom selected on the timeline, or nothing.
    void selectZoom(const std::optional<ZoomSegment>& zoom);
    void previewStyle(const std::optional<RecordingStyle>& style);
    void scheduleRefresh(int delayMs);
    void refreshPreview(bool immediately);
    void exportAs(RecordingFormat format);
    // Where an export of `format` goes; why not, when no file can be made.
    Expected<QString, QString> output(RecordingFormat format) const;
    void cancelExport();

    // Edits committed from the timeline.
    void trimChanged(double start, double end);
    void zoomsChanged(const std::vector<ZoomSegment>& zooms);
    // Back or forward one committed change (Ctrl+Z, Ctrl+Shift+Z); nothing when there is none.
    void undo();
    void redo();
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }

    const RecordingProject& project() const { return project_; }
    const RecordingEdits& edits() const { return edits_; }
    QMainWindow* window() const { return window_; }
    RecordingPreviewView* preview() const { return preview_; }
    QLabel* timeLabel() const { return timeLabel_; }
    bool isExporting() const { return exporting_.has_value(); }
    double duration() const { return duration_; }
    const std::vector<QImage>& thumbnails() const { return thumbnails_; }
    // The pointer track, read on a worker after the window opens; empty until it arrives.
    const RecordingProject::Cursor& cursor() const { return cursor_; }
    bool hasCursor() const { return cursorRead_; }
    // Slots for the timeline and the inspector until they are built into the window.
    QWidget* timelineSlot() const { return timelineSlot_; }
    SidebarPanel* sidebar() const { return sidebar_; }
    RecordingInspector* inspector() const { return inspector_; }
    RecordingTimelineView* timeline() const { return timeline_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void setExporting(std::optional<RecordingFormat> format);
    void loadThumbnails();
    void loadCursor();
    void cursorArrived(RecordingProject::Cursor cursor);
    void save() const;
    void closed();
    void finishExport(RecordingFormat format, const QString& rendered, const std::optional<QString>& error,
        const QString& destination);
    RecordingEdits shownEdits() const;
    // Records the change from `before` to the edits now as an undo step of `kind`.
    void recordStep(const RecordingEdits& before, RecordingEditsHistory::Kind kind);
    // Undo and Redo enabled as the history allows.
    void updateUndoActions();
    // The selected zoom again from the zooms now, or none when it is gone.
    void reselectZoom();
    // Makes `edits` the edits everywhere: timeline, inspector, player, file and preview.
    void applyEdits(const RecordingEdits& edits);

    RecordingEditors& owner_;
    RecordingProject project_;
    RecordingProject::Hold hold_;
    QMap<QString, QString> outputs_;
    RecordingEdits edits_;
    RecordingEditsHistory history_;
    QElapsedTimer historyClock_; // times the steps, so a gesture's changes make one
    RecordingProject::Cursor cursor_;
    bool cursorRead_ = false;
    // Zooms were made from the clicks before the track arrived: they are made again with it.
    bool zoomsAwaitCursor_ = false;
    double duration_ = 0;
    std::optional<RecordingStyle> previewedStyle_;
    std::optional<RecordingFormat> exporting_;
    std::shared_ptr<ExportProgress> progress_;
    QString rendered_; // the export's file in the temporary folder while it runs
    std::vector<QImage> thumbnails_;
    std::optional<Uuid> selectedZoomID_;
    bool closed_ = false;
    bool keyMonitor_ = false;
    std::uint64_t refreshGeneration_ = 0;
    // Cleared when the window closes: thumbnails still being read stop.
    std::shared_ptr<std::atomic<bool>> wanted_ = std::make_shared<std::atomic<bool>>(true);

    QMainWindow* window_ = nullptr;
    RecordingPreviewView* preview_ = nullptr;
    RecordingPlayer* player_ = nullptr;
    IconButton* playButton_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QWidget* timelineSlot_ = nullptr;
    SidebarPanel* sidebar_ = nullptr;
    RecordingInspector* inspector_ = nullptr;
    RecordingTimelineView* timeline_ = nullptr;
    QToolButton* gifItem_ = nullptr;
    QToolButton* mp4Item_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QTimer refreshTimer_;
    // Made for the first export; joined when the editor goes.
    std::unique_ptr<SerialQueue> exports_;
};

} // namespace zorv
