/*
 * Answers batches of questions about windows over an X connection. `ask` first sends every request
 * of a batch and keeps each sequence number, then collects the replies in the same order into the
 * caller's answers, so a batch costs one round trip. The vector and single-question overloads, and
 * the array one, all funnel into the span form. `WindowAnswer` decodes property bytes afterwards,
 * and `topLevelOf` climbs parents one query at a time.
 */
#include "platform/x11/XcbWindowReader.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zorv {

std::vector<std::uint32_t> WindowAnswer::words() const
{
    std::vector<std::uint32_t> out;
    // Only 32-bit properties yield words. Any trailing partial word is dropped by the division,
    // and memcpy avoids reading the string's bytes as misaligned integers.
    if (!ok || format != 32)
        return out;
    out.resize(value.size() / 4);
    std::memcpy(out.data(), value.data(), out.size() * 4);
    return out;
}

// For "xterm\0XTerm\0" the first split is at 5 and the end at 11, so the class is substr(6, 5),
// "XTerm". With no second nul the class runs to the end; with none at all, everything is the
// instance.
WmClass WindowAnswer::wmClass() const
{
    const std::string names = text();
    const std::size_t split = names.find('\0');
    if (split == std::string::npos)
        return { names, {} };
    const std::size_t end = names.find('\0', split + 1);
    return { names.substr(0, split), names.substr(split + 1, end == std::string::npos ? end : end - split - 1) };
}

XcbWindowReader::XcbWindowReader(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
}

void XcbWindowReader::ask(std::span<const WindowQuestion> questions, std::span<WindowAnswer> answers) const
{
    // Kept as bare sequence numbers because each request has its own cookie type; each one is
    // rebuilt into its matching type when the reply is taken.
    std::vector<unsigned int> sequences;
    sequences.reserve(questions.size());
    for (const WindowQuestion& q : questions) {
        switch (q.ask) {
        case WindowAsk::tree:
            sequences.push_back(xcb_query_tree(connection_, q.window).sequence);
            break;
        case WindowAsk::attributes:
            sequences.push_back(xcb_get_window_attributes(connection_, q.window).sequence);
            break;
        case WindowAsk::geometry:
            sequences.push_back(xcb_get_geometry(connection_, q.window).sequence);
            break;
        case WindowAsk::origin:
            // Translating the window's (0, 0) into root coordinates gives where its own area
            // starts on the root.
            sequences.push_back(xcb_translate_coordinates(connection_, q.window, root_, 0, 0).sequence);
            break;
        case WindowAsk::property:
            sequences.push_back(askProperty(connection_, q.window, q.atom, q.type, q.words).sequence);
            break;
        }
    }
    for (std::size_t i = 0; i < questions.size(); ++i) {
        WindowAnswer& answer = answers[i];
        // `answers` must be at least as long as `questions`. The reset makes a failed reply leave
        // `ok` false with no leftovers from an earlier use.
        answer = {};
        const unsigned int sequence = sequences[i];
        // A window gone since it was named answers with an error, taken here and dropped.
        xcb_generic_error_t* error = nullptr;
        switch (questions[i].ask) {
        case WindowAsk::tree:
            if (XcbReply<xcb_query_tree_reply_t> reply {
                    xcb_query_tree_reply(connection_, xcb_query_tree_cookie_t { sequence }, &error) }) {
                answer.ok = true;
                answer.parent = reply->parent;
                const xcb_window_t* children = xcb_query_tree_children(reply.get());
                answer.children.assign(children, children + xcb_query_tree_children_length(reply.get()));
            }
            break;
        case WindowAsk::attributes:
            if (XcbReply<xcb_get_window_attributes_reply_t> reply { xcb_get_window_attributes_reply(
                    connection_, xcb_get_window_attributes_cookie_t { sequence }, &error) }) {
                answer.ok = true;
                answer.viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
                answer.inputOutput = reply->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
                answer.overrideRedirect = reply->override_redirect != 0;
            }
            break;
        case WindowAsk::geometry:
            if (XcbReply<xcb_get_geometry_reply_t> reply {
                    xcb_get_geometry_reply(connection_, xcb_get_geometry_cookie_t { sequence }, &error) }) {
                answer.ok = true;
                answer.rect = { reply->x, reply->y, reply->width, reply->height };
                answer.border = reply->border_width;
                answer.depth = reply->depth;
            }
            break;
        case WindowAsk::origin:
            if (XcbReply<xcb_translate_coordinates_reply_t> reply { xcb_translate_coordinates_reply(
                    connection_, xcb_translate_coordinates_cookie_t { sequence }, &error) }) {
                answer.ok = true;
                answer.origin = { reply->dst_x, reply->dst_y };
            }
            break;
        case WindowAsk::property:
            if (XcbReply<xcb_get_property_reply_t> reply {
                    xcb_get_property_reply(connection_, xcb_get_property_cookie_t { sequence }, &error) }) {
                answer.ok = true;
                answer.type = reply->type;
                answer.format = reply->format;
                const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
                const int length = xcb_get_property_value_length(reply.get());
                // A negative length is clamped to zero before assigning.
                answer.value.assign(data, static_cast<std::size_t>(length > 0 ? length : 0));
            }
            break;
        }
        std::free(error);
    }
}

std::vector<WindowAnswer> XcbWindowReader::ask(const std::vector<WindowQuestion>& questions) const
{
    std::vector<WindowAnswer> answers(questions.size());
    // Each overload sizes its own answers to match the questions, so the precondition holds.
    ask(std::span<const WindowQuestion>(questions), std::span<WindowAnswer>(answers));
    return answers;
}

WindowAnswer XcbWindowReader::ask(const WindowQuestion& question) const
{
    WindowAnswer answer;
    ask(std::span<const WindowQuestion>(&question, 1), std::span<WindowAnswer>(&answer, 1));
    return answer;
}

std::uint32_t XcbWindowReader::topLevelOf(std::uint32_t window) const
{
    // Climbs at most 16 parents. For W inside frame F inside the root: W's parent is F, then F's
    // parent is the root, so F is returned. The root itself, a missing window, or a deeper nesting
    // gives 0.
    for (int depth = 0; depth < 16 && window != 0; ++depth) {
        const WindowAnswer tree = ask(WindowQuestion::tree(window));
        if (!tree.ok)
            return 0;
        if (tree.parent == root_)
            return window;
        if (window == root_ || tree.parent == XCB_NONE)
            return 0;
        window = tree.parent;
    }
    return 0;
}

} // namespace zorv
