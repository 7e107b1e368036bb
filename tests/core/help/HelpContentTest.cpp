/*
 * Tests the help book: its topics and items, the shortcut keys shown in items, the search, and the
 * shortcuts page. The book is built by HelpContent::topics from a lookup that gives the current
 * shortcut for each action, so the tests pass defaults() or a changed copy of it to see the keys
 * follow.
 */
#include "core/help/HelpContent.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The shortcuts a fresh installation has.
std::optional<Shortcut> defaults(HotkeyAction action)
{
    // Actions missing from this table have no default shortcut, and the lookup returns nullopt for
    // them.
    static const std::map<HotkeyAction, Shortcut> table {
        { HotkeyAction::fullscreen, { 18, Shortcut::command | Shortcut::shift, "1" } },
        { HotkeyAction::area, { 19, Shortcut::command | Shortcut::shift, "2" } },
        { HotkeyAction::recognizeText, { 31, Shortcut::command | Shortcut::option | Shortcut::control, "O" } },
        { HotkeyAction::reopenLast, { 14, Shortcut::command | Shortcut::shift, "E" } },
        { HotkeyAction::recordScreen, { 18, Shortcut::command | Shortcut::shift | Shortcut::option, "1" } },
        { HotkeyAction::recordArea, { 19, Shortcut::command | Shortcut::shift | Shortcut::option, "2" } },
    };
    const auto found = table.find(action);
    return found == table.end() ? std::nullopt : std::optional<Shortcut>(found->second);
}

// Returns the first item with the given title across all topics, or nullptr when none has it;
// tests assert non-null before dereferencing it.
const HelpItem* item(const std::vector<HelpTopic>& topics, const std::string& title)
{
    for (const HelpTopic& topic : topics)
        for (const HelpItem& candidate : topic.items)
            if (candidate.title == title)
                return &candidate;
    return nullptr;
}

using Titles = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Reduces topics to their titles and item titles, so that whole search results can be compared
// with a single EXPECT_EQ.
Titles titles(const std::vector<HelpTopic>& topics)
{
    Titles out;
    for (const HelpTopic& topic : topics) {
        std::vector<std::string> items;
        for (const HelpItem& i : topic.items)
            items.push_back(i.title);
        out.emplace_back(topic.title, items);
    }
    return out;
}

TEST(HelpContent, ElevenTopicsWithTheirItemsAndTheDefaultLiveKeys)
{
    const std::vector<HelpTopic> book = HelpContent::topics(defaults);
    const std::vector<std::string> ids { "start", "capture", "draw", "notes", "redact", "select", "crop", "measure",
        "present", "share", "record" };
    // These counts follow the order of ids; they add up to the 68 checked below.
    const std::vector<std::size_t> counts { 6, 8, 6, 4, 3, 9, 3, 4, 10, 7, 8 };
    ASSERT_EQ(book.size(), ids.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < book.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(book[i].id, ids[i]);
        EXPECT_EQ(book[i].items.size(), counts[i]);
        EXPECT_FALSE(book[i].intro.empty());
        total += book[i].items.size();
    }
    EXPECT_EQ(total, 68u);

    // Modifiers are shown as Ctrl, Alt, Shift, Super in that order, with command shown as Super
    // and option as Alt. Stop recording shows the screen-recording keys. Items for actions without
    // a default shortcut show no keys.
    const std::pair<const char*, std::vector<std::string>> live[] = {
        { "Capture an area", { "Shift+Super+2" } },
        { "Capture the screen", { "Shift+Super+1" } },
        { "Open the editor", { "Shift+Super+E" } },
        { "Recognize text", { "Ctrl+Alt+Super+O" } },
        { "Record an area", { "Alt+Shift+Super+2" } },
        { "Stop recording", { "Alt+Shift+Super+1" } },
        { "Capture a window", {} },
        { "Repeat the last area", {} },
        { "Capture the active window", {} },
        { "Scrolling capture", {} },
        { "Pick a color", {} },
        { "Pause", {} },
    };
    for (const auto& [title, keys] : live) {
        SCOPED_TRACE(title);
        const HelpItem* found = item(book, title);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->keys, keys);
    }
    // Fixed keys that are not hotkeys are listed as well.
    EXPECT_EQ(item(book, "Fine-tune a selection")->keys, (std::vector<std::string> { "Left", "Right", "Up", "Down" }));
    EXPECT_EQ(item(book, "Undo and redo")->keys, (std::vector<std::string> { "Ctrl+Z", "Ctrl+Shift+Z" }));
}

TEST(HelpContent, DistancesAreGivenInPixels)
{
    // The overlay, the editor and the preferences all measure in pixels; so does the book.
    const std::regex inPoints(R"(\b[0-9]+ ?(pt|points?)\b)");
    for (const HelpTopic& topic : HelpContent::topics(defaults)) {
        EXPECT_FALSE(std::regex_search(topic.intro, inPoints)) << topic.intro;
        for (const HelpItem& shown : topic.items)
            EXPECT_FALSE(std::regex_search(shown.detail, inPoints)) << shown.detail;
    }
    EXPECT_NE(item(HelpContent::topics(defaults), "Fine-tune a selection")->detail.find("1 pixel, or 10 pixels"),
        std::string::npos);
}

