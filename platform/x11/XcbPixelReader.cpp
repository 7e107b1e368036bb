/*
 * Reads rectangles of drawables as Z-pixmap bytes. Where MIT-SHM works, it reads through one
 * reused SysV shared-memory segment attached to the server. Otherwise it reads through plain
 * GetImage replies, copied into the caller's buffer. `shared_` is set only when the extension
 * answers a version query, and it turns false once a segment can't be made or attached; `fetch`
 * then takes the plain path. The segment grows in whole mebibytes and is dropped by
 * `releaseBeyond` or on destruction.
 */
#include "platform/x11/XcbPixelReader.h"

#include "platform/process/ProcessHeap.h"
#include "platform/x11/XcbReply.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <string>

namespace zorv {

namespace {

std::string pixelsRefused(const xcb_generic_error_t* error)
{
    std::string text = "the X server didn't hand over the screen's pixels";
    // A missing reply may come without an error object, so the code is added only when there is
    // one.
    if (error)
        text += " (X error " + std::to_string(error->error_code) + ")";
    return text;
}

// Whole mebibytes, so that areas of slightly different sizes don't each want a new segment.
std::size_t segmentSizeFor(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t { 1 } << 20;
    // 1920×1080×4 = 8,294,400 bytes rounds up to 8 MiB (8,388,608); 0 stays 0.
    return (bytes + kMiB - 1) / kMiB * kMiB;
}

std::size_t bytesOf(const PixelRect& area)
{
    // Four bytes per pixel, multiplied in size_t so that large areas don't overflow int.
    return static_cast<std::size_t>(area.width) * 4 * static_cast<std::size_t>(area.height);
}

} // namespace

struct XcbPixelReader::Segment {
    std::uint32_t xid = 0;
    int shmid = -1;
    std::uint8_t* memory = nullptr;
    std::size_t size = 0;
};

XcbPixelReader::XcbPixelReader(xcb_connection_t* connection)
    : connection_(connection)
{
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm && shm->present) {
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr));
        shared_ = version != nullptr;
    }
}

XcbPixelReader::~XcbPixelReader()
{
    dropSegment();
}

bool XcbPixelReader::ensureSegment(std::size_t bytes)
{
    bytes = segmentSizeFor(bytes);
    // A big enough segment is kept. A smaller one is dropped first, so at most one segment is ever
    // held.
    if (segment_ && segment_->size >= bytes)
        return true;
    dropSegment();
    auto segment = std::make_unique<Segment>();
    segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    // `segment_` is already empty here, so the next call tries afresh.
    if (segment->shmid < 0)
        return false;
    void* memory = shmat(segment->shmid, nullptr, 0);
    // shmat signals failure with (void*)-1, not null.
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(segment->shmid, IPC_RMID, nullptr);
        return false;
    }
    segment->memory = static_cast<std::uint8_t*>(memory);
    segment->size = bytes;
    // Our side's pages in one go, rather than a fault for each as the first read's pixels are
    // converted out of it.
    populatePages(memory, bytes);
    segment->xid = xcb_generate_id(connection_);
    // The checked attach waits for the server's answer; a server that can't reach this memory
    // answers with an error.
    xcb_generic_error_t* error
        = xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment->xid, segment->shmid, 0));
    // Once both sides hold it, the segment can be marked for removal: it goes when both let go,
    // also if this process dies.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    // The removal mark is already set, so detaching our side frees the segment.
    if (error) {
        std::free(error);
        shmdt(segment->memory);
        return false;
    }
    segment_ = std::move(segment);
    return true;
}

void XcbPixelReader::releaseBeyond(std::size_t bytes)
{
    // A segment just big enough for `bytes` is kept; only a larger one is dropped.
    if (segment_ && segment_->size > segmentSizeFor(bytes))
        dropSegment();
}

std::size_t XcbPixelReader::segmentBytes() const
{
    return segment_ ? segment_->size : 0;
}

void XcbPixelReader::dropSegment()
{
    if (!segment_)
        return;
    xcb_shm_detach(connection_, segment_->xid);
    // The detach is flushed so that the server lets go of the memory we unmap next.
    xcb_flush(connection_);
    shmdt(segment_->memory);
    segment_.reset();
}

std::optional<std::vector<Expected<std::uint8_t*, CaptureFailure>>> XcbPixelReader::fetchSharedAll(
    const std::vector<Area>& areas, std::size_t from)
{
    // Areas lie back to back after `from` bytes. For example, from 0, areas of 100×10 and 50×20
    // get offsets 0 and 4000, and the total is 8000.
    std::vector<std::size_t> offsets;
    std::size_t total = from;
    for (const Area& area : areas) {
        offsets.push_back(total);
        total += bytesOf(area.rect);
    }
    if (!ensureSegment(total)) {
        shared_ = false; // refused (a remote display): through the socket from now on
        return std::nullopt;
    }
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    // Every request is sent before any reply is awaited, so the round trips overlap.
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const PixelRect& rect = areas[i].rect;
        cookies.push_back(xcb_shm_get_image(connection_, areas[i].drawable, static_cast<std::int16_t>(rect.x),
            static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
            static_cast<std::uint16_t>(rect.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->xid,
            static_cast<std::uint32_t>(offsets[i])));
    }
    std::vector<Expected<std::uint8_t*, CaptureFailure>> pixels;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection_, cookies[i], &error));
        // Each area fails or succeeds on its own. A returned pointer into the segment lasts until
        // a later call regrows or drops it.
        if (!reply)
            pixels.push_back(Unexpected(CaptureFailure { pixelsRefused(error) }));
        else if (reply->size < bytesOf(areas[i].rect))
            pixels.push_back(Unexpected(CaptureFailure { "the X server sent fewer pixels than asked for" }));
        else
            pixels.push_back(segment_->memory + offsets[i]);
        std::free(error);
    }
    return pixels;
}

Expected<const std::uint8_t*, CaptureFailure> XcbPixelReader::fetchShared(std::uint32_t drawable, const PixelRect& area)
{
    // Nullopt means no segment could be had, and `shared_` is now false.
    auto read = fetchSharedAll({ { drawable, area } });
    if (!read)
        return Unexpected(CaptureFailure { "the X server can't share memory with Zorvik" });
    if (!read->front())
        return Unexpected(read->front().error());
    return static_cast<const std::uint8_t*>(*read->front());
}

std::optional<CaptureFailure> XcbPixelReader::fetchPlain(
    std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& bytes)
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x),
            static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
            static_cast<std::uint16_t>(area.height), ~0u),
        &error));
    if (!reply) {
        const std::string reason = pixelsRefused(error);
        std::free(error);
        return CaptureFailure { reason };
    }
    const std::size_t wanted = bytesOf(area);
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < wanted)
        return CaptureFailure { "the X server sent fewer pixels than asked for" };
    // Only the wanted bytes are copied; any longer reply's extra bytes are left out.
    bytes.assign(xcb_get_image_data(reply.get()), xcb_get_image_data(reply.get()) + wanted);
    return std::nullopt;
}

Expected<const std::uint8_t*, CaptureFailure> XcbPixelReader::fetch(
    std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& scratch)
{
    if (shared_) {
        auto shared = fetchShared(drawable, area);
        // A shared read that fails while `shared_` stays true (an error on the image itself) is
        // returned as it is; only a refused segment falls through to the plain read.
        if (shared || shared_)
            return shared;
    }
    if (auto failed = fetchPlain(drawable, area, scratch))
        return Unexpected(*failed);
    // The pointer is valid until `scratch` is next changed.
    return static_cast<const std::uint8_t*>(scratch.data());
}

} // namespace zorv
