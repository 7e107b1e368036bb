#pragma once

#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/ExportProgress.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingFormat.h"
#include "core/util/Expected.h"
#include "platform/audio/SoundPlayback.h"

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
#include <thread>
#include <vector>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorv {

class IconButton;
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

// Decodes "raw.mp4" and draws each picture through the preview's renderer on a thread of its own;
// pictures arrive on the main thread through onFrame. The sound plays beside it through a
// playback of its own, started and stopped with the pictures. Main thread, except the drawing
// thread it owns.
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    explicit RecordingPlayer(QString video, QObject* parent = nullptr);
    ~RecordingPlayer() override;

    std::function<void(const QImage&)> onFrame;
    std::function<void(double)> onTime; // every 1/30 s while playing
    std::function<void(bool)> onPlayingChanged;

    void setRenderer(std::shared_ptr<const RecordingRenderer> renderer);
    bool hasRenderer() const;
    void setEnd(double end) { end_ = end; }
    double currentTime() const { return time_; }
    bool isPlaying() const { return playing_; }
    void play();
    void pause();
    // Shows the picture at `t` (paused) and makes it the current time.
    void seek(double t);

private:
    void drawLoop(std::stop_token stop, double from);
    void tick();
    void stopThread();
    void post(QImage image, std::uint64_t generation);

    QString video_;
    SoundPlayback sound_;
    mutable std::mutex mutex_;
    std::shared_ptr<const RecordingRenderer> renderer_;
    std::atomic<std::uint64_t> generation_ { 0 };
    std::jthread thread_;
    QTimer clock_;
    QElapsedTimer elapsed_;
    double startedAt_ = 0;
    double time_ = 0;
    double end_ = 0;
    bool playing_ = false;
};

// One editor window per recording project folder: the player with its transport bar, the
// timeline under it and the inspector at the right; every committed change goes to "edits.json".
class RecordingEditorWindowController : public QObject {
    Q_OBJECT
public:
    // Opens or brings forward the editor of `project`; `file` is the output the caller knows of.
    static void show(const RecordingProject& project, const std::optional<QString>& file);
    // Whether an editor of `folder` exists (paths compared in their normalised form).
    static bool isOpen(const QString& folder);
    static const std::vector<RecordingEditorWindowController*>& open();
    // Set by the composition root: the "saved" sound.
    static std::function<void()>& playSound();

    static constexpr int kPreviewMaxWidth = 1600;
    static constexpr int kPreviewMaxHeight = 1200;
    static constexpr int kThumbnailCount = 16;

    RecordingEditorWindowController(const RecordingProject& project, const std::optional<QString>& file);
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

    const RecordingProject& project() const { return project_; }
    const RecordingEdits& edits() const { return edits_; }
    QMainWindow* window() const { return window_; }
    RecordingPreviewView* preview() const { return preview_; }
    QLabel* timeLabel() const { return timeLabel_; }
    bool isExporting() const { return exporting_.has_value(); }
    double duration() const { return duration_; }
    const std::vector<QImage>& thumbnails() const { return thumbnails_; }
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
    void save() const;
    void closed();
    void finishExport(RecordingFormat format, const QString& rendered, const std::optional<QString>& error,
        const QString& destination);
    RecordingEdits shownEdits() const;

    RecordingProject project_;
    RecordingProject::Hold hold_;
    QMap<QString, QString> outputs_;
    RecordingEdits edits_;
    RecordingProject::Cursor cursor_;
    double duration_ = 0;
    std::optional<RecordingStyle> previewedStyle_;
    std::optional<RecordingFormat> exporting_;
    std::shared_ptr<ExportProgress> progress_;
    std::vector<QImage> thumbnails_;
    std::optional<Uuid> selectedZoomID_;
    bool closed_ = false;
    bool keyMonitor_ = false;
    std::uint64_t refreshGeneration_ = 0;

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
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QTimer refreshTimer_;
};

} // namespace zorv
