/*
 * Lists and describes the top-level X11 windows and raises one, over a connection this object owns
 * from `connect` until its destructor. Each public call takes the mutex, refuses once the
 * connection broke, then builds on the private helpers. The stacking order comes from the root's
 * _NET_CLIENT_LIST_STACKING, or from the root's children and their frames when that list is empty.
 * `describe` turns one id into a ScreenWindow in a single batched round trip through the reader.
 * Atoms are interned lazily by `atoms()`, and the helpers that use them run only under the mutex.
 */
#include "platform/x11/XcbWindowList.h"

#include "platform/capture/DesktopEntries.h"

#include "core/image/ImageCrop.h"
#include "platform/x11/XcbReply.h"
#include "platform/x11/XcbWindowReader.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zorv {

namespace {

// ICCCM WM_STATE values.
constexpr std::uint32_t kIconicState = 3;

// Reported when `describe` gets no attributes, geometry or origin for the id.
constexpr const char* kGone = "the window was closed";

// EWMH window types in the order a window's list is read (its first known type wins).
struct TypeName {
    const char* atom;
    WindowKind kind;
};
// Several atoms share one kind, such as four menu types. Precedence comes from the window's own
// list, not from this table's order.
constexpr TypeName kTypes[] = {
    { "_NET_WM_WINDOW_TYPE_NORMAL", WindowKind::normal },
    { "_NET_WM_WINDOW_TYPE_DIALOG", WindowKind::dialog },
    { "_NET_WM_WINDOW_TYPE_UTILITY", WindowKind::utility },
    { "_NET_WM_WINDOW_TYPE_TOOLBAR", WindowKind::toolbar },
    { "_NET_WM_WINDOW_TYPE_DOCK", WindowKind::dock },
    { "_NET_WM_WINDOW_TYPE_DESKTOP", WindowKind::desktop },
    { "_NET_WM_WINDOW_TYPE_MENU", WindowKind::menu },
    { "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowKind::menu },
    { "_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowKind::menu },
    { "_NET_WM_WINDOW_TYPE_COMBO", WindowKind::menu },
    { "_NET_WM_WINDOW_TYPE_TOOLTIP", WindowKind::notification },
    { "_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowKind::notification },
    { "_NET_WM_WINDOW_TYPE_SPLASH", WindowKind::splash },
    { "_NET_WM_WINDOW_TYPE_DND", WindowKind::other },
};

} // namespace

// On failure, `connectToDisplay` has already filled `failure` and closed the connection, so
// nothing is left to free here.
std::unique_ptr<XcbWindowList> XcbWindowList::connect(std::string* failure)
{
    const std::optional<XcbDisplayConnection> display = connectToDisplay(failure);
    if (!display)
        return nullptr;
    // The constructor is private, hence `new` rather than make_unique; the list's root is the root
    // of the screen that $DISPLAY names.
    return std::unique_ptr<XcbWindowList>(new XcbWindowList(display->connection, display->screen->root));
}

namespace {

// Every name this file passes to `atoms()[]` is here or in kTypes, and all of them are interned
// together on the first call to `atoms()`.
std::vector<std::string_view> listAtomNames()
{
    std::vector<std::string_view> names { "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME",
        "UTF8_STRING", "_NET_WM_PID", "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "WM_STATE" };
    for (const TypeName& type : kTypes)
        names.push_back(type.atom);
    return names;
}

} // namespace

XcbWindowList::XcbWindowList(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
    , reader_(connection, root)
{
}

const XcbAtoms& XcbWindowList::atoms()
{
    // The first call pays for interning every name at once; later calls reuse the stored atoms.
    if (!atoms_)
        atoms_.emplace(connection_, listAtomNames());
    return *atoms_;
}

XcbWindowList::~XcbWindowList()
{
    // The reader shares this connection, so nothing may use it once the list is gone.
    xcb_disconnect(connection_);
}

bool XcbWindowList::lost() const
{
    // Nonzero once the connection broke; it never recovers, so every later call fails with
    // kXcbConnectionLost.
    return xcb_connection_has_error(connection_) != 0;
}

std::vector<std::uint32_t> XcbWindowList::stackingBottomToTop()
{
    // Up to 65536 window ids. `words()` is empty when the root has no such 32-bit property, which
    // `windows()` takes to mean that no EWMH window manager runs.
    return reader_.ask(WindowQuestion::property(root_, atoms()["_NET_CLIENT_LIST_STACKING"], XCB_ATOM_WINDOW, 65536))
        .words();
}

// Without an EWMH window manager: the root's children bottom to top; a child that isn't a client
// itself (a window manager's frame) stands for the first of its children that is.
std::vector<std::uint32_t> XcbWindowList::clientsFromTree()
{
    const xcb_atom_t wmState = atoms()["WM_STATE"];
    // A window counts as a client when it carries WM_STATE. One batch per call, and the flags line
    // up with `windows` index for index.
    const auto clientsAmong = [&](const std::vector<std::uint32_t>& windows) {
        std::vector<WindowQuestion> questions;
        for (std::uint32_t window : windows)
            questions.push_back(WindowQuestion::property(window, wmState, wmState, 2));
        std::vector<bool> clients;
        for (const WindowAnswer& state : reader_.ask(questions))
            clients.push_back(state.present());
        return clients;
    };
    const WindowAnswer tree = reader_.ask(WindowQuestion::tree(root_));
    const std::vector<std::uint32_t>& children = tree.children;
    const std::vector<bool> placed = clientsAmong(children);
    // The frames' children, all asked at once.
    std::vector<WindowQuestion> frameQuestions;
    // Trees are asked only for non-client children, in order, so the k-th frame answer belongs to
    // the k-th unplaced child; the merge loop below relies on that.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (!placed[i])
            frameQuestions.push_back(WindowQuestion::tree(children[i]));
    const std::vector<WindowAnswer> frames = reader_.ask(frameQuestions);
    std::vector<std::uint32_t> inner;
    // Grandchildren are flattened frame by frame, so `innerAt` can walk `innerPlaced` in the same
    // order.
    for (const WindowAnswer& frame : frames)
        inner.insert(inner.end(), frame.children.begin(), frame.children.end());
    const std::vector<bool> innerPlaced = clientsAmong(inner);

    std::vector<std::uint32_t> clients;
    std::size_t frame = 0;
    std::size_t innerAt = 0;
    // For example, children [A client, F1, F2], F1 holding [x, y client] and F2 holding [z]: inner
    // is [x, y, z], flags are [no, yes, no], and the result is [A, y]. F2 contributes nothing.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (placed[i]) {
            clients.push_back(children[i]);
            continue;
        }
        const std::vector<std::uint32_t>& grandchildren = frames[frame++].children;
        for (std::size_t j = 0; j < grandchildren.size(); ++j)
            if (innerPlaced[innerAt + j]) {
                clients.push_back(grandchildren[j]);
                break;
            }
        // Advances by the whole frame even after the break, keeping `innerAt` aligned with the
        // next frame's grandchildren.
        innerAt += grandchildren.size();
    }
    return clients;
}

// Where `window` stands among the ordinary windows stacked above it. Docks and panels that stay
// on top don't count: raising can't put anything above them. Without the stacking hint nothing
// is known to be above it.
XcbWindowList::Standing XcbWindowList::standing(const ScreenWindow& window)
{
    // Defaults hold when the window isn't in the stacking list, as when there is no hint at all.
    Standing standing;
    const std::vector<std::uint32_t> stacking = stackingBottomToTop();
    const auto at = std::find(stacking.begin(), stacking.end(), window.id);
    if (at == stacking.end())
        return standing;
    // Each window above costs one `describe` round trip.
    for (auto above = at + 1; above != stacking.end(); ++above) {
        const std::optional<ScreenWindow> other = describe(*above);
        if (!other || !other->visible)
            continue;
        // Only these three kinds are ordinary windows; every other kind leaves `topmost` and
        // `covered` untouched.
        if (other->kind != WindowKind::normal && other->kind != WindowKind::dialog
            && other->kind != WindowKind::utility)
            continue;
        standing.topmost = false;
        // Overlap is judged on frames, so decorations and shadows count.
        if (!intersection(window.frame, other->frame).isEmpty())
            standing.covered = true;
    }
    return standing;
}

std::optional<std::uint32_t> XcbWindowList::activeId()
{
    const auto ids
        = reader_.ask(WindowQuestion::property(root_, atoms()["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW, 1)).words();
    // A missing property and an explicit None both mean that no window is active.
    if (ids.empty() || ids.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return ids.front();
}

std::optional<ScreenWindow> XcbWindowList::describe(std::uint32_t id)
{
    // One round trip a window.
    const auto property = [&](const char* name, std::uint32_t type, std::uint32_t words = 1024) {
        return WindowQuestion::property(id, atoms()[name], type, words);
    };
    // The bindings take the answers in the array's order, so a question added to the array needs a
    // binding at the same place.
    const auto [attributes, geometry, origin, netName, name, wmClass, pid, extents, shadow, types, states, wmState]
        = reader_.ask(std::array {
            WindowQuestion::attributes(id),
            WindowQuestion::geometry(id),
            WindowQuestion::origin(id),
            property("_NET_WM_NAME", atoms()["UTF8_STRING"]),
            WindowQuestion::property(id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
            WindowQuestion::property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
            property("_NET_WM_PID", XCB_ATOM_CARDINAL, 1),
            property("_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4),
            property("_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4),
            property("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32),
            property("_NET_WM_STATE", XCB_ATOM_ATOM, 64),
            property("WM_STATE", atoms()["WM_STATE"], 2),
        });
    // A window that closed meanwhile answers none of it.
    if (!attributes.ok || !geometry.ok || !origin.ok)
        return std::nullopt;

    ScreenWindow window;
    window.id = id;
    // Prefers the UTF8_STRING _NET_WM_NAME and falls back to WM_NAME of any type; `text()` yields
    // only 8-bit values.
    window.title = netName.text();
    if (window.title.empty())
        window.title = name.text();
    const WmClass classes = wmClass.wmClass();
    window.instanceName = classes.instance;
    // Named as a person knows the application, not by its program's instance name.
    window.applicationName
        = ApplicationName::forWindow(classes.className, window.instanceName, installedDesktopEntries());
    // A pid of 0, or a missing one, leaves `window.pid` unset.
    if (const auto pids = pid.words(); !pids.empty() && pids.front() > 0)
        window.pid = pids.front();

    // Anything other than exactly four words gives empty insets.
    const auto insets = [](const WindowAnswer& answer) {
        const auto sides = answer.words();
        if (sides.size() != 4)
            return EdgeInsets {};
        // Caps each side at 1048576 before the cast to int, so 0xFFFFFFFF becomes 1048576 rather
        // than a negative inset.
        const auto side = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 20)); };
        return EdgeInsets { side(sides[0]), side(sides[1]), side(sides[2]), side(sides[3]) };
    };
    // The position comes from the translated origin on the root, because the geometry's x and y
    // are relative to the parent, which is often a frame.
    window.content = { origin.origin.x, origin.origin.y, geometry.rect.width, geometry.rect.height };
    window.frame = WindowCaptureGeometry::frameOf(window.content, insets(extents), insets(shadow));

    // Normal is kept when the window lists no type, or no type from kTypes.
    window.kind = WindowKind::normal;
    // The first of the window's types that kTypes knows wins, and unknown atoms are skipped: [an
    // unlisted atom, DIALOG, NORMAL] gives dialog.
    for (std::uint32_t type : types.words()) {
        bool known = false;
        for (const TypeName& name : kTypes)
            if (type == atoms()[name.atom]) {
                window.kind = name.kind;
                known = true;
                break;
            }
        if (known)
            break;
    }
    // Hidden when _NET_WM_STATE lists HIDDEN or WM_STATE's first word is Iconic (3); visible also
    // needs the window to be mapped and viewable.
    bool hidden = false;
    const xcb_atom_t hiddenState = atoms()["_NET_WM_STATE_HIDDEN"];
    for (std::uint32_t state : states.words())
        hidden = hidden || state == hiddenState;
    if (const auto icccm = wmState.words(); !icccm.empty())
        hidden = hidden || icccm.front() == kIconicState;
    window.visible = attributes.viewable && !hidden;
    return window;
}

Expected<std::vector<ScreenWindow>, CaptureFailure> XcbWindowList::windows()
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    std::vector<std::uint32_t> ids = stackingBottomToTop();
    // Records which source this call used, for `usesStackingHint`.
    stackingHint_ = !ids.empty();
    if (ids.empty())
        ids = clientsFromTree();
    std::vector<ScreenWindow> found;
    // Reversed so the topmost window comes first. Ids that `describe` can't read, such as windows
    // closed meanwhile, are dropped.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        if (auto window = describe(*id))
            found.push_back(std::move(*window));
    // A connection that broke mid-walk would make every window look closed, so the result is
    // refused rather than returned short.
    if (lost())
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    return found;
}

Expected<std::optional<std::uint32_t>, CaptureFailure> XcbWindowList::activeWindow()
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    return activeId();
}

Expected<ScreenWindow, CaptureFailure> XcbWindowList::window(std::uint32_t id)
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    if (auto found = describe(id))
        return std::move(*found);
    // The window didn't answer its attribute, geometry or origin queries.
    return Unexpected(CaptureFailure { kGone });
}

Expected<ScreenWindow, CaptureFailure> XcbWindowList::bringToFront(std::uint32_t id, std::chrono::milliseconds patience)
{
    // A unique_lock, so the wait below can let go of the mutex.
    std::unique_lock lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kXcbConnectionLost });
    if (!describe(id))
        return Unexpected(CaptureFailure { kGone });

    // Asked as a pager would (source 2), the window manager restores, raises and focuses the
    // window; a map request restores it where no window manager listens. Without one the window
    // is also raised directly.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms()["_NET_ACTIVE_WINDOW"];
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks so the window manager, which selects redirect
    // on the root, receives it; propagation is off.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_map_window(connection_, id);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Sends the three requests now, since none of them has a reply that would flush them.
    xcb_flush(connection_);

    // With zero patience the state is still checked once before giving up.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::optional<ScreenWindow> shown;
    for (;;) {
        std::optional<ScreenWindow> now = describe(id);
        if (!now)
            return Unexpected(CaptureFailure { kGone });
        // Up once the window manager has acted on the request: the window is above every other
        // ordinary window, or it is the active one and nothing covers it.
        if (now->visible) {
            const Standing where = standing(*now);
            // `activeId` costs a round trip only when the window isn't topmost.
            if (where.topmost || (!where.covered && activeId() == id)) {
                shown = std::move(now);
                break;
            }
        }
        // The deadline is checked after a look, so the last look still counts.
        if (std::chrono::steady_clock::now() >= deadline) {
            if (!now->visible)
                return Unexpected(CaptureFailure { "the window couldn't be shown" });
            // Kept below another window (one that stays on top): take what shows.
            shown = std::move(now);
            break;
        }
        // Drops the mutex while sleeping 10 ms so other calls can run meanwhile; the connection is
        // checked again once the lock is back.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
        if (lost())
            return Unexpected(CaptureFailure { kXcbConnectionLost });
    }
    return std::move(*shown);
}

} // namespace zorv
