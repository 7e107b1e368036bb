#include "platform/x11/XcbWindowList.h"

#include "platform/capture/DesktopEntries.h"

#include "core/image/ImageCrop.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zorv {

namespace {

// ICCCM WM_STATE values.
constexpr std::uint32_t kIconicState = 3;

constexpr const char* kLost = "the connection to the X11 display was lost";
constexpr const char* kGone = "the window was closed";

// EWMH window types in the order a window's list is read (its first known type wins).
struct TypeName {
    const char* atom;
    WindowKind kind;
};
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

XcbReply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (reply && reply->type == XCB_ATOM_NONE)
        reply.reset();
    return reply;
}

template <class T> std::vector<T> values(const xcb_get_property_reply_t* reply)
{
    std::vector<T> out;
    if (!reply || reply->format != sizeof(T) * 8)
        return out;
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(T));
    const T* data = static_cast<const T*>(xcb_get_property_value(reply));
    out.assign(data, data + std::max(count, 0));
    return out;
}

std::string text(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
        static_cast<std::size_t>(std::max(xcb_get_property_value_length(reply), 0)));
}

} // namespace

std::unique_ptr<XcbWindowList> XcbWindowList::connect(std::string* failure)
{
    const std::optional<XcbDisplayConnection> display = connectToDisplay(failure);
    if (!display)
        return nullptr;
    return std::unique_ptr<XcbWindowList>(new XcbWindowList(display->connection, display->screen->root));
}

namespace {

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
    , atoms_(connection, listAtomNames())
{
}

XcbWindowList::~XcbWindowList()
{
    xcb_disconnect(connection_);
}

bool XcbWindowList::lost() const
{
    return xcb_connection_has_error(connection_) != 0;
}

std::vector<std::uint32_t> XcbWindowList::stackingBottomToTop()
{
    auto reply = property(
        connection_, askProperty(connection_, root_, atoms_["_NET_CLIENT_LIST_STACKING"], XCB_ATOM_WINDOW, 65536));
    return values<std::uint32_t>(reply.get());
}

// Without an EWMH window manager: the root's children bottom to top; a child that isn't a client
// itself (a window manager's frame) stands for the first of its children that is.
std::vector<std::uint32_t> XcbWindowList::clientsFromTree()
{
    std::vector<std::uint32_t> clients;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return clients;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const xcb_atom_t wmState = atoms_["WM_STATE"];
    for (int i = 0; i < count; ++i) {
        if (property(connection_, askProperty(connection_, children[i], wmState, wmState, 2))) {
            clients.push_back(children[i]);
            continue;
        }
        XcbReply<xcb_query_tree_reply_t> inner(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, children[i]), nullptr));
        if (!inner)
            continue;
        const xcb_window_t* grandchildren = xcb_query_tree_children(inner.get());
        for (int j = 0; j < xcb_query_tree_children_length(inner.get()); ++j)
            if (property(connection_, askProperty(connection_, grandchildren[j], wmState, wmState, 2))) {
                clients.push_back(grandchildren[j]);
                break;
            }
    }
    return clients;
}

// Where `window` stands among the ordinary windows stacked above it. Docks and panels that stay
// on top don't count: raising can't put anything above them. Without the stacking hint nothing
// is known to be above it.
XcbWindowList::Standing XcbWindowList::standing(const ScreenWindow& window)
{
    Standing standing;
    const std::vector<std::uint32_t> stacking = stackingBottomToTop();
    const auto at = std::find(stacking.begin(), stacking.end(), window.id);
    if (at == stacking.end())
        return standing;
    for (auto above = at + 1; above != stacking.end(); ++above) {
        const std::optional<ScreenWindow> other = describe(*above);
        if (!other || !other->visible)
            continue;
        if (other->kind != WindowKind::normal && other->kind != WindowKind::dialog
            && other->kind != WindowKind::utility)
            continue;
        standing.topmost = false;
        if (!intersection(window.frame, other->frame).isEmpty())
            standing.covered = true;
    }
    return standing;
}

