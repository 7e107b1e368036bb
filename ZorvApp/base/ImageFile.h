#pragma once

#include "core/util/Expected.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace zorv {

// Every image file the application reads: PNG, JPEG, TIFF, GIF, BMP, WebP, SVG through Qt's
// readers, SVG in a helper process (SvgHelper), HEIC through libheif. Sizes are checked against our own limits before
// any pixel is made; Qt's process-wide allocation limit is neither relied on nor changed. Thread-safe; meant for worker
// threads, where a large image may take seconds.
namespace ImageFile {

enum class Error {
    unreadable, // missing, not a regular file, not an image, corrupt
    tooLarge, // more bytes or pixels than may be opened, or beyond the memory budget; nothing was decoded
    external, // an SVG that refers to other files or addresses
    tooSlow, // an SVG whose drawing ran out of time or memory
    noEngine, // a HEIC file while the HEIC module can't be used
    cancelled,
};

// The largest file read at all.
constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

// Half the machine's memory, at most 2 GiB and at least what the largest capture takes.
qint64 defaultBudget();

struct Options {
    // The most memory the decoded image may take; refused before decoding beyond it.
    qint64 budgetBytes = defaultBudget();
    // Set from another thread to stop reading; the read then ends with `cancelled`.
    const std::atomic<bool>* cancel = nullptr;
    // The share of the file read so far (0 … 1), called on the reading thread.
    std::function<void(double)> progress;
    // Called on the reading thread with the memory the decoded image will take, before any
    // pixel of it is made: it may wait until that much is free. False (the read then ends with
    // `cancelled`) when the read was cancelled meanwhile.
    std::function<bool(qint64 bytes)> reserve;
};

// The first image of the file as displayed (orientation applied). Sizes beyond CanvasLimits
// or the budget are refused from the header, before any pixel is made.
Expected<QImage, Error> read(const QString& path, const Options& options = {});
// The same for bytes already in memory.
Expected<QImage, Error> decode(const QByteArray& bytes, const Options& options = {});
// The size the header declares, orientation applied; nothing when it isn't an image we read.
std::optional<QSize> size(const QByteArray& bytes);

// The user's words for why `fileName` couldn't be opened.
QString message(Error error, const QString& fileName);

} // namespace ImageFile
} // namespace zorv
