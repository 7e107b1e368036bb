#pragma once

#include "platform/capture/DisplayCapture.h"
#include "platform/x11/XcbEventWatcher.h"
#include "platform/x11/XcbWindowReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;
struct xcb_screen_t;

namespace zorv {

class XcbPixelReader;
class XcbWindowStack;
struct DesktopStack;
struct StackedWindow;

// Display pictures through the X server: RandR monitors as displays, frames copied through a
// MIT-SHM segment (a plain GetImage where the server can't share memory, as over a network).
// Holds its own connection, so it may run off the main thread. Calls are serialised. From the
// first filtered grab on, a thread of its own drains what the server tells of the windows (the
// grabs keep the window stack while nothing changes); it is joined on destruction.
class XcbDisplayCapture final : public DisplayCapture {
public:
    // Connects to $DISPLAY; nothing, with the reason in `failure`, when that can't be done or
    // the root window's pixels aren't 32-bit true colour.
    static std::unique_ptr<XcbDisplayCapture> connect(std::string* failure);
    ~XcbDisplayCapture() override;

    std::string_view backendName() const override { return "xcb"; }
    Expected<std::vector<DisplayInfo>, CaptureFailure> displays() override;
    Expected<RgbaImage, CaptureFailure> grab(const PixelRect& area) override;
    bool filtersWindows() const override { return composite_; }
    Expected<RgbaImage, CaptureFailure> grabFiltered(const PixelRect& area, const WindowFilter& filter) override;
    Expected<RgbaImage, CaptureFailure> grabFiltered(
        const PixelRect& area, const WindowFilter& filter, RgbaImage reuse) override;
    Expected<RgbaImage, CaptureFailure> grabWindowAlone(
        std::uint32_t window, const PixelRect& windowFrame, const PixelRect& area) override;

    // The pixels of `area` of `drawable` (0: the whole desktop, where the area is cut to it) as
    // BGRX rows packed into `bgrx`, for recordings; the rectangle actually read.
    Expected<PixelRect, CaptureFailure> grabBgrx(
        std::uint32_t drawable, const PixelRect& area, std::vector<std::uint8_t>& bgrx);
    // The desktop's pixels of `area` without the windows `filter` leaves out, as BGRX rows; a
    // plain `grabBgrx` of the desktop where the filter leaves nothing out or windows can't be
    // composed.
    Expected<PixelRect, CaptureFailure> grabBgrxFiltered(
        const PixelRect& area, const WindowFilter& filter, std::vector<std::uint8_t>& bgrx);
    // Where a window's contents lie on the desktop; nothing once it is gone.
    std::optional<PixelRect> windowFrame(std::uint32_t window);
    // Asks the server to keep the window's own picture off screen (Composite), so that later
    // reads of it show the window alone even where others cover it. False where it can't.
    bool keepWindowPicture(std::uint32_t window);

    void releaseMemory() override;

    // Whether frames travel through shared memory (false once the server refused it).
    bool usesSharedMemory() const;
    // The bytes of the shared segment kept for the next read (0 when none is).
    std::size_t sharedMemoryBytes();

private:
    XcbDisplayCapture(xcb_connection_t* connection, const xcb_screen_t* screen);
    // Hands the connection's events to the window stack. Locked.
    void drainEvents();
    // `area` cut to the desktop; fails when it misses it or the connection is lost. Locked.
    Expected<PixelRect, CaptureFailure> desktopPart(const PixelRect& area);
    // `grab`, over the memory of `reuse`.
    Expected<RgbaImage, CaptureFailure> grabReusing(const PixelRect& area, RgbaImage reuse);
    // Handed each band of rows of a composed area in turn: its place on the desktop and its BGRX
    // rows, valid until the next read.
    using BandSink = std::function<void(const PixelRect& band, const std::uint8_t* rows)>;
    // `area` of the desktop without the windows `filter` leaves out, into `sink` in bands of rows
    // of at most `bandBytes` (one row at least); the area cut to the desktop. Locked.
    Expected<PixelRect, CaptureFailure> compose(
        const PixelRect& area, const WindowFilter& filter, std::size_t bandBytes, const BandSink& sink);
    std::optional<CaptureFailure> composeFrom(
        const PixelRect& part, const DesktopStack& desktop, std::size_t bandBytes, const BandSink& sink);
    // `desktop` with the shapes of the kept windows that lie over left-out ones in `part`, asked
    // afresh (a panel's shape changes with its contents); `desktop` itself when none does.
    const DesktopStack& withShapes(const PixelRect& part, const DesktopStack& desktop, DesktopStack& shaped);
    // The root window's own colour as BGRX, seen beside `hole` where no window covers it; taken
    // from `screen` (the BGRX rows of `part`) where it shows there.
    std::array<std::uint8_t, 4> rootColour(const PixelRect& hole, const std::vector<StackedWindow>& windows,
        const std::uint8_t* screen, const PixelRect& part);
    std::vector<DisplayInfo> randrMonitors();
    std::vector<DisplayInfo> randrOutputs();

    std::mutex mutex_;
    xcb_connection_t* connection_;
    XcbWindowReader windows_;
    std::uint32_t root_ = 0;
    int rootWidth_ = 0;
    int rootHeight_ = 0;
    bool lsbFirst_ = true;
    bool randr_ = false;
    bool randrMonitors_ = false;
    std::unique_ptr<XcbPixelReader> pixels_;
    std::uint32_t keptWindow_ = 0; // the window whose picture the server keeps for us
    // The server keeps every top-level window's own picture (Composite), for as long as this
    // connection lives; pictures are composed from those.
    bool composite_ = false;
    bool regions_ = false; // XFixes 2: windows' shapes can be read as regions
    std::unique_ptr<XcbWindowStack> stack_;
    // Drains events while no grab does; started with the first filtered grab.
    XcbEventWatcher watcher_;
    // Where pictures are composed without shared memory, kept between calls: fresh memory of a
    // screen's size costs more in page faults than the composition itself.
    std::vector<std::uint8_t> composed_;
};

} // namespace zorv