TEST(HelpContent, LiveKeysFollowTheShortcutsAndEveryBuildHasNewIds)
{
    // Clears only the area shortcut and keeps every other default.
    const auto cleared
        = [](HotkeyAction action) { return action == HotkeyAction::area ? std::nullopt : defaults(action); };
    const std::vector<HelpTopic> withoutArea = HelpContent::topics(cleared);
    const HelpItem* area = item(withoutArea, "Capture an area");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->keys.empty());
    // With no key bound, the detail text mentions no key either.
    EXPECT_EQ(area->detail, "Drag over what you want. Esc cancels.");

    const std::vector<HelpTopic> first = HelpContent::topics(defaults);
    const std::vector<HelpTopic> second = HelpContent::topics(defaults);
    // Two builds of the book match in keys, title and detail, but every item gets a new id each
    // time.
    for (std::size_t t = 0; t < first.size(); ++t)
        for (std::size_t i = 0; i < first[t].items.size(); ++i) {
            const HelpItem& a = first[t].items[i];
            const HelpItem& b = second[t].items[i];
            EXPECT_NE(a.id, b.id);
            EXPECT_EQ(std::tie(a.keys, a.title, a.detail), std::tie(b.keys, b.title, b.detail));
        }
    EXPECT_EQ(HelpContent::shortcutsTopic().id, "shortcuts");
    EXPECT_EQ(HelpContent::shortcutsTopic().title, "All shortcuts");
    // The shortcuts topic is a fixed entry with no items of its own.
    EXPECT_TRUE(HelpContent::shortcutsTopic().items.empty());
}

TEST(HelpContent, SearchMatchesEveryWordAsAPlainSubstring)
{
    const std::vector<HelpTopic> book = HelpContent::topics(defaults);
    struct Row {
        const char* name;
        const char* query;
        Titles expected;
    };
    // Each word of the query must occur, ignoring case, as a plain substring of an item's title,
    // keys or detail, or of its topic's title; it need not be a whole word. Results keep the
    // book's order and drop topics with no match.
    const Row rows[] = {
        { "crop_also_inside_words", "crop",
            { { "Selecting shapes", { "Undo and redo" } },
                { "Crop and canvas", { "Crop", "Add room", "Outside the image" } },
                { "Screen recording", { "Extras" } } } },
        { "two_words_must_both_match", "crop undo", { { "Selecting shapes", { "Undo and redo" } } } },
        // Keys are matched as plain text too, so "ctrl+s" also finds Ctrl+Shift+….
        { "keys_lowercased", "ctrl+s",
            { { "Selecting shapes", { "Undo and redo" } }, { "Present and Beautify", { "Switch to Present" } },
                { "Copy, save and pin", { "Save", "Save as" } } } },
        { "keys_as_typed_in_capitals", "Ctrl+S",
            { { "Selecting shapes", { "Undo and redo" } }, { "Present and Beautify", { "Switch to Present" } },
                { "Copy, save and pin", { "Save", "Save as" } } } },
        { "alt_key_and_a_word", "ctrl+alt+s project", { { "Copy, save and pin", { "Save project" } } } },
        { "unknown_word", "zyzzyva", {} },
        { "topic_title_counts", "measure and color stamp", { { "Measure and color", { "Stamp a measurement" } } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(HelpContent::search(row.query, book)), row.expected);
    }
    // The intro is not searched: "portfolio" is only in Present's intro.
    EXPECT_TRUE(HelpContent::search("portfolio", book).empty());
}

TEST(HelpContent, OnlyTextBeyondSpacesStartsASearch)
{
    // Spaces and tabs, no-break and em spaces included, are not a search.
    EXPECT_FALSE(HelpContent::isSearch(""));
    EXPECT_FALSE(HelpContent::isSearch("   \t "));
    EXPECT_FALSE(HelpContent::isSearch("\u00A0\u2003"));
    EXPECT_TRUE(HelpContent::isSearch("  crop "));
    // A line break on its own counts as search text.
    EXPECT_TRUE(HelpContent::isSearch("\n"));
    // The title quotes the query exactly as typed, spaces included.
    EXPECT_EQ(HelpContent::resultsTitle(" crop "), "Results for \u201C crop \u201D");
    EXPECT_EQ(HelpContent::kNothingMatches,
        "Nothing matches. Try a tool name like \u201Ccrop\u201D, or a key like \u201CCtrl+S\u201D.");
}

TEST(HelpContent, ShortcutsPageKeepsTopicsWithKeyedItemsOnly)
{
    // Only items with keys are kept, and topics left with no items are dropped.
    const std::vector<HelpTopic> keyed = HelpContent::keyedItems(HelpContent::topics(defaults));
    ASSERT_FALSE(keyed.empty());
    EXPECT_EQ(keyed.front().title, "Getting started");
    const std::vector<std::string> start { "Capture an area", "Capture the screen", "Open the editor" };
    EXPECT_EQ(titles({ keyed.front() }).front().second, start);
    for (const HelpTopic& topic : keyed) {
        SCOPED_TRACE(topic.id);
        for (const HelpItem& i : topic.items)
            EXPECT_FALSE(i.keys.empty());
    }

    const std::vector<HelpTopic> book = HelpContent::topics(defaults);
    EXPECT_EQ(HelpContent::topicOrFirst("draw", book).title, "Drawing");
    // An unknown id or no id at all gives the first topic.
    EXPECT_EQ(HelpContent::topicOrFirst("nope", book).id, "start");
    EXPECT_EQ(HelpContent::topicOrFirst(std::nullopt, book).id, "start");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
