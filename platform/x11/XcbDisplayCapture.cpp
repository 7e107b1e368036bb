#include "platform/x11/XcbDisplayCapture.h"

#include "platform/x11/XcbAtoms.h"
#include "platform/x11/XcbPixelReader.h"
#include "platform/x11/XcbReply.h"
#include "platform/x11/XcbWindowStack.h"

#include "core/capture/CompositionPlan.h"
#include "core/image/ImageCrop.h"
#include "core/image/PixelConvert.h"
#include "platform/process/ProcessHeap.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace zorv {

namespace {

// Grabs are read through a segment this large, a band of rows at a time.
constexpr std::size_t kBandBytes = std::size_t { 1 } << 20;

// Rows of `stride` bytes in a band of at most `bandBytes`: one at least, `height` at most.
int bandRowsFor(std::size_t bandBytes, std::size_t stride, int height)
{
    return static_cast<int>(std::clamp<std::size_t>(bandBytes / stride, 1, static_cast<std::size_t>(height)));
}

// `reuse` as a picture of the size, for writing every pixel of. Memory it grows into is made
// resident in one go rather than faulted in a page at a time as the picture is written: fresh
// memory is most of a press after a quiet spell.
RgbaImage pictureOver(RgbaImage reuse, int width, int height)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    if (width > 0 && height > 0 && reuse.pixels.capacity() < bytes) {
        reuse.pixels.reserve(pictureCapacity(bytes));
        // All of it: advice for part of a mapping splits it, and its last huge page with it.
        populatePages(reuse.pixels.data(), reuse.pixels.capacity());
    }
    return RgbaImage::reusing(std::move(reuse), width, height);
}

// The server serves no other client while one of these lives, so that a picture read in several
// requests is one moment of the screen: another client's drawing otherwise lands between them
// and the picture is stitched from several. The reads under it wait only for the server, never
// for another thread of ours, so holding it can't deadlock; it ends with the scope, error or not.
class ServerHeld {
public:
    explicit ServerHeld(xcb_connection_t* connection)
        : connection_(connection)
    {
        xcb_grab_server(connection_);
    }
    ~ServerHeld()
    {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }
    ServerHeld(const ServerHeld&) = delete;
    ServerHeld& operator=(const ServerHeld&) = delete;

private:
    xcb_connection_t* connection_;
};

// A window's own picture, named for the length of a read; the server replaces it whenever the
// window changes size.
class WindowPicture {
public:
    // Unless `checked` the naming costs no round trip: a window gone meanwhile makes the read of
    // its picture fail, and that is checked. Checked, the pixmap is 0 where it can't be named.
    WindowPicture(xcb_connection_t* connection, std::uint32_t window, bool checked = false)
        : connection_(connection)
        , pixmap_(xcb_generate_id(connection))
    {
        if (!checked) {
            xcb_composite_name_window_pixmap(connection_, window, pixmap_);
        } else if (xcb_generic_error_t* error
            = xcb_request_check(connection_, xcb_composite_name_window_pixmap_checked(connection_, window, pixmap_))) {
            std::free(error);
            pixmap_ = 0;
        }
    }
    ~WindowPicture()
    {
        if (pixmap_)
            xcb_free_pixmap(connection_, pixmap_);
    }
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    std::uint32_t pixmap() const { return pixmap_; }

private:
    xcb_connection_t* connection_;
    std::uint32_t pixmap_ = 0;
};

// Whether the server offers Composite 0.2 or later, which names windows' own pictures.
bool compositeNamesPictures(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!composite || !composite->present)
        return false;
    XcbReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

} // namespace

std::unique_ptr<XcbDisplayCapture> XcbDisplayCapture::connect(std::string* failure)
{
    const std::optional<XcbDisplayConnection> display = connectToDisplay(failure);
    if (!display)
        return nullptr;
    std::unique_ptr<XcbDisplayCapture> capture(new XcbDisplayCapture(display->connection, display->screen));
    if (capture->root_ == 0) {
        if (failure)
            *failure = "the X11 screen doesn't use 32-bit true-colour pixels";
        return nullptr;
    }
    return capture;
}

