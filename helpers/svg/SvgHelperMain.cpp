// zorvik-svg BUDGET_BYTES CPU_SECONDS: draws the SVG text on standard input and writes what
// SvgHelper::Header says to standard output. Run by the program (platform/image/SvgHelper.cpp),
// never by hand; it needs no display.
#include "core/annotation/CanvasLimits.h"
#include "helpers/svg/SvgDrawing.h"
#include "platform/image/SvgDocument.h"
#include "platform/image/SvgHelper.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using zorv::SvgHelper;

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value { soft, hard };
    (void)::setrlimit(resource, &value);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Standard input, up to `limit` bytes; nothing beyond it.
std::optional<QByteArray> readInput(qint64 limit)
{
    QByteArray text;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        if (text.size() + n > limit)
            return std::nullopt;
        text.append(chunk, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Nobody would read what a helper of a program that's gone draws.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3)
        return SvgHelper::kExitUnreadable;
    const qint64 budget = std::strtoll(argv[1], nullptr, 10);
    const long cpu = std::strtol(argv[2], nullptr, 10);
    if (budget <= 0 || cpu <= 0)
        return SvgHelper::kExitUnreadable;
    // Out of time, the kernel ends it (SIGXCPU, then SIGKILL a second later); a killed drawing
    // leaves no core behind.
    limit(RLIMIT_CPU, static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1));
    limit(RLIMIT_CORE, 0, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory reserves terabytes of address space up front.
    const auto memory = static_cast<rlim_t>(budget + SvgHelper::kMemoryHeadroom);
    limit(RLIMIT_AS, memory, memory);
#endif

    // The pixels go out on a descriptor of their own: whatever a library prints goes to the log.
    const int pixels = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (pixels < 0 || ::dup2(2, 1) < 0)
        return SvgHelper::kExitUnreadable;
    const std::optional<QByteArray> text = readInput(zorv::SvgDocument::kMaxBytes);
    if (!text)
        return SvgHelper::kExitUnreadable;

    // Text needs the font database, which needs an application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    QSvgRenderer svg(*text);
    const QSize size = svg.defaultSize();
    if (size.isValid() && !zorv::CanvasLimits::allows(size.width(), size.height()))
        return SvgHelper::kExitTooLarge;
    if (!svg.isValid() || size.isEmpty())
        return SvgHelper::kExitUnreadable;
    if (static_cast<qint64>(size.width()) * size.height() * 4 > budget)
        return SvgHelper::kExitTooLarge;
    // Plainly beyond any sane drawing: refused at once rather than after the time limit.
    if (zorv::SvgDrawing::cost(svg, size) > zorv::SvgDrawing::kMaxCost)
        return SvgHelper::kExitTooLarge;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return SvgHelper::kExitTooLarge;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        svg.render(&painter);
    }

    const SvgHelper::Header header { SvgHelper::kMagic, static_cast<std::uint32_t>(image.width()),
        static_cast<std::uint32_t>(image.height()), 0 };
    if (!writeAll(pixels, reinterpret_cast<const char*>(&header), sizeof header))
        return SvgHelper::kExitUnreadable;
    const qint64 row = static_cast<qint64>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        if (!writeAll(pixels, reinterpret_cast<const char*>(image.constScanLine(y)), row))
            return SvgHelper::kExitUnreadable;
    }
    return SvgHelper::kExitDrawn;
}