std::optional<std::uint32_t> XcbWindowList::activeId()
{
    auto reply
        = property(connection_, askProperty(connection_, root_, atoms_["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW, 1));
    const auto ids = values<std::uint32_t>(reply.get());
    if (ids.empty() || ids.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return ids.front();
}

std::optional<ScreenWindow> XcbWindowList::describe(std::uint32_t id)
{
    xcb_connection_t* c = connection_;
    // Every question first, then the answers: one round trip a window.
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto translateCookie = xcb_translate_coordinates(c, id, root_, 0, 0);
    const auto netNameCookie = askProperty(c, id, atoms_["_NET_WM_NAME"], atoms_["UTF8_STRING"]);
    const auto nameCookie = askProperty(c, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    const auto classCookie = askProperty(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto pidCookie = askProperty(c, id, atoms_["_NET_WM_PID"], XCB_ATOM_CARDINAL, 1);
    const auto extentsCookie = askProperty(c, id, atoms_["_NET_FRAME_EXTENTS"], XCB_ATOM_CARDINAL, 4);
    const auto shadowCookie = askProperty(c, id, atoms_["_GTK_FRAME_EXTENTS"], XCB_ATOM_CARDINAL, 4);
    const auto typeCookie = askProperty(c, id, atoms_["_NET_WM_WINDOW_TYPE"], XCB_ATOM_ATOM, 32);
    const auto stateCookie = askProperty(c, id, atoms_["_NET_WM_STATE"], XCB_ATOM_ATOM, 64);
    const auto wmStateCookie = askProperty(c, id, atoms_["WM_STATE"], atoms_["WM_STATE"], 2);

    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    auto netName = property(c, netNameCookie);
    auto name = property(c, nameCookie);
    auto wmClass = property(c, classCookie);
    auto pid = property(c, pidCookie);
    auto extents = property(c, extentsCookie);
    auto shadow = property(c, shadowCookie);
    auto types = property(c, typeCookie);
    auto states = property(c, stateCookie);
    auto wmState = property(c, wmStateCookie);
    // A window that closed meanwhile answers none of it.
    if (!attributes || !geometry || !origin)
        return std::nullopt;

    ScreenWindow window;
    window.id = id;
    window.title = text(netName.get());
    if (window.title.empty())
        window.title = text(name.get());
    // WM_CLASS is "instance\0class\0".
    const std::string classes = text(wmClass.get());
    const std::size_t split = classes.find('\0');
    window.instanceName = classes.substr(0, split);
    if (split != std::string::npos) {
        std::string cls = classes.substr(split + 1);
        if (const std::size_t end = cls.find('\0'); end != std::string::npos)
            cls.resize(end);
        window.applicationName = cls;
    }
    // Named as a person knows the application, not by its program's instance name.
    window.applicationName
        = ApplicationName::forWindow(window.applicationName, window.instanceName, installedDesktopEntries());
    if (const auto pids = values<std::uint32_t>(pid.get()); !pids.empty() && pids.front() > 0)
        window.pid = pids.front();

    const auto insets = [](const xcb_get_property_reply_t* reply) {
        const auto sides = values<std::uint32_t>(reply);
        if (sides.size() != 4)
            return EdgeInsets {};
        const auto side = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 20)); };
        return EdgeInsets { side(sides[0]), side(sides[1]), side(sides[2]), side(sides[3]) };
    };
    window.content = { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    window.frame = WindowCaptureGeometry::frameOf(window.content, insets(extents.get()), insets(shadow.get()));

    window.kind = WindowKind::normal;
    const auto typeList = values<std::uint32_t>(types.get());
    for (std::uint32_t type : typeList) {
        bool known = false;
        for (const TypeName& name : kTypes)
            if (type == atoms_[name.atom]) {
                window.kind = name.kind;
                known = true;
                break;
            }
        if (known)
            break;
    }
    bool hidden = false;
    const xcb_atom_t hiddenState = atoms_["_NET_WM_STATE_HIDDEN"];
    for (std::uint32_t state : values<std::uint32_t>(states.get()))
        hidden = hidden || state == hiddenState;
    if (const auto icccm = values<std::uint32_t>(wmState.get()); !icccm.empty())
        hidden = hidden || icccm.front() == kIconicState;
    window.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
    return window;
}

Expected<std::vector<ScreenWindow>, CaptureFailure> XcbWindowList::windows()
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kLost });
    std::vector<std::uint32_t> ids = stackingBottomToTop();
    stackingHint_ = !ids.empty();
    if (ids.empty())
        ids = clientsFromTree();
    std::vector<ScreenWindow> found;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        if (auto window = describe(*id))
            found.push_back(std::move(*window));
    if (lost())
        return Unexpected(CaptureFailure { kLost });
    return found;
}

Expected<std::optional<std::uint32_t>, CaptureFailure> XcbWindowList::activeWindow()
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kLost });
    return activeId();
}

Expected<ScreenWindow, CaptureFailure> XcbWindowList::window(std::uint32_t id)
{
    std::lock_guard lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kLost });
    if (auto found = describe(id))
        return std::move(*found);
    return Unexpected(CaptureFailure { kGone });
}

Expected<ScreenWindow, CaptureFailure> XcbWindowList::bringToFront(std::uint32_t id, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    if (lost())
        return Unexpected(CaptureFailure { kLost });
    if (!describe(id))
        return Unexpected(CaptureFailure { kGone });

    // Asked as a pager would (source 2), the window manager restores, raises and focuses the
    // window; a map request restores it where no window manager listens. Without one the window
    // is also raised directly.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms_["_NET_ACTIVE_WINDOW"];
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_map_window(connection_, id);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_);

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
            if (where.topmost || (!where.covered && activeId() == id)) {
                shown = std::move(now);
                break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (!now->visible)
                return Unexpected(CaptureFailure { "the window couldn't be shown" });
            // Kept below another window (one that stays on top): take what shows.
            shown = std::move(now);
            break;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
        if (lost())
            return Unexpected(CaptureFailure { kLost });
    }
    return std::move(*shown);
}

} // namespace zorv