XcbDisplayCapture::XcbDisplayCapture(xcb_connection_t* connection, const xcb_screen_t* screen)
    : connection_(connection)
    , windows_(connection, screen->root)
    , watcher_(connection, mutex_, [this] { drainEvents(); })
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;

    // The frames are read as 32 bits a pixel with 8-bit red, green and blue at the usual places.
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth && f.data->bits_per_pixel == 32)
            thirtyTwoBits = true;
    bool trueColour = false;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000
                    && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    if (!thirtyTwoBits || !trueColour || screen->root_depth < 24)
        return;

    root_ = screen->root;
    rootWidth_ = screen->width_in_pixels;
    rootHeight_ = screen->height_in_pixels;

    pixels_ = std::make_unique<XcbPixelReader>(connection_);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (randr && randr->present) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
        if (version) {
            randr_ = version->major_version > 1 || version->minor_version >= 2;
            randrMonitors_ = version->major_version > 1 || version->minor_version >= 5;
        }
    }

    // Every top-level window keeps its own picture from now on, also where others cover it;
    // the server still draws the screen as before. A compositing manager's redirection and ours
    // live side by side. Pictures are composed here in the little-endian pixel order only.
    const char* noComposite = std::getenv("ZORV_CAPTURE_NO_COMPOSITE");
    if (lsbFirst_ && !(noComposite && *noComposite) && compositeNamesPictures(connection_)) {
        xcb_generic_error_t* error = xcb_request_check(connection_,
            xcb_composite_redirect_subwindows_checked(connection_, root_, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
        composite_ = error == nullptr;
        std::free(error);
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (composite_ && xfixes && xfixes->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 2, 0), nullptr));
        regions_ = version && version->major_version >= 2;
    }
    stack_ = std::make_unique<XcbWindowStack>(connection_, root_);
}

XcbDisplayCapture::~XcbDisplayCapture()
{
    watcher_.stop();
    stack_.reset();
    pixels_.reset();
    xcb_disconnect(connection_);
}

bool XcbDisplayCapture::usesSharedMemory() const
{
    return pixels_ && pixels_->shared();
}

void XcbDisplayCapture::releaseMemory()
{
    std::lock_guard lock(mutex_);
    // A band's segment stays: the server faults in a fresh one's pages one at a time as it writes
    // the first grab into them, which can't be hurried from here. One grown for a recording's
    // frames or a band's pieces goes.
    if (pixels_)
        pixels_->releaseBeyond(kBandBytes);
    std::vector<std::uint8_t>().swap(composed_);
}

std::size_t XcbDisplayCapture::sharedMemoryBytes()
{
    std::lock_guard lock(mutex_);
    return pixels_ ? pixels_->segmentBytes() : 0;
}

Expected<std::vector<DisplayInfo>, CaptureFailure> XcbDisplayCapture::displays()
{
    std::lock_guard lock(mutex_);
    if (xcb_connection_has_error(connection_))
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    // The root window's size changes with the monitors.
    if (XcbReply<xcb_get_geometry_reply_t> geometry {
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr) }) {
        rootWidth_ = geometry->width;
        rootHeight_ = geometry->height;
    }
    std::vector<DisplayInfo> found;
    if (randrMonitors_)
        found = randrMonitors();
    if (found.empty() && randr_)
        found = randrOutputs();
    if (found.empty())
        found.push_back({ 0, "screen", { 0, 0, rootWidth_, rootHeight_ }, true });
    return found;
}

std::vector<DisplayInfo> XcbDisplayCapture::randrMonitors()
{
    std::vector<DisplayInfo> found;
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
    if (!reply)
        return found;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* monitor = it.data;
        DisplayInfo info;
        // The first output identifies the monitor; a monitor made of no output keeps its name atom.
        const int outputs = xcb_randr_monitor_info_outputs_length(monitor);
        info.id = outputs > 0 ? xcb_randr_monitor_info_outputs(monitor)[0] : monitor->name;
        info.name = atomName(connection_, monitor->name);
        info.bounds = { monitor->x, monitor->y, monitor->width, monitor->height };
        info.primary = monitor->primary != 0;
        if (!info.bounds.isEmpty())
            found.push_back(std::move(info));
    }
    return found;
}

