#include "platform/x11/XcbWindowStack.h"

#include "platform/capture/WindowList.h"
#include "platform/x11/XcbAtoms.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zorv {

namespace {

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

struct XcbWindowStack::Answers {
    std::unordered_map<WindowQuestion, WindowAnswer, WindowQuestionHash> answers;
    // The program's window found in each frame, the first to check next time.
    std::unordered_map<std::uint32_t, std::uint32_t> clients;
};

// The questions of one read. A question not answered yet in this read is noted for the next
// batch and meanwhile answered from the last read, so that the questions that follow from it
// go in the same batch. The read is done once a pass needs nothing it hasn't been told afresh.
class XcbWindowStack::Round {
public:
    Round(const XcbWindowReader& reader, const Answers& last)
        : reader_(reader)
        , last_(last)
    {
    }

    const WindowAnswer* tree(std::uint32_t window) { return find(WindowQuestion::tree(window)); }
    const WindowAnswer* attributes(std::uint32_t window) { return find(WindowQuestion::attributes(window)); }
    const WindowAnswer* geometry(std::uint32_t drawable) { return find(WindowQuestion::geometry(drawable)); }
    const WindowAnswer* property(std::uint32_t window, std::uint32_t atom, std::uint32_t type, std::uint32_t words)
    {
        return find(WindowQuestion::property(window, atom, type, words));
    }

    // The client the last read found in `frame`; 0 when none.
    std::uint32_t lastClient(std::uint32_t frame) const
    {
        const auto it = last_.clients.find(frame);
        return it == last_.clients.end() ? 0 : it->second;
    }
    void foundClient(std::uint32_t frame, std::uint32_t client) { fresh_.clients[frame] = client; }
    void startPass() { fresh_.clients.clear(); }

    bool complete() const { return pending_.empty(); }
    // From now on, what this read hasn't been told counts as unknown.
    void stopGuessing() { guessing_ = false; }
    // Asks every noted question at once and takes the answers.
    void askPending()
    {
        std::vector<WindowAnswer> answers = reader_.ask(pending_);
        for (std::size_t i = 0; i < pending_.size(); ++i)
            fresh_.answers.insert_or_assign(pending_[i], std::move(answers[i]));
        pending_.clear();
        noted_.clear();
    }
    Answers takeAnswers() { return std::move(fresh_); }

private:
    const WindowAnswer* find(const WindowQuestion& question)
    {
        if (auto it = fresh_.answers.find(question); it != fresh_.answers.end())
            return &it->second;
        if (noted_.insert(question).second)
            pending_.push_back(question);
        if (!guessing_)
            return nullptr;
        auto guess = last_.answers.find(question);
        return guess == last_.answers.end() ? nullptr : &guess->second;
    }

