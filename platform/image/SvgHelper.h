#pragma once

#include "core/util/Expected.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zorv {

// Untrusted SVG is drawn in a short-lived process of our own, zorvik-svg beside the executable:
// what a document of a few hundred bytes costs to draw can't be told beforehand, and Qt's
// renderer can't be stopped once it draws. The helper runs with a processor-time and memory
// limit, is killed at a wall-clock deadline, and dies at once on cancel; its pixels come back
// over a pipe. Thread-safe: each call runs its own helper and waits for it on the calling thread.
struct SvgHelper {
    enum class Error {
        tooLarge, // a canvas beyond the limits or the budget, or a drawing priced far beyond the bound
        unreadable, // not a drawable SVG, or the helper failed
        tooSlow, // the helper ran out of time or memory
        cancelled,
        unavailable, // zorvik-svg is missing beside the program
    };

    struct Request {
        // The most memory the drawn picture may take.
        qint64 budgetBytes = 0;
        // Raised from another thread to kill the helper at once.
        const std::atomic<bool>* cancel = nullptr;
        // Called with the memory of the picture before it is made here; false when cancelled.
        std::function<bool(qint64 bytes)> reserve;
        // Processor time and wall-clock time the drawing may take.
        int cpuSeconds = 8;
        int wallSeconds = 60;
        // The helper to run: zorvik-svg beside the program when empty (tests run a probe).
        std::string executable;
    };

    // `text` is plain SVG that SvgDocument::prepare accepted.
    static Expected<QImage, Error> draw(const QByteArray& text, const Request& request);

    // Shared with the helper.
    static constexpr const char* kExecutable = "zorvik-svg";
    // Beyond the picture: the helper's own libraries, fonts and the renderer's buffers.
    static constexpr qint64 kMemoryHeadroom = 768LL * 1024 * 1024;
    // What the helper answers before its pixels: kMagic, width, height, then width × height
    // ARGB32 premultiplied pixels, row by row.
    static constexpr std::uint32_t kMagic = 0x5a535647;
    struct Header {
        std::uint32_t magic = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t reserved = 0;
    };
    // The helper's exit statuses.
    static constexpr int kExitDrawn = 0;
    static constexpr int kExitTooLarge = 3;
    static constexpr int kExitUnreadable = 4;
};

} // namespace zorv