std::vector<DisplayInfo> XcbDisplayCapture::randrOutputs()
{
    std::vector<DisplayInfo> found;
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
    if (!resources)
        return found;
    XcbReply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(connection_, xcb_randr_get_output_primary(connection_, root_), nullptr));
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
            connection_, xcb_randr_get_output_info(connection_, outputs[i], resources->config_timestamp), nullptr));
        if (!output || output->crtc == XCB_NONE || output->connection != XCB_RANDR_CONNECTION_CONNECTED)
            continue;
        XcbReply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            connection_, xcb_randr_get_crtc_info(connection_, output->crtc, resources->config_timestamp), nullptr));
        if (!crtc || crtc->width == 0 || crtc->height == 0)
            continue;
        DisplayInfo info;
        info.id = outputs[i];
        info.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
            static_cast<std::size_t>(xcb_randr_get_output_info_name_length(output.get())));
        info.bounds = { crtc->x, crtc->y, crtc->width, crtc->height };
        info.primary = primary && primary->output == outputs[i];
        found.push_back(std::move(info));
    }
    return found;
}

Expected<PixelRect, CaptureFailure> XcbDisplayCapture::desktopPart(const PixelRect& area)
{
    if (xcb_connection_has_error(connection_))
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    const PixelRect part = intersection(area, { 0, 0, rootWidth_, rootHeight_ });
    if (part.isEmpty())
        return Unexpected(CaptureFailure { "the area lies outside the screen" });
    return part;
}

Expected<RgbaImage, CaptureFailure> XcbDisplayCapture::grab(const PixelRect& area)
{
    return grabReusing(area, {});
}

Expected<RgbaImage, CaptureFailure> XcbDisplayCapture::grabReusing(const PixelRect& area, RgbaImage reuse)
{
    std::lock_guard lock(mutex_);
    const auto desktop = desktopPart(area);
    if (!desktop)
        return Unexpected(desktop.error());
    const PixelRect part = *desktop;
    RgbaImage image = pictureOver(std::move(reuse), part.width, part.height);
    const std::size_t stride = static_cast<std::size_t>(part.width) * 4;
    // In bands, as a composed grab is read, the server held across them.
    const int bandRows = bandRowsFor(kBandBytes, stride, part.height);
    std::vector<std::uint8_t> scratch;
    const ServerHeld held(connection_);
    for (int y = part.y; y < part.y + part.height; y += bandRows) {
        const PixelRect band { part.x, y, part.width, std::min(bandRows, part.y + part.height - y) };
        const auto fetched = pixels_->fetch(root_, band, scratch);
        if (!fetched)
            return Unexpected(fetched.error());
        convertFrameRows(*fetched, stride, band.width, band.height,
            lsbFirst_ ? FrameByteOrder::bgrx : FrameByteOrder::xrgb,
            image.pixels.data() + static_cast<std::size_t>(y - part.y) * stride);
    }
    return image;
}

Expected<PixelRect, CaptureFailure> XcbDisplayCapture::grabBgrx(
    std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& bgrx)
{
    std::lock_guard lock(mutex_);
    if (xcb_connection_has_error(connection_))
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    const PixelRect part = drawable == 0 ? intersection(area, { 0, 0, rootWidth_, rootHeight_ }) : area;
    if (part.isEmpty())
        return Unexpected(CaptureFailure { "the area lies outside the screen" });
    std::uint32_t source = drawable == 0 ? root_ : drawable;
    // A kept window is read from its own picture, named afresh each time.
    std::optional<WindowPicture> picture;
    if (drawable != 0 && drawable == keptWindow_) {
        picture.emplace(connection_, drawable, true);
        if (picture->pixmap())
            source = picture->pixmap();
    }
    const std::size_t bytes = static_cast<std::size_t>(part.width) * 4 * static_cast<std::size_t>(part.height);
    if (pixels_->shared()) {
        auto fetched = pixels_->fetchShared(source, part);
        if (!fetched)
            return Unexpected(fetched.error());
        bgrx.assign(*fetched, *fetched + bytes);
    } else if (auto failed = pixels_->fetchPlain(source, part, bgrx)) {
        return Unexpected(*failed);
    }
    if (!lsbFirst_) // a big-endian server sends padding, red, green, blue
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(bgrx[i], bgrx[i + 3]);
            std::swap(bgrx[i + 1], bgrx[i + 2]);
        }
    return part;
}