    const XcbWindowReader& reader_;
    const Answers& last_;
    Answers fresh_;
    std::vector<WindowQuestion> pending_;
    std::unordered_set<WindowQuestion, WindowQuestionHash> noted_;
    bool guessing_ = true;
};

XcbWindowStack::XcbWindowStack(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
    , reader_(connection, root)
    , last_(std::make_unique<Answers>())
{
    const XcbAtoms atoms(connection_,
        { "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DESKTOP",
            kOwnWindowKindProperty, "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" });
    wmState_ = atoms["WM_STATE"];
    windowType_ = atoms["_NET_WM_WINDOW_TYPE"];
    typeNotification_ = atoms["_NET_WM_WINDOW_TYPE_NOTIFICATION"];
    typeDesktop_ = atoms["_NET_WM_WINDOW_TYPE_DESKTOP"];
    ownKind_ = atoms[kOwnWindowKindProperty];
    rootPixmap_ = atoms["_XROOTPMAP_ID"];
    setRootPixmap_ = atoms["ESETROOT_PMAP_ID"];
}

XcbWindowStack::~XcbWindowStack() = default;

DesktopStack XcbWindowStack::read(const WindowFilter& filter)
{
    Round round(reader_, *last_);
    // Each pass goes one step further than the last read's answers reach: the root's children,
    // their frames' children, their clients' properties, a left-out window's parents.
    constexpr int kPasses = 24;
    for (int pass = 0;; ++pass) {
        if (pass == kPasses - 1)
            round.stopGuessing();
        DesktopStack stack = compose(round, filter);
        if (round.complete() || pass == kPasses - 1) {
            *last_ = round.takeAnswers();
            return stack;
        }
        round.askPending();
    }
}

const DesktopStack& XcbWindowStack::current(const WindowFilter& filter, bool& readAfresh)
{
    readAfresh = !(cached_ && confirmed_ && !stale_ && filter == cachedFilter_);
    if (!readAfresh)
        return *cached_;
    // The root is watched before its children are read, so none is created unseen.
    constexpr std::uint32_t kRootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (watched_[root_] != kRootEvents) {
        watched_[root_] = kRootEvents;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &kRootEvents);
    }
    stale_ = false;
    cached_ = read(filter);
    cachedFilter_ = filter;
    confirmed_ = watch();
    return *cached_;
}

bool XcbWindowStack::watch()
{
    bool before = true;
    for (const auto& [window, events] : wanted_) {
        auto [known, fresh] = watched_.try_emplace(window, 0);
        if (!fresh && known->second == events)
            continue;
        known->second = events;
        // Unchecked: a window gone meanwhile answers with an error, dropped with the events.
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
        before = false;
    }
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (wanted_.count(it->first)) {
            ++it;
            continue;
        }
        constexpr std::uint32_t kNone = 0;
        xcb_change_window_attributes(connection_, it->first, XCB_CW_EVENT_MASK, &kNone);
        it = watched_.erase(it);
    }
    return before;
}

void XcbWindowStack::take(const xcb_generic_event_t* event)
{
    const auto onRoot = [&](xcb_window_t window) {
        if (window == root_)
            stale_ = true;
    };
    switch (event->response_type & 0x7f) {
    case 0: // an error of an unchecked request: a window gone meanwhile
        return;
    case XCB_PROPERTY_NOTIFY: {
        const xcb_atom_t atom = reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom;
        if (atom == wmState_ || atom == XCB_ATOM_WM_CLASS || atom == windowType_ || atom == ownKind_
            || atom == rootPixmap_ || atom == setRootPixmap_)
            stale_ = true;
        return;
    }
    // Moves, stacking and mapping matter for the root's children only; a frame's decorations
    // come and go with focus and size.
    case XCB_CONFIGURE_NOTIFY:
        return onRoot(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->event);
    case XCB_MAP_NOTIFY:
        return onRoot(reinterpret_cast<const xcb_map_notify_event_t*>(event)->event);
    case XCB_UNMAP_NOTIFY:
        return onRoot(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event);
    case XCB_GRAVITY_NOTIFY:
        return onRoot(reinterpret_cast<const xcb_gravity_notify_event_t*>(event)->event);
    case XCB_CIRCULATE_NOTIFY:
        return onRoot(reinterpret_cast<const xcb_circulate_notify_event_t*>(event)->event);
    default: // windows created, destroyed or moved to another parent, and anything unforeseen
        stale_ = true;
    }
}

