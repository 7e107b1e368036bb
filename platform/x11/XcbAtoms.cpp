#include "platform/x11/XcbAtoms.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

namespace zorv {

XcbAtoms::XcbAtoms(xcb_connection_t* connection, const std::vector<std::string_view>& names, bool onlyIfExists)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (std::string_view name : names)
        cookies.push_back(
            xcb_intern_atom(connection, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms_.emplace(std::string(names[i]), reply ? reply->atom : std::uint32_t { XCB_ATOM_NONE });
    }
}

std::uint32_t XcbAtoms::operator[](std::string_view name) const
{
    const auto found = atoms_.find(name);
    return found == atoms_.end() ? std::uint32_t { XCB_ATOM_NONE } : found->second;
}

std::string atomName(xcb_connection_t* connection, std::uint32_t atom)
{
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply)
        return {};
    return std::string(
        xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

} // namespace zorv