bool XcbDisplayCapture::keepWindowPicture(std::uint32_t window)
{
    std::lock_guard lock(mutex_);
    if (!compositeNamesPictures(connection_))
        return false;
    // Automatic: the server still draws the window on screen as before. The redirection ends
    // with this connection.
    if (xcb_generic_error_t* error = xcb_request_check(connection_,
            xcb_composite_redirect_window_checked(connection_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
        std::free(error);
        return false;
    }
    keptWindow_ = window;
    return true;
}

std::optional<PixelRect> XcbDisplayCapture::windowFrame(std::uint32_t window)
{
    std::lock_guard lock(mutex_);
    const auto [geometry, origin]
        = windows_.ask(std::array { WindowQuestion::geometry(window), WindowQuestion::origin(window) });
    if (!geometry.ok || !origin.ok)
        return std::nullopt;
    return PixelRect { origin.origin.x, origin.origin.y, geometry.rect.width, geometry.rect.height };
}

namespace {

// Lays `width` × `height` BGRX (or premultiplied BGRA, `alpha`) pixels over BGRX rows.
void blendRows(const std::uint8_t* from, std::size_t fromStride, std::uint8_t* to, std::size_t toStride, int width,
    int height, bool alpha)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = from + static_cast<std::size_t>(y) * fromStride;
        std::uint8_t* target = to + static_cast<std::size_t>(y) * toStride;
        if (!alpha) {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, source += 4, target += 4) {
            const unsigned a = source[3];
            if (a == 255) {
                std::memcpy(target, source, 4);
            } else if (a != 0) {
                for (int c = 0; c < 3; ++c)
                    target[c]
                        = static_cast<std::uint8_t>(std::min(255u, source[c] + (target[c] * (255u - a) + 127u) / 255u));
            }
        }
    }
}

void fillRect(std::uint8_t* rows, std::size_t stride, const PixelRect& part, const PixelRect& rect,
    const std::array<std::uint8_t, 4>& colour)
{
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        std::uint8_t* row
            = rows + static_cast<std::size_t>(y - part.y) * stride + static_cast<std::size_t>(rect.x - part.x) * 4;
        for (int x = 0; x < rect.width; ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * 4, colour.data(), 4);
    }
}

} // namespace

void XcbDisplayCapture::drainEvents()
{
    // What the watched windows tell, and errors of unchecked requests (a window gone between
    // the list and its picture).
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        stack_->take(event);
        std::free(event);
    }
}

Expected<PixelRect, CaptureFailure> XcbDisplayCapture::compose(
    const PixelRect& area, const WindowFilter& filter, std::size_t bandBytes, const BandSink& sink)
{
    const auto desktop = desktopPart(area);
    if (!desktop)
        return Unexpected(desktop.error());
    const PixelRect part = *desktop;
    // Windows read once are watched from then on: what they tell, between grabs, is drained
    // as it comes, so that it never piles up in the server.
    watcher_.start();
    // The window stack and every piece read under one hold: a picture of one moment, from a
    // stack that nothing changes meanwhile.
    const ServerHeld held(connection_);
    for (;;) {
        drainEvents();
        bool read = false;
        const auto failed = composeFrom(part, stack_->current(filter, read), bandBytes, sink);
        // Where the stack was kept from an earlier grab, what the server told before the pixels
        // were read may be a change it missed: once more, read afresh. One read just now is as
        // recent as the pixels can be sure of.
        drainEvents();
        if (failed)
            return Unexpected(*failed);
        if (read || !stack_->stale())
            return part;
    }
}

