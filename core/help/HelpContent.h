#pragma once

#include "core/shortcut/HotkeyAction.h"
#include "core/shortcut/Shortcut.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// One task or tool of the help book: its keys (one key cap each, maybe none), title and detail.
struct HelpItem {
    // New for every build of the book; it only tells rows of one build apart.
    std::string id;
    std::vector<std::string> keys;
    std::string title;
    std::string detail;
};

struct HelpTopic {
    std::string id;
    std::string title;
    std::string symbol;
    std::string intro;
    std::vector<HelpItem> items;
};

// The built-in help book and its word search. Pure: the live shortcut keys come from the
// lookup the caller passes, so the book can be built and searched without a settings store.
namespace HelpContent {

using ShortcutLookup = std::function<std::optional<Shortcut>(HotkeyAction)>;

// The eleven topics, built anew on every call; items tied to a global action show the
// action's shortcut as it is now, or no keys when it has none.
std::vector<HelpTopic> topics(const ShortcutLookup& shortcutFor);
// "All shortcuts": no items of its own; its page gathers the other topics' keyed items.
const HelpTopic& shortcutsTopic();

// Whether the search field's text starts a search: anything left after trimming white space
// other than line breaks from both ends.
bool isSearch(std::string_view query);
// The topics, in order, that hold at least one item matching every word of the query (lower-
// cased plain substrings of the topic title, item title, detail and keys), each with only its
// matching items. Intros are not searched.
std::vector<HelpTopic> search(std::string_view query, const std::vector<HelpTopic>& topics);
// The topics with at least one keyed item, each with only those items.
std::vector<HelpTopic> keyedItems(const std::vector<HelpTopic>& topics);
// The topic with the id, else the first topic (topics must not be empty).
const HelpTopic& topicOrFirst(const std::optional<std::string>& id, const std::vector<HelpTopic>& topics);

inline constexpr std::string_view kNothingMatches
    = "Nothing matches. Try a tool name like \u201Ccrop\u201D, or a key like \u201CCtrl+S\u201D.";
// "Results for “query”", the query exactly as typed.
std::string resultsTitle(std::string_view query);

} // namespace HelpContent
} // namespace zorv
