/*
 * Builds the in-app help book as a list of topics, each a titled list of items with key labels,
 * and offers search and key filtering over it. Rows are written either with fixed key text or as
 * live rows tied to a global hotkey action. topic() resolves live rows through the caller's lookup
 * at build time, so shortcut changes show only in a book built afterwards. search and keyedItems
 * both go through filtered, which keeps book order and drops emptied topics. Every build gives
 * each item a new id.
 */
#include "core/help/HelpContent.h"

#include "core/shortcut/KeyText.h"
#include "core/text/Text.h"
#include "core/util/Uuid.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zorv::HelpContent {
namespace {

// One row of the book as written: fixed keys, or the live keys of a global action.
struct Row {
    // Set only for live rows, whose key list starts empty and is filled from the lookup if it
    // knows the action.
    std::optional<HotkeyAction> live;
    std::vector<std::string> keys;
    std::string title;
    std::string detail;
};

// The key list may be empty for rows that describe a feature reached without a key.
Row fixed(std::vector<std::string> keys, std::string title, std::string detail)
{
    return { std::nullopt, std::move(keys), std::move(title), std::move(detail) };
}

// A live row with no lookup, or whose action has no shortcut, ends up with no keys at all and so
// drops out of keyedItems.
Row live(HotkeyAction action, std::string title, std::string detail)
{
    return { action, {}, std::move(title), std::move(detail) };
}

// The editor's own keys: Ctrl where the global hot keys use Super.
std::string ctrl(const char* key)
{
    // The designated initialiser sets only ctrl, so every other modifier flag keeps its default.
    return KeyText::combination({ .ctrl = true }, key);
}
std::string ctrlShift(const char* key)
{
    return KeyText::combination({ .ctrl = true, .shift = true }, key);
}

HelpTopic topic(const char* id, const char* title, const char* symbol, const char* intro, std::vector<Row> rows,
    const ShortcutLookup& shortcutFor)
{
    // Items start empty and are appended in row order, so each item keeps its row's place within
    // the topic.
    HelpTopic result { id, title, symbol, intro, {} };
    for (Row& row : rows) {
        // The rows vector is a by-value parameter, so moving its strings out leaves nothing the
        // caller still holds.
        std::vector<std::string> keys = std::move(row.keys);
        if (row.live) {
            // The lookup may be an empty function. In that case, or when it returns nothing, the
            // row keeps the keys it was written with, which for a live row is none.
            if (const std::optional<Shortcut> shortcut = shortcutFor ? shortcutFor(*row.live) : std::nullopt)
                keys = { shortcut->displayString() };
        }
        // Ids come from Uuid::generate on each build, so they tell items apart within one book but
        // differ between calls of topics().
        result.items.push_back(
            { Uuid::generate().text(), std::move(keys), std::move(row.title), std::move(row.detail) });
    }
    return result;
}

bool isLineBreak(char32_t c)
{
    // isSearch uses this to stop these characters from being trimmed along with other white space.
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The topics that keep at least one item, each with only the items kept, in book order.
template <class Keep> std::vector<HelpTopic> filtered(const std::vector<HelpTopic>& topics, Keep keep)
{
    std::vector<HelpTopic> result;
    for (const HelpTopic& topic : topics) {
        // The copy keeps the topic's id, title, symbol and intro but starts with no items.
        HelpTopic kept { topic.id, topic.title, topic.symbol, topic.intro, {} };
        for (const HelpItem& item : topic.items)
            if (keep(topic, item))
                kept.items.push_back(item);
        // A topic with nothing kept is left out, so results never show a heading without items.
        if (!kept.items.empty())
            result.push_back(std::move(kept));
    }
    return result;
}

} // namespace

// Every call builds a new book in a fixed topic order. Live rows take their keys from shortcutFor,
// which may be empty.
std::vector<HelpTopic> topics(const ShortcutLookup& shortcutFor)
{
    using A = HotkeyAction;
    std::vector<HelpTopic> book;
    // The first four rows are live, so they show whatever keys are currently set for the capture
    // actions, or none.
    book.push_back(topic("start", "Getting started", "camera.viewfinder",
        "Zorvik lives in the tray. Take a capture, mark it up or beautify it, then copy or save it. While you "
        "work, the clipboard always holds the latest result, so you can paste it anywhere without saving first.",
        {
            live(A::area, "Capture an area", "Drag over what you want. Esc cancels."),
            live(A::fullscreen, "Capture the screen", "Grabs the whole display under the pointer."),
            live(A::anyWindow, "Capture a window", "Highlights the window under the pointer. Click to capture it."),
            live(A::reopenLast, "Open the editor", "Reopens your last capture or recording."),
            fixed({}, "The capture thumbnail",
                "After a capture, a thumbnail shows in the bottom-right corner. Drag it into any app, or use Copy, "
                "Save, Annotate or Beautify on it. Click the image to open the editor."),
            fixed({}, "Change a shortcut",
                "Preferences \u25B8 Shortcuts. Click a field and press the new keys. Anything without a shortcut "
                "is still in the tray menu."),
        },
        shortcutFor));
    // Key names such as "Left" or "Space" are plain text here, not built through KeyText like the
    // Ctrl combinations further down.
    book.push_back(topic("capture", "Capture options", "viewfinder",
        "Everything here is in the tray menu, and any of it can get its own shortcut in Preferences \u25B8 "
        "Shortcuts.",
        {
            fixed({ "Left", "Right", "Up", "Down" }, "Fine-tune a selection",
                "While you select an area, the arrow keys nudge the pointer 1 pixel, or 10 pixels with Shift. "
                "A loupe shows the pixels and color under the pointer."),
            fixed({ "Space" }, "Move the selection",
                "Hold Space while you drag to move the whole box instead of resizing it."),
            live(A::repeatArea, "Repeat the last area", "Captures the same region again."),
            live(A::activeWindow, "Capture the active window",
                "The frontmost window, instantly. Preferences sets what goes behind it: transparent with its "
                "shadow, a solid color, or trimmed tight."),
            live(A::scrollingCapture, "Scrolling capture",
                "Select the part that scrolls, and Zorvik scrolls it and stitches one tall image. Scrolling by "
                "itself needs the X server's XTest extension; without it, you scroll by hand and press Done."),
            fixed({}, "Delayed screenshot",
                "More \u25B8 Delayed Screenshot waits 3, 5 or 10 seconds, so you can open a menu or hover over "
                "something first."),
            live(A::recognizeText, "Recognize text",
                "Drag over text anywhere on screen and it's copied. QR codes and barcodes work too. It all runs on "
                "this computer."),
            live(A::pickColor, "Pick a color",
                "Click any pixel to copy its color. Preferences \u25B8 Editor sets the format: HEX, RGB, HSL or "
                "SwiftUI."),
        },
        shortcutFor));
    // These letters are the tool shortcuts in capitals; forShortcut folds case, so typing 'V' or
    // 'v' picks the same tool as the label says.
    book.push_back(topic("draw", "Drawing", "scribble.variable",
        "Pick a tool from the rail on the left, or press its key. The sidebar shows that tool's color and line "
        "width: set them before you draw, or select a shape afterwards and change it.",
        {
            fixed({ "V" }, "Select", "Click a shape to select it, move it or resize it. More in Selecting shapes."),
            fixed({ "A" }, "Arrow", "Drag from the tail to the point. Hold Shift to snap to 45\u00B0."),
            fixed({ "L" }, "Line", "Hold Shift to snap to 45\u00B0."),
            fixed({ "R" }, "Rectangle", "Drag from corner to corner."),
            fixed({ "O" }, "Oval", "Drag out the box it fits in."),
            fixed({}, "Styles",
                "Save a color and line width you use a lot with Save Current Style in the sidebar. Click a style "
                "to apply it, right-click to delete it."),
        },
        shortcutFor));
    // "1" to "4" are the shortcuts of the four marker tools, in issue, question, like, idea order.
    book.push_back(topic("notes", "Notes and critique", "text.bubble",
        "Text, callouts, numbered badges and critique markers. Callouts and markers go on the same way: drag from "
        "the thing you point at to where the note goes, and a tail points back at it.",
        {
            fixed({ "T" }, "Text", "Click where it goes and type. Enter finishes."),
            fixed({ "K" }, "Callout",
                "Drag from the spot to where the bubble goes, then type. A plain click puts it up and to the "
                "right. Alt- or Ctrl-click leaves off the tail."),
            fixed({ "N" }, "Numbered badge", "Each click places the next number. Good for steps."),
            fixed({ "1", "2", "3", "4" }, "Critique markers",
                "Issue, question, like and idea. Each gets a number and an optional note. They share one button on "
                "the rail, which shows the last one you used."),
        },
        shortcutFor));
    // B, U and S match the shortcuts of the pixelate, blur and spotlight tools.
    book.push_back(topic("redact", "Redact and focus", "eye.slash",
        "These tools hide what you shouldn't share, or pull attention to what matters. Pixelate and blur stay on "
        "in Present mode, so a beautified image never shows what you hid.",
        {
            fixed({ "B" }, "Pixelate", "Drag over the area to hide."),
            fixed({ "U" }, "Blur", "Same as pixelate, but smooth."),
            fixed({ "S" }, "Spotlight", "Drag over what matters. Everything else dims."),
        },
        shortcutFor));
    // Several rows share the key label "Drag" or "Click". search reads keys as text, so searching
    // for "drag" finds all of them.
    book.push_back(topic("select", "Selecting shapes", "cursorarrow.rays",
        "Use the select tool (V) to change shapes after you've drawn them. Anything you change with several shapes "
        "selected is one undo step.",
        {
            fixed({ "Click" }, "Select a shape", "Shows its handles. Drag a handle to resize."),
            fixed({ "Shift", "Click" }, "Add or remove a shape",
                "Shift-click to build up a selection, or to take one out."),
            fixed({ "Drag" }, "Select with a box",
                "Drag on empty canvas. Anything the box touches is selected. Hold Shift to add to what's already "
                "selected."),
            fixed({ ctrl("A") }, "Select everything", "Switches to the select tool and selects every shape."),
            fixed({ "Drag" }, "Move", "Drag any selected shape and everything selected moves with it."),
            fixed({}, "Change color or line",
                "With shapes selected, the sidebar changes all of them. Shapes that don't take that setting are "
                "skipped."),
            fixed({ "Backspace", "Delete" }, "Delete", "Removes everything selected."),
            fixed(
                { ctrl("Z"), ctrlShift("Z") }, "Undo and redo", "Works for every change, including crops and padding."),
            fixed({ "Esc" }, "Deselect",
                "With nothing selected, Esc closes the editor. Preferences \u25B8 Editor sets whether it copies or "
                "saves first."),
        },
        shortcutFor));
    // Only the first row has a key, so it is the only one from this topic that keyedItems keeps.
    book.push_back(topic("crop", "Crop and canvas", "crop",
        "Crop down to the part that matters, or give the image room to breathe.",
        {
            fixed({ "C" }, "Crop",
                "Drag the handles or move the box. Pick a shape like 16:9 in the sidebar. Enter or a double-click "
                "inside applies it. Esc cancels."),
            fixed({}, "Add room",
                "Drag a crop handle past the edge of the image, or click outside the image with text, markers or "
                "shapes, to add room. The new space fills with a color from the image's edge."),
            fixed({}, "Outside the image",
                "The sidebar sets what fills that space (match the edge, white, black or transparent), adds "
                "padding on every side, or resets to the original size."),
        },
        shortcutFor));
    // All four rows carry keys, so the whole topic survives keyedItems.
    book.push_back(
        topic("measure", "Measure and color", "ruler", "Check spacing and colors without leaving the editor.",
            {
                fixed({ "Left", "Right" }, "Measure width",
                    "Hold the key and hover. Zorvik finds the edges and shows the distance in pixels."),
                fixed({ "Up", "Down" }, "Measure height", "The same, vertically. Hold one of each to see both."),
                fixed({ "Click" }, "Stamp a measurement",
                    "Click while holding the key to keep it on the image. Stamps move and delete like any shape."),
                fixed({ "Tab" }, "Copy a color",
                    "Copies the color under the pointer. The status line under the canvas shows it as you hover."),
            },
            shortcutFor));
    // Only the mode switch has keys, so it is the one item of this topic in keyedItems, and search
    // reaches the others through their titles and details.
    book.push_back(topic("present", "Present and Beautify", "sparkles",
        "Present shows the clean capture on a background, ready for a portfolio, a deck or Slack. The crop and any "
        "pixelate or blur stay; arrows, text and markers are hidden, and they're still there when you switch back "
        "to Edit.",
        {
            fixed({ ctrlShift("B") }, "Switch to Present", "Or use the Edit | Present switch in the title bar."),
            fixed({}, "Presets",
                "A gallery of 28 looks in six groups, plus your own. Chips switch groups, hovering a card shows it "
                "on your capture and clicking applies it. Nothing is applied until you pick one, and Present starts "
                "from the last look you used."),
            fixed({}, "Your own presets",
                "Save as Preset keeps the current settings under Yours. After you change something following a "
                "pick, a bar offers Update (for your own) or Reset (for built-in ones), and Save as New. Right-click "
                "one of yours to rename or delete it; a warning triangle means its custom background was deleted."),
            fixed({}, "Background, frame and shape",
                "The Background section has four tabs: Gradient, Shader, Image and Color (transparent included). "
                "Then come a browser or window frame and a fixed shape such as 16:9 or 1600\u00D71200; padding, "
                "corners and shadow are sliders, and Texture adds grain, dots, a grid or lines over the "
                "background. Click a section's header to fold it closed."),
            fixed({}, "Shader backgrounds",
                "Flow, Aurora, Chrome and Halftone are drawn live on this computer. After you pick one, set its "
                "three colors and the Scale, Detail and Variation sliders. In the recording editor, Motion makes "
                "it move behind the video, and exports with Motion take a little longer."),
            fixed({}, "Your own backgrounds",
                "Your backgrounds sit under Yours in the Gradient and Image tabs. Add one with + in Image, or drop "
                "PNG, JPEG, HEIC or SVG files on the Background section; export a frame from Figma first. Right-click "
                "one to edit, rename or delete it; for images, click or drag on the preview to choose what stays in "
                "view, and Blur softens them."),
            fixed({}, "Your own gradients",
                "+ in the Gradient tab makes one: Linear, Radial or Mesh. Click the bar to add a color stop and drag "
                "stops to move them; drag in the preview to set the angle or center, and in Mesh drag the points "
                "to bend the colors and click them to change their color. Colors come from the square, a hex value, "
                "the swatches or the eyedropper anywhere on screen; Edit\u2026 in a custom gradient's context menu "
                "changes it later, and Preferences \u25B8 Backgrounds lists them all to rename, reorder, edit or "
                "delete."),
            fixed({}, "Backgrounds by description",
                "Turn on \u201CAllow agents to manage backgrounds\u201D in Preferences \u25B8 Agents and copy the "
                "set-up for Claude Code, Claude Desktop or another MCP app. Then ask an agent for a background and "
                "it shows up under Yours; agents can only manage backgrounds, and everything stays on this "
                "computer."),
            fixed({}, "What gets copied",
                "In Present, Copy and Save use the beautified image. In Edit, they use the marked-up one. A capture "
                "remembers which mode you left it in."),
            fixed({}, "From the thumbnail",
                "Beautify on the capture thumbnail opens straight into Present with the last look you used."),
        },
        shortcutFor));
    // The F9 label goes through KeyText::keyName as a single key, while the Ctrl and Ctrl-Alt
    // labels go through combination.
    book.push_back(topic("share", "Copy, save and pin", "square.and.arrow.up",
        "Getting the image out. Most of the time you won't need these, since the clipboard keeps up with your edits.",
        {
            fixed({ ctrl("C") }, "Copy", "Copies the image, and a toast confirms it."),
            fixed({ ctrl("S") }, "Save", "Saves straight to your screenshots folder, no dialog."),
            fixed({ ctrlShift("S") }, "Save as", "Pick where it goes and what it's called."),
            fixed({ KeyText::combination({ .ctrl = true, .alt = true }, "S") }, "Save project",
                "A .zorv file that keeps your markup editable. Open it again with Open File or by double-clicking "
                "it."),
            fixed({ ctrl("P") }, "Pin to screen",
                "Floats the image above other windows. Scroll to resize, Alt- or Ctrl-scroll to change opacity."),
            fixed({ ctrl("H") }, "Capture history",
                "Your recent captures and recordings, still editable. Preferences \u25B8 General sets how many of "
                "each to keep."),
            fixed({ KeyText::keyName("F9") }, "Hide the sidebar",
                "More room for the canvas. The same keys bring it back."),
        },
        shortcutFor));
    // One detail string is joined at build time with a KeyText label, so the text shows the same
    // Ctrl-Esc wording as the key columns.
    book.push_back(topic("record", "Screen recording", "record.circle",
        "Record the screen, an area or one window from Record in the tray menu. Recordings save as MP4 or GIF "
        "and land on the clipboard as a file, ready to paste into Slack, Linear or Mail.",
        {
            live(A::recordArea, "Record an area",
                "Drag out the region first. A dashed red outline shows what's recorded; it isn't in the video."),
            live(A::recordScreen, "Stop recording",
                "During a recording the tray icon turns into a stop button with the time. Click it, press "
                    + KeyText::combination({ .ctrl = true }, "Esc")
                    + " or press the same shortcut again to stop; Esc cancels the countdown and otherwise goes "
                      "to the app you're recording."),
            live(A::pauseRecording, "Pause",
                "The button next to stop pauses and resumes. The paused part is left out of the video."),
            fixed({}, "Edit",
                "Click the thumbnail after recording to trim, add zooms, a background, a platform format, pointer "
                "smoothing and motion blur, or pick one of 11 presets (or your own) for all of it at once. Hover a "
                "preset to preview it, and a play badge means its background moves; new recordings start plain, "
                "and Export saves over the recording and copies it."),
            fixed({}, "Zooms",
                "Click the zoom track under the video to add one, drag it to move it, or turn on Zoom in on clicks. "
                "Delete removes the selected zoom."),
            fixed({}, "Make a GIF", "GIF on the thumbnail makes one next to the video and copies it."),
            fixed({}, "Webcam",
                "Record \u25B8 Show Webcam adds a round camera bubble. Drag it anywhere, before or during "
                "recording."),
            fixed({}, "Extras",
                "Preferences \u25B8 Recording has a countdown, keystrokes, clicks, system audio, the microphone and "
                "hiding notifications."),
        },
        shortcutFor));
    // The book is returned by value; search, keyedItems and topicOrFirst each take it back by
    // reference.
    return book;
}

const HelpTopic& shortcutsTopic()
{
    // A function-local static, built on the first call and kept afterwards. It has no items and is
    // not one of the topics that topics() returns.
    static const HelpTopic topic { "shortcuts", "All shortcuts", "keyboard",
        "Every key in one place. Capture shortcuts show what's set in Preferences \u25B8 "
        "Shortcuts.",
        {} };
    return topic;
}

// Returns true at the first code point that is not white space, is a line break, or is ill-formed
// UTF-8. So " \t" and "" give false, while " \n" gives true.
bool isSearch(std::string_view query)
{
    // Only white space other than line breaks is trimmed, so a query of line breaks still searches.
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(query.size());
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT advances i past one code point and sets c negative for an ill-formed sequence,
        // which counts as search text.
        U8_NEXT(query.data(), i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c) || isLineBreak(static_cast<char32_t>(c)))
            return true;
    }
    return false;
}