const DesktopStack& XcbDisplayCapture::withShapes(
    const PixelRect& part, const DesktopStack& desktop, DesktopStack& shaped)
{
    if (!regions_)
        return desktop;
    std::vector<PixelRect> holes;
    for (const StackedWindow& window : desktop.windows)
        if (window.leftOut && !intersection(window.rect, part).isEmpty())
            holes.push_back(intersection(window.rect, part));
    if (holes.empty())
        return desktop;
    shaped = desktop;
    struct Asked {
        StackedWindow* window;
        xcb_xfixes_region_t region;
        xcb_xfixes_fetch_region_cookie_t cookie;
    };
    std::vector<Asked> asked;
    for (StackedWindow& window : shaped.windows) {
        if (window.leftOut)
            continue;
        const bool overHole = std::any_of(holes.begin(), holes.end(),
            [&](const PixelRect& hole) { return !intersection(hole, window.rect).isEmpty(); });
        if (!overHole)
            continue;
        // Unchecked: a window gone meanwhile makes the fetch fail, and then it keeps its rectangle.
        const xcb_xfixes_region_t region = xcb_generate_id(connection_);
        xcb_xfixes_create_region_from_window(connection_, region, window.top, XCB_SHAPE_SK_BOUNDING);
        asked.push_back({ &window, region, xcb_xfixes_fetch_region(connection_, region) });
    }
    for (const Asked& question : asked) {
        XcbReply<xcb_xfixes_fetch_region_reply_t> reply(
            xcb_xfixes_fetch_region_reply(connection_, question.cookie, nullptr));
        xcb_xfixes_destroy_region(connection_, question.region);
        if (!reply)
            continue;
        StackedWindow& window = *question.window;
        // Relative to the window's own area, inside its border.
        const int x = window.rect.x + window.border;
        const int y = window.rect.y + window.border;
        const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
        window.shape.clear();
        for (int i = 0; i < count; ++i) {
            const PixelRect shown
                = intersection({ x + rects[i].x, y + rects[i].y, rects[i].width, rects[i].height }, window.rect);
            if (!shown.isEmpty())
                window.shape.push_back(shown);
        }
        // A window shaped to nothing shows nothing; an empty list would mean all of it.
        if (window.shape.empty())
            window.shape.push_back({ window.rect.x, window.rect.y, 0, 0 });
    }
    return shaped;
}

