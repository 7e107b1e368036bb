#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/history/QuickAccessThumbnail.h"
#include "ZorvApp/history/RevealFile.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "core/util/Expected.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QHBoxLayout;
class QWidget;

namespace zorv {

// The corner thumbnail after a capture: copy, save, annotate, beautify and close, a click on
// the picture to annotate, and a drag of the picture as a PNG file. After a recording: copy,
// GIF (of an MP4), show in the file manager and close, a click to edit, and a drag of the file
// itself. It closes itself after 8 seconds, on any of its actions but GIF, and when the next panel
// replaces it; a panel being dragged from stays until the drag is over, and the drag file
// stays readable until then. It stays while the pointer rests on it (a drag out of it ends
// that) and while the GIF it asked for is being made; its time starts again after either. The composition root owns the
// one the application shows. Main thread only.
class QuickAccessController : public QObject {
    Q_OBJECT
public:
    // What the panel's actions use: the composition root hands in the real services, tests fakes.
    // An action whose service is missing does nothing.
    struct Services {
        std::function<void(const Capture&)> copyToClipboard;
        // The saved file, or why not when more than "couldn't save" can be said (else empty).
        std::function<Expected<QString, QString>(const Capture&)> save;
        // The PNG a drag carries: the bytes copying puts on the clipboard. Empty on failure.
        std::function<QByteArray(const Capture&)> pngData;
        std::function<void(const Capture&, bool presenting)> openEditor;
        // A saved recording: a GIF of it made and copied (`done` runs on the main thread once that
        // is over, made or not), its project opened in the editor, the file shown in the file
        // manager.
        std::function<void(const QString& file, std::function<void()> done)> exportGIF;
        std::function<void(const RecordingProject&, const QString& file)> editRecording;
        // Answers whether a file manager could show it; revealInFileManager when unset.
        Reveal reveal;
    };

    explicit QuickAccessController(Services services = {});
    ~QuickAccessController() override;

    // How long a panel stays, in milliseconds.
    int dismissDelayMs = 8000;

    // Shows the panel for a capture that carries its history id, replacing any panel on screen.
    void showPanel(const Capture& capture);
    // Shows the panel for a saved recording file (MP4 or GIF) and its project.
    void showRecording(const QString& file, const RecordingProject& project);
    // Stops the timer and closes the panel; one being dragged from closes once the drag ends.
    void dismiss();

    void copy();
    void save();
    void annotate();
    void beautify();
    void closePanel();
    void copyRecording();
    void exportRecordingGIF();
    void revealRecording();
    void editRecording();

    // The panel on screen (null when none), its picture, and what it shows.
    QWidget* panel() const { return panel_; }
    QuickAccessThumbnail* thumbnail() const { return thumbnail_; }
    const std::optional<Capture>& capture() const { return capture_; }
    const std::optional<QString>& recording() const { return recording_; }
    const std::optional<RecordingProject>& recordingProject() const { return recordingProject_; }
    const QTimer& dismissTimer() const { return dismissTimer_; }
    // The folder holding the current capture's drag file, empty before its first drag.
    const QString& currentTempFolder() const { return tempFolder_; }

    // The view size of a capture's thumbnail in points: fits 240 × 160, never enlarged, at
    // least 80 × 50.
    static QSize thumbnailSize(QSize pixels, double scale);
    // A recording's: its picture fitted to 240 × 160 points, up or down, at least 80 × 50;
    // 80 × 50 without a picture.
    static QSize recordingThumbnailSize(QSize points);
    // A recording's picture: a GIF's first image, else the video's frame at 0.1 s, at most
    // 480 × 320; null when neither can be read.
    static QImage firstFrame(const QString& file);

    // "Zorv" in the temporary folder: thumbnails dragged out of quick access, one folder each.
    static QString tempFolder();
    // Deletes that folder; errors are ignored.
    static void removeTempFiles();

private:
    // What revealing `path` from `panel` came to.
    void revealAnswered(QWidget* panel, const QString& path, bool shown);
    std::optional<QString> writeTempFile(const Capture& capture);
    // Adds the close button to `row` and shows the thumbnail above it as the panel.
    void presentPanel(QuickAccessThumbnail* thumbnail, QHBoxLayout* row);
    void present(QWidget* content);
    void dragEnded(QWidget* panel);
    // Starts the panel's full time, unless it is hovered or waits for its GIF.
    void restartDismissTimer();
    void gifFinished(QWidget* panel);
    bool eventFilter(QObject* watched, QEvent* event) override;
    static void closeWindow(QWidget* panel);

    const Services services_;
    QPointer<QWidget> panel_;
    QPointer<QuickAccessThumbnail> thumbnail_;
    // A panel whose picture is being dragged, current or already replaced.
    QPointer<QWidget> dragPanel_;
    // The panel whose GIF is being made.
    QPointer<QWidget> gifPanel_;
    bool hovered_ = false;
    QTimer dismissTimer_;
    std::optional<Capture> capture_;
    std::optional<QString> recording_;
    std::optional<RecordingProject> recordingProject_;
    QString tempFolder_;
    // Drag folders of replaced captures, removed once the drag in progress is over.
    QStringList pendingRemovals_;
};

} // namespace zorv
