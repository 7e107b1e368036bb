#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;

namespace zorv {

// The picture of the quick-access panel: shows an image scaled to fit with rounded corners,
// reports plain clicks, and drags a file out. The file is made on the first drag only and
// reused by later ones. Main thread only.
class QuickAccessThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessThumbnail(QImage image, QWidget* parent = nullptr);

    // The file a drag carries; made by `makeFile` on the first drag when empty.
    QString fileURL;
    std::function<std::optional<QString>()> makeFile;
    // A press and release without a drag in between.
    std::function<void()> onClick;
    // Told when a drag starts and once it has ended (dropped or abandoned).
    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;
    // Runs the drag and returns when it is over; tests replace it.
    std::function<Qt::DropAction(QDrag*)> runDrag;

    bool didDrag() const { return didDrag_; }
    bool isDragging() const { return dragging_; }
    const QImage& image() const { return image_; }

    // Starts the drag as a pointer drag would; false when there is no file to carry.
    bool beginDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QPointF pressAt_;
    bool pressed_ = false;
    bool didDrag_ = false;
    bool dragging_ = false;
};

} // namespace zorv
