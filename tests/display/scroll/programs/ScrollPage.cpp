// A window with a long page of numbered, coloured rows under a fixed header and above a fixed
// footer, for the scrolling-capture display tests. Every pixel row of the page carries its own
// row number in a binary code column at the right, so a stitched capture can be checked row by
// row. Once shown it prints "region X Y WIDTH HEIGHT": the header, page and footer on screen.
//   zorv-scroll-page [--rows N] [--row-height PX] [--wheel-step PX]
// With --text-lines N it shows a terminal's listing instead: N numbered lines of the same words,
// dark on white, each --row-height pixels tall, then --tail blank pixel rows, with no header or
// footer; --save-page PATH writes the whole page as it is drawn, to compare a capture with.
//   zorv-scroll-page --text-lines N [--row-height PX] [--tail PX] [--wheel-step PX] [--save-page PATH]
// With --repaint-late MS either page moves and repaints only MS milliseconds after each wheel
// notch, as a page on a busy machine or with a slow renderer does.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int kCodeBits = 20;
constexpr int kCodeCell = 4;
constexpr int kCodeRight = 8; // gap between the code column and the page's right edge

class Page : public QWidget {
public:
    Page(int rows, int rowHeight)
        : rows_(rows)
        , rowHeight_(rowHeight)
    {
        setFixedHeight(rows * rowHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect area = event->rect();
        const int first = std::max(0, area.top() / rowHeight_);
        const int last = std::min(rows_ - 1, area.bottom() / rowHeight_);
        QFont font = painter.font();
        font.setPixelSize(std::max(10, rowHeight_ / 2));
        font.setBold(true);
        painter.setFont(font);
        for (int row = first; row <= last; ++row) {
            const QRect band(0, row * rowHeight_, width(), rowHeight_);
            // Hues spread by the golden angle, lightness alternating: neighbours never look alike.
            const QColor colour = QColor::fromHsv((row * 137) % 360, 150, row % 2 ? 235 : 185);
            painter.fillRect(band, colour);
            painter.setPen(Qt::black);
            painter.drawText(
                band.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Row %1").arg(row + 1));
        }
        // The code column: bit b of the pixel row's number, most significant first, white for 1.
        const int left = width() - kCodeRight - kCodeBits * kCodeCell;
        for (int y = std::max(0, area.top()); y <= std::min(height() - 1, area.bottom()); ++y)
            for (int b = 0; b < kCodeBits; ++b) {
                const bool one = (y >> (kCodeBits - 1 - b)) & 1;
                painter.fillRect(left + b * kCodeCell, y, kCodeCell, 1, one ? Qt::white : Qt::black);
            }
    }

private:
    int rows_;
    int rowHeight_;
};

// The listing, drawn once into a picture that the page only copies, so what is on screen is
// exactly the saved page.
QImage textListing(int width, int lines, int lineHeight, int tail)
{
    QImage page(width, lines * lineHeight + tail, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(std::max(8, lineHeight * 7 / 10));
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (int line = 0; line < lines; ++line)
        painter.drawText(QRect(8, line * lineHeight, width - 16, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("%1  a numbered line of the listing").arg(line + 1, 3));
    return page;
}

class TextPage : public QWidget {
public:
    explicit TextPage(QImage page)
        : page_(std::move(page))
    {
        setFixedSize(page_.size());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), page_, event->rect());
    }

private:
    QImage page_;
};

// A scroll area that takes each wheel notch only a while after it came.
class LateScrollArea : public QScrollArea {
public:
    explicit LateScrollArea(int lateMs)
        : lateMs_(lateMs)
    {
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (lateMs_ <= 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        event->accept();
        std::shared_ptr<QWheelEvent> later(event->clone());
        QTimer::singleShot(lateMs_, this, [this, later] { QScrollArea::wheelEvent(later.get()); });
    }

private:
    int lateMs_;
};

int option(const QStringList& arguments, const QString& name, int fallback)
{
    const int at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    bool ok = false;
    const int value = arguments.at(at + 1).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

QLabel* bar(const QString& text, const QColor& background, int height)
{
    auto* label = new QLabel(text);
    label->setFixedHeight(height);
    label->setContentsMargins(16, 0, 16, 0);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int rows = option(arguments, "--rows", 150);
    const int rowHeight = option(arguments, "--row-height", 40);
    const int wheelStep = option(arguments, "--wheel-step", 17);
    const int textLines = option(arguments, "--text-lines", 0);
    constexpr int kWidth = 640;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zorvik scroll page"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (textLines == 0)
        layout->addWidget(bar(QStringLiteral("Scroll page \u2014 %1 numbered rows").arg(rows), QColor(40, 44, 52), 48));
    auto* scroll = new LateScrollArea(option(arguments, "--repaint-late", 0));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar: its moving thumb is not part of the page.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (textLines > 0) {
        const QImage listing = textListing(kWidth, textLines, rowHeight, option(arguments, "--tail", 0));
        const int at = arguments.indexOf(QStringLiteral("--save-page"));
        if (at >= 0 && (at + 1 >= arguments.size() || !listing.save(arguments.at(at + 1), "PNG"))) {
            std::fprintf(stderr, "zorv-scroll-page: couldn't save the page\n");
            return 1;
        }
        scroll->setWidget(new TextPage(listing));
    } else {
        scroll->setWidgetResizable(true);
        scroll->setWidget(new Page(rows, rowHeight));
    }
    // One wheel notch moves wheelScrollLines steps.
    scroll->verticalScrollBar()->setSingleStep(wheelStep);
    layout->addWidget(scroll, 1);
    if (textLines == 0)
        layout->addWidget(bar(QStringLiteral("Footer stays put"), QColor(70, 40, 90), 32));
    window.resize(kWidth, 600);
    window.show();

    QTimer::singleShot(300, &window, [&] {
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        std::printf("region %d %d %d %d\n", origin.x(), origin.y(), window.width(), window.height());
        std::fflush(stdout);
    });
    return app.exec();
}