std::vector<HelpTopic> search(std::string_view query, const std::vector<HelpTopic>& topics)
{
    // The query is lowercased and split into words, and an item is kept only when every word
    // occurs somewhere as a substring; "pix" finds Pixelate.
    const std::vector<std::string> words = text::splitOnWhitespace(text::lowercased(query));
    return filtered(topics, [&words](const HelpTopic& topic, const HelpItem& item) {
        // The fields are joined with spaces. A word holds no white space, so it cannot match
        // across two fields.
        std::string haystack = topic.title + ' ' + item.title + ' ' + item.detail;
        for (const std::string& key : item.keys)
            haystack += ' ' + key;
        haystack = text::lowercased(haystack);
        // An empty word list keeps every item, so the whole book comes back.
        for (const std::string& word : words)
            if (haystack.find(word) == std::string::npos)
                return false;
        return true;
    });
}

std::vector<HelpTopic> keyedItems(const std::vector<HelpTopic>& topics)
{
    // Keeps items with at least one key label, including live rows whose shortcut the lookup
    // found.
    return filtered(topics, [](const HelpTopic&, const HelpItem& item) { return !item.keys.empty(); });
}

const HelpTopic& topicOrFirst(const std::optional<std::string>& id, const std::vector<HelpTopic>& topics)
{
    // Falls back to the first topic when the id is absent or unknown. topics must not be empty,
    // since front() is called then.
    if (id)
        for (const HelpTopic& topic : topics)
            if (topic.id == *id)
                return topic;
    return topics.front();
}

std::string resultsTitle(std::string_view query)
{
    // The query goes between curly quotes as given, neither trimmed nor lowercased.
    return "Results for \u201C" + std::string(query) + "\u201D";
}

} // namespace zorv::HelpContent