std::optional<CaptureFailure> XcbDisplayCapture::composeFrom(
    const PixelRect& part, const DesktopStack& unshaped, std::size_t bandBytes, const BandSink& sink)
{
    DesktopStack shaped;
    const DesktopStack& desktop = withShapes(part, unshaped, shaped);
    CompositionPlan plan = CompositionPlan::of(part, desktop);
    std::vector<CompositionRead>& reads = plan.reads; // windows' drawables become their pictures

    std::vector<std::unique_ptr<WindowPicture>> pictures;
    std::unordered_map<std::uint32_t, std::uint32_t> pictureOf;
    for (CompositionRead& read : reads)
        if (read.window) {
            auto [named, fresh] = pictureOf.try_emplace(read.drawable, 0);
            if (fresh) {
                pictures.push_back(std::make_unique<WindowPicture>(connection_, read.drawable));
                named->second = pictures.back()->pixmap();
            }
            read.drawable = named->second;
        }

    // The root window has one colour, sampled once.
    std::optional<std::array<std::uint8_t, 4>> colour;
    const std::size_t stride = static_cast<std::size_t>(part.width) * 4;
    // Where the wallpaper couldn't be read, the root window's own colour; laid first, since
    // translucent windows may lie over it.
    const auto paint = [&](std::uint8_t* screen, const PixelRect& band, const PixelRect& rect) {
        const PixelRect inBand = intersection(rect, band);
        if (inBand.isEmpty())
            return;
        if (!colour)
            colour = rootColour(rect, desktop.windows, screen, band);
        fillRect(screen, stride, band, inBand, *colour);
    };
    const auto blend = [&](std::uint8_t* screen, const PixelRect& band, const CompositionRead& read,
                           const std::uint8_t* from, std::size_t fromStride, const PixelRect& to) {
        blendRows(from, fromStride,
            screen + static_cast<std::size_t>(to.y - band.y) * stride + static_cast<std::size_t>(to.x - band.x) * 4,
            stride, to.width, to.height, read.alpha);
    };

    if (pixels_->shared()) {
        // Band by band through a small segment: a segment the size of the screen would be memory
        // held for hours by an idle tray program, or fresh pages the server faults in one at a
        // time at the next grab. The window pieces are read whole with the first band and kept
        // ahead of the bands in the segment; each later band is one more round trip.
        std::vector<XcbPixelReader::Area> areas;
        std::size_t piecesBytes = 0;
        for (const CompositionRead& read : reads) {
            areas.push_back({ read.drawable, read.from });
            piecesBytes += static_cast<std::size_t>(read.from.width) * 4 * static_cast<std::size_t>(read.from.height);
        }
        std::vector<const std::uint8_t*> pieces(reads.size(), nullptr);
        const int bandRows = bandRowsFor(bandBytes, stride, part.height);
        for (int y = part.y; y < part.y + part.height; y += bandRows) {
            const PixelRect band { part.x, y, part.width, std::min(bandRows, part.y + part.height - y) };
            const bool first = y == part.y;
            if (!first)
                areas.clear();
            areas.push_back({ root_, band });
            auto shared = pixels_->fetchSharedAll(areas, first ? 0 : piecesBytes);
            if (!shared) {
                if (first)
                    break; // refused (a remote display): the whole of it through the socket
                return CaptureFailure { "the X server stopped sharing memory with Zorvik" };
            }
            if (!shared->back())
                return shared->back().error();
            // A piece missing was gone or unmapped since the list was read.
            if (first)
                for (std::size_t i = 0; i < reads.size(); ++i)
                    if (const auto& piece = (*shared)[i])
                        pieces[i] = *piece;
            std::uint8_t* screen = *shared->back();
            for (const PixelRect& rect : plan.rootColoured)
                paint(screen, band, rect);
            for (std::size_t i = 0; i < reads.size(); ++i)
                if (!reads[i].window && !pieces[i])
                    paint(screen, band, reads[i].to);
            for (std::size_t i = 0; i < reads.size(); ++i) {
                const PixelRect to = intersection(reads[i].to, band);
                if (!pieces[i] || to.isEmpty())
                    continue;
                const std::size_t pieceStride = static_cast<std::size_t>(reads[i].from.width) * 4;
                blend(screen, band, reads[i],
                    pieces[i] + static_cast<std::size_t>(to.y - reads[i].to.y) * pieceStride
                        + static_cast<std::size_t>(to.x - reads[i].to.x) * 4,
                    pieceStride, to);
            }
            sink(band, screen);
        }
        if (pixels_->shared())
            return std::nullopt;
    }

    if (auto failed = pixels_->fetchPlain(root_, part, composed_))
        return failed;
    std::uint8_t* screen = composed_.data();
    for (const PixelRect& rect : plan.rootColoured)
        paint(screen, part, rect);
    std::vector<std::uint8_t> scratch;
    for (const CompositionRead& read : reads) {
        if (pixels_->fetchPlain(read.drawable, read.from, scratch)) {
            if (!read.window)
                paint(screen, part, read.to);
            continue;
        }
        blend(screen, part, read, scratch.data(), static_cast<std::size_t>(read.from.width) * 4, read.to);
    }
    sink(part, screen);
    pictures.clear();
    return std::nullopt;
}

std::array<std::uint8_t, 4> XcbDisplayCapture::rootColour(
    const PixelRect& hole, const std::vector<StackedWindow>& windows, const std::uint8_t* screen, const PixelRect& part)
{
    // One within the screen already read costs no round trip.
    std::vector<std::uint8_t> pixel;
    for (const PixelPoint& spot : CompositionPlan::rootColourSpots(hole, windows, { rootWidth_, rootHeight_ })) {
        if (!intersection(part, { spot.x, spot.y, 1, 1 }).isEmpty()) {
            const std::uint8_t* at = screen
                + (static_cast<std::size_t>(spot.y - part.y) * static_cast<std::size_t>(part.width)
                      + static_cast<std::size_t>(spot.x - part.x))
                    * 4;
            return { at[0], at[1], at[2], at[3] };
        }
        if (!pixels_->fetchPlain(root_, { spot.x, spot.y, 1, 1 }, pixel))
            return { pixel[0], pixel[1], pixel[2], pixel[3] };
    }
    return { 0, 0, 0, 0 };
}

Expected<RgbaImage, CaptureFailure> XcbDisplayCapture::grabFiltered(const PixelRect& area, const WindowFilter& filter)
{
    return grabFiltered(area, filter, {});
}

