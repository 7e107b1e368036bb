#include "platform/x11/XcbWindowStack.h"

#include "platform/capture/WindowList.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>

namespace zorv {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string propertyText(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

XcbWindowStack::XcbWindowStack(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
    wmState_ = internAtom(connection_, "WM_STATE");
    windowType_ = internAtom(connection_, "_NET_WM_WINDOW_TYPE");
    typeNotification_ = internAtom(connection_, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    typeDesktop_ = internAtom(connection_, "_NET_WM_WINDOW_TYPE_DESKTOP");
    ownKind_ = internAtom(connection_, kOwnWindowKindProperty);
    rootPixmap_ = internAtom(connection_, "_XROOTPMAP_ID");
    setRootPixmap_ = internAtom(connection_, "ESETROOT_PMAP_ID");
}

std::vector<StackedWindow> XcbWindowStack::read(const WindowFilter& filter)
{
    std::vector<StackedWindow> windows;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<std::size_t>(count));
    std::vector<xcb_get_geometry_cookie_t> geometries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        attributes[static_cast<std::size_t>(i)] = xcb_get_window_attributes(connection_, children[i]);
        geometries[static_cast<std::size_t>(i)] = xcb_get_geometry(connection_, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attribute(
            xcb_get_window_attributes_reply(connection_, attributes[static_cast<std::size_t>(i)], nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, geometries[static_cast<std::size_t>(i)], nullptr));
        if (!attribute || !geometry || attribute->map_state != XCB_MAP_STATE_VIEWABLE
            || attribute->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        StackedWindow window;
        window.top = children[i];
        const int border = geometry->border_width;
        window.rect = { geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border };
        window.depth = geometry->depth;
        window.overrideRedirect = attribute->override_redirect != 0;
        windows.push_back(window);
    }

    if (!filter.leaveOut.empty()) {
        // Up the tree a level at a time for all of them at once: one round trip a level.
        std::unordered_set<std::uint32_t> tops;
        std::vector<std::uint32_t> climbing;
        for (std::uint32_t id : filter.leaveOut)
            if (id != 0 && id != root_)
                climbing.push_back(id);
        for (int depth = 0; depth < 16 && !climbing.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> asked;
            for (std::uint32_t window : climbing)
                asked.push_back(xcb_query_tree(connection_, window));
            std::vector<std::uint32_t> parents;
            for (std::size_t i = 0; i < climbing.size(); ++i) {
                XcbReply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(connection_, asked[i], nullptr));
                if (!up || up->parent == XCB_NONE)
                    continue;
                if (up->parent == root_)
                    tops.insert(climbing[i]);
                else
                    parents.push_back(up->parent);
            }
            climbing = std::move(parents);
        }
        for (StackedWindow& window : windows)
            window.leftOut = window.leftOut || tops.count(window.top) > 0;
    }
    if (filter.leaveOutOwnWindows || filter.leaveOutDesktopIcons || filter.leaveOutNotifications) {
        findClients(windows);
        applyRules(windows, filter);
    }
    return windows;
}

void XcbWindowStack::findClients(std::vector<StackedWindow>& windows)
{
    // A window the manager placed carries WM_STATE: the top window itself (unmanaged popups,
    // managers that don't reparent) or one of the frame's children.
    std::vector<xcb_get_property_cookie_t> own(windows.size());
    std::vector<xcb_query_tree_cookie_t> trees(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        own[i] = askProperty(connection_, windows[i].top, wmState_, XCB_ATOM_ANY, 1);
        trees[i] = xcb_query_tree(connection_, windows[i].top);
    }
    std::vector<std::vector<xcb_window_t>> inner(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(connection_, own[i], nullptr));
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, trees[i], nullptr));
        if (state && state->type != XCB_ATOM_NONE) {
            windows[i].client = windows[i].top;
            continue;
        }
        if (tree)
            inner[i].assign(xcb_query_tree_children(tree.get()),
                xcb_query_tree_children(tree.get()) + xcb_query_tree_children_length(tree.get()));
    }
    std::vector<std::vector<xcb_get_property_cookie_t>> states(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (xcb_window_t child : inner[i])
            states[i].push_back(askProperty(connection_, child, wmState_, XCB_ATOM_ANY, 1));
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (std::size_t c = 0; c < states[i].size(); ++c) {
            XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(connection_, states[i][c], nullptr));
            if (state && state->type != XCB_ATOM_NONE && windows[i].client == 0)
                windows[i].client = inner[i][c];
        }
    // Unmanaged popups without WM_STATE speak for themselves.
    for (StackedWindow& window : windows)
        if (window.client == 0 && window.overrideRedirect)
            window.client = window.top;
}

void XcbWindowStack::applyRules(std::vector<StackedWindow>& windows, const WindowFilter& filter)
{
    struct Asked {
        xcb_get_property_cookie_t wmClass;
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t kind;
    };
    std::vector<Asked> asked(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].client == 0)
            continue;
        asked[i].wmClass = askProperty(connection_, windows[i].client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        asked[i].type = askProperty(connection_, windows[i].client, windowType_, XCB_ATOM_ATOM, 16);
        asked[i].kind = askProperty(connection_, windows[i].client, ownKind_, XCB_ATOM_STRING);
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        StackedWindow& window = windows[i];
        if (window.client == 0)
            continue;
        const std::string classes = propertyText(connection_, asked[i].wmClass);
        const std::string kind = propertyText(connection_, asked[i].kind);
        bool notification = false;
        bool desktop = false;
        XcbReply<xcb_get_property_reply_t> types(xcb_get_property_reply(connection_, asked[i].type, nullptr));
        if (types && types->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
            const int n = xcb_get_property_value_length(types.get()) / 4;
            for (int a = 0; a < n; ++a) {
                notification = notification || atoms[a] == typeNotification_;
                desktop = desktop || atoms[a] == typeDesktop_;
            }
        }
        // WM_CLASS is "instance\0class\0".
        const std::size_t split = classes.find('\0');
        const std::string instance = classes.substr(0, split);
        std::string className = split == std::string::npos ? std::string() : classes.substr(split + 1);
        if (!className.empty() && className.back() == '\0')
            className.pop_back();
        const bool own
            = sameText(instance, WindowGrab::kOwnWindowClass) || sameText(className, WindowGrab::kOwnWindowClass);
        if (filter.leaveOutOwnWindows && own
            && std::find(filter.keepOwnKinds.begin(), filter.keepOwnKinds.end(), kind) == filter.keepOwnKinds.end())
            window.leftOut = true;
        if (filter.leaveOutDesktopIcons && desktop)
            window.leftOut = true;
        if (filter.leaveOutNotifications
            && (notification
                || (window.overrideRedirect
                    && (isNotificationDaemonClass(instance) || isNotificationDaemonClass(className)))))
            window.leftOut = true;
    }
}

std::uint32_t XcbWindowStack::topLevelOf(std::uint32_t window)
{
    for (int depth = 0; depth < 16 && window != 0; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == root_)
            return window;
        if (window == root_ || tree->parent == XCB_NONE)
            return 0;
        window = tree->parent;
    }
    return 0;
}

std::uint32_t XcbWindowStack::wallpaper()
{
    for (xcb_atom_t property : { rootPixmap_, setRootPixmap_ }) {
        if (property == XCB_ATOM_NONE)
            continue;
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, askProperty(connection_, root_, property, XCB_ATOM_PIXMAP, 1), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
            return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }
    return 0;
}

} // namespace zorv
