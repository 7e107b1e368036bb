#include "ZorvApp/capture/SelectionOverlay.h"
#include "ZorvApp/capture/SelectionView.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The process at the other end of an X connection over a local socket.
std::optional<pid_t> serverProcess(xcb_connection_t* connection)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return std::nullopt;
    return peer.pid;
}

// The inode of the file mapped at `address` in this process (the shared memory behind a window's
// back buffer), from its memory map.
std::optional<unsigned long> mappedInode(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, mode, offset, device;
        unsigned long inode = 0;
        fields >> range >> mode >> offset >> device >> inode;
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos)
            continue;
        const auto from = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= from && at < to)
            return inode == 0 ? std::nullopt : std::optional<unsigned long>(inode);
    }
    return std::nullopt;
}

// The kilobytes of the file with `inode` that process `pid` has in memory through its mappings
// of it: the pages it has touched.
long residentKilobytes(pid_t pid, unsigned long inode)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    long total = 0;
    bool inFile = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string mode, offset, device;
            unsigned long mapped = 0;
            fields >> mode >> offset >> device >> mapped;
            inFile = mapped == inode;
        } else if (inFile && first == "Rss:") {
            long kilobytes = 0;
            fields >> kilobytes;
            total += kilobytes;
        }
    }
    return total;
}

TEST(SelectionOverlayOnX11, APreparedOverlayHasTheServerDrawItsBufferOnceOutOfSight)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Windows redirected as the capture (or a compositor) has them, each drawn into a picture of
    // its own wherever it lies.
    xcb_connection_t* redirect = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(redirect));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(redirect)).data->root;
    xcb_composite_redirect_subwindows(redirect, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    std::free(xcb_get_input_focus_reply(redirect, xcb_get_input_focus(redirect), nullptr));
    const std::optional<pid_t> server = serverProcess(redirect);

    SelectionOverlay overlay;
    overlay.prepare(screen);
    EXPECT_FALSE(overlay.isShown());
    SelectionView* view = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<SelectionView*>(window))
            view = found;
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible()) << "hidden again once drawn";

    QBackingStore* store = view->backingStore();
    const auto* buffer = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    ASSERT_TRUE(buffer && !buffer->isNull());
    const std::optional<unsigned long> inode = mappedInode(buffer->constBits());
    if (!server || !inode) {
        xcb_disconnect(redirect);
        GTEST_SKIP() << "the back buffer isn't memory shared with a local X server here";
    }
    // The server maps a buffer it shares with a client at once but reads its pages only when it
    // first draws from it, one at a time, which the first press would pay for.
    const long wanted = static_cast<long>(buffer->sizeInBytes() / 1024) * 7 / 8;
    EXPECT_TRUE(QTest::qWaitFor([&] { return residentKilobytes(*server, *inode) >= wanted; }, test::kPatience))
        << "the server has " << residentKilobytes(*server, *inode) << " KiB of the back buffer's "
        << buffer->sizeInBytes() / 1024 << " in memory";

    // The first showing covers the screen, not the place it was drawn out of sight.
    QImage frame(screen->geometry().size(), QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    overlay.present({ frame, 1, {} }, screen, [](std::optional<Capture>, std::optional<Rect>) {});
    EXPECT_EQ(view->geometry(), screen->geometry());
    EXPECT_TRUE(view->isVisible());
    view->cancel();
    xcb_disconnect(redirect);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