DesktopStack XcbWindowStack::compose(Round& round, const WindowFilter& filter)
{
    round.startPass();
    wanted_.clear();
    want(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    DesktopStack stack;
    std::vector<StackedWindow>& windows = stack.windows;
    const auto* tree = round.tree(root_);
    if (tree && tree->ok)
        for (std::uint32_t child : tree->children) {
            const auto* attributes = round.attributes(child);
            if (!attributes || !attributes->ok || !attributes->viewable || !attributes->inputOutput)
                continue;
            const auto* geometry = round.geometry(child);
            if (!geometry || !geometry->ok)
                continue;
            StackedWindow window;
            window.top = child;
            window.rect = geometry->outerRect();
            window.depth = geometry->depth;
            window.border = geometry->border;
            window.overrideRedirect = attributes->overrideRedirect;
            windows.push_back(window);
        }

    if (!filter.leaveOut.empty()) {
        // Up the tree to the root's child; every window's climb goes in the same batches.
        std::unordered_set<std::uint32_t> tops;
        for (std::uint32_t id : filter.leaveOut) {
            std::uint32_t window = id;
            for (int depth = 0; depth < 16 && window != 0 && window != root_; ++depth) {
                const auto* up = round.tree(window);
                if (!up || !up->ok || up->parent == XCB_NONE)
                    break;
                if (up->parent == root_) {
                    tops.insert(window);
                    break;
                }
                // Told when it moves to another parent or goes.
                want(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
                window = up->parent;
            }
        }
        for (StackedWindow& window : windows)
            window.leftOut = window.leftOut || tops.count(window.top) > 0;
    }
    if (filter.leaveOutOwnWindows || filter.leaveOutDesktopIcons || filter.leaveOutNotifications) {
        findClients(round, windows);
        applyRules(round, windows, filter);
    }
    stack.wallpaper = wallpaper(round);
    return stack;
}

void XcbWindowStack::findClients(Round& round, std::vector<StackedWindow>& windows)
{
    // A window the manager placed carries WM_STATE: the top window itself (unmanaged popups,
    // managers that don't reparent) or one of the frame's children.
    const auto placed = [&](std::uint32_t window) {
        const auto* state = round.property(window, wmState_, XCB_ATOM_ANY, 1);
        return state && state->present();
    };
    for (StackedWindow& window : windows) {
        // Told of the top's state and of the clients it takes in or lets go.
        want(window.top, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
        // Asked with the top's own state, so that a frame costs no round trip of its own.
        const auto* tree = round.tree(window.top);
        if (placed(window.top)) {
            window.client = window.top;
            continue;
        }
        if (!tree || !tree->ok)
            continue;
        // A frame's many decorations need no asking while the client found last time is
        // still in it.
        const std::uint32_t last = round.lastClient(window.top);
        const auto& children = tree->children;
        if (last && std::find(children.begin(), children.end(), last) != children.end() && placed(last))
            window.client = last;
        for (auto child = children.begin(); window.client == 0 && child != children.end(); ++child)
            if (*child != last && placed(*child))
                window.client = *child;
        if (window.client)
            round.foundClient(window.top, window.client);
        // The client's properties, or which child becomes one.
        if (window.client && window.client != window.top)
            want(window.client, XCB_EVENT_MASK_PROPERTY_CHANGE);
        if (!window.client)
            for (std::uint32_t child : children)
                want(child, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    // Unmanaged popups without WM_STATE speak for themselves.
    for (StackedWindow& window : windows)
        if (window.client == 0 && window.overrideRedirect)
            window.client = window.top;
}

void XcbWindowStack::applyRules(Round& round, std::vector<StackedWindow>& windows, const WindowFilter& filter)
{
    for (StackedWindow& window : windows) {
        if (window.client == 0)
            continue;
        const auto* classes = round.property(window.client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024);
        const auto* types = round.property(window.client, windowType_, XCB_ATOM_ATOM, 16);
        const auto* kindAnswer = round.property(window.client, ownKind_, XCB_ATOM_STRING, 1024);
        const std::string kind = kindAnswer ? kindAnswer->text() : std::string();
        bool notification = false;
        bool desktop = false;
        if (types)
            for (std::uint32_t atom : types->words()) {
                notification = notification || atom == typeNotification_;
                desktop = desktop || atom == typeDesktop_;
            }
        const auto [instance, className] = classes ? classes->wmClass() : WmClass {};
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

Wallpaper XcbWindowStack::wallpaper(Round& round)
{
    for (xcb_atom_t property : { rootPixmap_, setRootPixmap_ }) {
        if (property == XCB_ATOM_NONE)
            continue;
        const auto* published = round.property(root_, property, XCB_ATOM_PIXMAP, 1);
        const std::vector<std::uint32_t> pixmaps = published ? published->words() : std::vector<std::uint32_t>();
        if (pixmaps.empty())
            continue;
        const auto* size = round.geometry(pixmaps.front());
        if (!size || !size->ok || size->outerRect().isEmpty() || size->depth < 24)
            return {};
        return { pixmaps.front(), size->outerRect().width, size->outerRect().height };
    }
    return {};
}

std::uint32_t XcbWindowStack::topLevelOf(std::uint32_t window)
{
    return reader_.topLevelOf(window);
}

} // namespace zorv
