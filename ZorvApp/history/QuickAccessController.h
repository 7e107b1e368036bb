#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/history/QuickAccessThumbnail.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace zorv {

// The corner thumbnail after a capture: copy, save, annotate, beautify and close, a click on
// the picture to annotate, and a drag of the picture as a PNG file. It closes itself after
// 8 seconds, on any of its actions, and when the next capture replaces it; a panel being
// dragged from stays until the drag is over, and the drag file stays readable until then.
// Main thread only.
class QuickAccessController : public QObject {
    Q_OBJECT
public:
    static QuickAccessController& shared();
    QuickAccessController();
    ~QuickAccessController() override;

    // What the panel's actions use: the composition root hands in the real services, tests fakes.
    // An action whose service is missing does nothing.
    struct Services {
        std::function<void(const Capture&)> copyToClipboard;
        // The saved file, nothing on failure.
        std::function<std::optional<QString>(const Capture&)> save;
        // The PNG a drag carries: the bytes copying puts on the clipboard. Empty on failure.
        std::function<QByteArray(const Capture&)> pngData;
        std::function<void(const Capture&, bool presenting)> openEditor;
    };
    Services services;
    // How long a panel stays, in milliseconds.
    int dismissDelayMs = 8000;

    // Shows the panel for a capture that carries its history id, replacing any panel on screen.
    void showPanel(const Capture& capture);
    // The same on the shared controller: what the after-capture steps call.
    static void show(const Capture& capture) { shared().showPanel(capture); }
    // Stops the timer and closes the panel; one being dragged from closes once the drag ends.
    void dismiss();

    void copy();
    void save();
    void annotate();
    void beautify();
    void closePanel();

    // The panel on screen (null when none), its picture, and what it shows.
    QWidget* panel() const { return panel_; }
    QuickAccessThumbnail* thumbnail() const { return thumbnail_; }
    const std::optional<Capture>& capture() const { return capture_; }
    const QTimer& dismissTimer() const { return dismissTimer_; }
    // The folder holding the current capture's drag file, empty before its first drag.
    const QString& currentTempFolder() const { return tempFolder_; }

    // The view size of a capture's thumbnail in points: fits 240 × 160, never enlarged, at
    // least 80 × 50.
    static QSize thumbnailSize(QSize pixels, double scale);

    // "Zorv" in the temporary folder: thumbnails dragged out of quick access, one folder each.
    static QString tempFolder();
    // Deletes that folder; errors are ignored.
    static void removeTempFiles();

private:
    std::optional<QString> writeTempFile(const Capture& capture);
    void present(QWidget* content);
    void dragEnded(QWidget* panel);
    static void closeWindow(QWidget* panel);

    QPointer<QWidget> panel_;
    QPointer<QuickAccessThumbnail> thumbnail_;
    // A panel whose picture is being dragged, current or already replaced.
    QPointer<QWidget> dragPanel_;
    QTimer dismissTimer_;
    std::optional<Capture> capture_;
    QString tempFolder_;
    // Drag folders of replaced captures, removed once the drag in progress is over.
    QStringList pendingRemovals_;
};

} // namespace zorv
