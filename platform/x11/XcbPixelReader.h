#pragma once

#include "platform/capture/DisplayCapture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace zorv {

// Reads of drawables' pixels as the server keeps them (32 bits a pixel): through a MIT-SHM
// segment where the server shares memory with us, else through the socket, as over a network.
// Its owner serialises the calls.
class XcbPixelReader {
public:
    explicit XcbPixelReader(xcb_connection_t* connection);
    ~XcbPixelReader();
    XcbPixelReader(const XcbPixelReader&) = delete;
    XcbPixelReader& operator=(const XcbPixelReader&) = delete;

    // Whether reads travel through shared memory (false once the server refused it).
    bool shared() const { return shared_; }

    // An area of a drawable, read into the segment; its bytes stay there until the next read.
    Expected<const std::uint8_t*, CaptureFailure> fetchShared(std::uint32_t drawable, const PixelRect& area);

    struct Area {
        std::uint32_t drawable = 0;
        PixelRect rect;
    };
    // Every area read into the segment, one after the other from byte `from` on, all asked at once
    // and answered in one round trip: each one's pixels (ours to write over until the next read
    // over them) or why not. What lies before `from` is left as the last reads wrote it while
    // the segment holds `from` and these areas. Nothing when the server refuses the segment;
    // `shared()` is false from then on.
    std::optional<std::vector<Expected<std::uint8_t*, CaptureFailure>>> fetchSharedAll(
        const std::vector<Area>& areas, std::size_t from = 0);

    // An area of a drawable through the socket, into `bytes`.
    std::optional<CaptureFailure> fetchPlain(
        std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& bytes);

    // An area of a drawable, through shared memory while the server allows, else into `scratch`.
    Expected<const std::uint8_t*, CaptureFailure> fetch(
        std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& scratch);

    // Lets go of the segment kept between reads; the next shared read makes one again.
    void release() { dropSegment(); }
    // `release`, unless the segment is no larger than what reads of `bytes` make.
    void releaseBeyond(std::size_t bytes);
    // The size of the segment kept between reads (0 when none is).
    std::size_t segmentBytes() const;

private:
    struct Segment;

    // A segment of at least `bytes`; false when the server (or the system) refuses one.
    bool ensureSegment(std::size_t bytes);
    void dropSegment();

    xcb_connection_t* connection_;
    bool shared_ = false;
    std::unique_ptr<Segment> segment_;
};

} // namespace zorv
