// A window that accepts drops and reports each one on standard output, for the display tests
// to drag things into from the real executable:
//   "ready <x> <y> <width> <height>" once it is on screen (global coordinates),
//   "uris <text/uri-list as received, line breaks as spaces>" per drop,
//   "file <size in bytes> <png|other> <path>" per local file dropped.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DropTarget : public QWidget {
public:
    DropTarget()
    {
        setWindowTitle(QStringLiteral("Zorvik drop target"));
        setAcceptDrops(true);
        setGeometry(150, 150, 360, 300);
        setStyleSheet(QStringLiteral("background: #2e7d32;"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        QByteArray uris = data->data(QStringLiteral("text/uri-list"));
        uris.replace("\r\n", " ").replace('\n', ' ');
        std::printf("uris %s\n", uris.trimmed().constData());
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            QFile file(url.toLocalFile());
            QByteArray head;
            if (file.open(QIODevice::ReadOnly))
                head = file.read(8);
            const bool png = head == QByteArray("\x89PNG\r\n\x1a\n", 8);
            std::printf("file %lld %s %s\n", static_cast<long long>(file.size()), png ? "png" : "other",
                qUtf8Printable(url.toLocalFile()));
        }
        std::fflush(stdout);
        event->acceptProposedAction();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    DropTarget target;
    target.show();
    QTimer::singleShot(300, &target, [&target] {
        const QRect frame = QRect(target.mapToGlobal(QPoint(0, 0)), target.size());
        std::printf("ready %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
        std::fflush(stdout);
    });
    return QApplication::exec();
}