Expected<RgbaImage, CaptureFailure> XcbDisplayCapture::grabFiltered(
    const PixelRect& area, const WindowFilter& filter, RgbaImage reuse)
{
    if (!composite_ || filter.leavesNothingOut())
        return grabReusing(area, std::move(reuse));
    std::lock_guard lock(mutex_);
    const auto desktop = desktopPart(area);
    if (!desktop)
        return Unexpected(desktop.error());
    RgbaImage image = pictureOver(std::move(reuse), desktop->width, desktop->height);
    const auto composed = compose(area, filter, kBandBytes, [&](const PixelRect& band, const std::uint8_t* rows) {
        convertFrameRows(rows, static_cast<std::size_t>(band.width) * 4, band.width, band.height, FrameByteOrder::bgrx,
            image.pixels.data()
                + static_cast<std::size_t>(band.y - desktop->y) * static_cast<std::size_t>(band.width) * 4);
    });
    if (!composed)
        return Unexpected(composed.error());
    return image;
}

Expected<PixelRect, CaptureFailure> XcbDisplayCapture::grabBgrxFiltered(
    const PixelRect& area, const WindowFilter& filter, std::vector<std::uint8_t>& bgrx)
{
    if (!composite_ || filter.leavesNothingOut())
        return grabBgrx(0, area, bgrx);
    std::lock_guard lock(mutex_);
    const auto desktop = desktopPart(area);
    if (!desktop)
        return Unexpected(desktop.error());
    const std::size_t stride = static_cast<std::size_t>(desktop->width) * 4;
    bgrx.resize(stride * static_cast<std::size_t>(desktop->height));
    // A recording's frames come many a second: each in one round trip, through a segment that
    // is kept while they come and let go when the recording has been quiet a while.
    return compose(
        area, filter, std::numeric_limits<std::size_t>::max(), [&](const PixelRect& band, const std::uint8_t* rows) {
            std::memcpy(bgrx.data() + stride * static_cast<std::size_t>(band.y - desktop->y), rows,
                stride * static_cast<std::size_t>(band.height));
        });
}

Expected<RgbaImage, CaptureFailure> XcbDisplayCapture::grabWindowAlone(
    std::uint32_t window, const PixelRect& windowFrame, const PixelRect& area)
{
    if (!composite_)
        return DisplayCapture::grabWindowAlone(window, windowFrame, area);
    std::lock_guard lock(mutex_);
    if (xcb_connection_has_error(connection_))
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    if (area.isEmpty())
        return Unexpected(CaptureFailure { "the area lies outside the screen" });
    const std::uint32_t top = stack_->topLevelOf(window);
    const WindowAnswer geometry = top ? windows_.ask(WindowQuestion::geometry(top)) : WindowAnswer {};
    if (!geometry.ok)
        return Unexpected(CaptureFailure { "the window closed during the capture" });
    const PixelRect rect = geometry.outerRect();
    const WindowPicture picture(connection_, top);
    RgbaImage canvas = RgbaImage::blank(area.width, area.height);
    const PixelRect piece = intersection(rect, area);
    if (piece.isEmpty())
        return canvas;
    std::vector<std::uint8_t> scratch;
    auto pixels
        = pixels_->fetch(picture.pixmap(), { piece.x - rect.x, piece.y - rect.y, piece.width, piece.height }, scratch);
    drainEvents();
    if (!pixels)
        return Unexpected(CaptureFailure { "the window isn't shown" });
    const bool alpha = geometry.depth == 32;
    for (int y = 0; y < piece.height; ++y) {
        const std::uint8_t* source = *pixels + static_cast<std::size_t>(y) * piece.width * 4;
        std::uint8_t* target = canvas.row(piece.y - area.y + y) + static_cast<std::size_t>(piece.x - area.x) * 4;
        for (int x = 0; x < piece.width; ++x, source += 4, target += 4) {
            const unsigned a = alpha ? source[3] : 255u;
            // Premultiplied in the picture, straight in the image.
            const auto straight = [a](unsigned c) {
                return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255u + a / 2) / a));
            };
            target[0] = a == 255 ? source[2] : straight(source[2]);
            target[1] = a == 255 ? source[1] : straight(source[1]);
            target[2] = a == 255 ? source[0] : straight(source[0]);
            target[3] = static_cast<std::uint8_t>(a);
        }
    }
    return canvas;
}

} // namespace zorv
