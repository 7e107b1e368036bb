/*
 * Defines the nine tools an agent sees and carries them out. tools builds each descriptor (name,
 * title, description, input schema and hints) from small JSON helpers, and create_gradient,
 * update_gradient and render_preview share one gradient schema. run dispatches on the tool name.
 * Tools that change the library load, edit and save it while holding lockLibrary, and they refuse
 * bad input by throwing ToolError for callTool to report. Results carry a message, often with the
 * changed entry as JSON, plus a PNG preview where one is drawn.
 */
#include "core/agent/MCPServer.h"

#include "core/agent/GradientDescriptions.h"
#include "core/agent/ToolError.h"
#include "core/background/BuiltInGradients.h"
#include "core/json/JsonWriter.h"
#include "core/text/Text.h"
#include "core/util/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zorv {

namespace {

using json::OrderedJson;

// Members are set in list order, which OrderedJson keeps when the descriptor is written.
OrderedJson object(std::initializer_list<std::pair<const char*, OrderedJson>> members)
{
    OrderedJson result = OrderedJson::object();
    for (const auto& [key, value] : members)
        result[key] = value;
    return result;
}

OrderedJson strings(std::initializer_list<const char*> items)
{
    OrderedJson result = OrderedJson::array();
    for (const char* item : items)
        result.push_back(item);
    return result;
}

OrderedJson idSchema()
{
    return object({ { "type", "string" }, { "description", "The background's id from list_backgrounds." } });
}

OrderedJson pointSchema()
{
    return object({ { "type", "object" },
        { "properties",
            object({ { "x", object({ { "type", "number" } }) }, { "y", object({ { "type", "number" } }) } }) },
        { "required", strings({ "x", "y" }) } });
}

// The properties shared by the gradient tools; each tool adds its own name or id through with.
OrderedJson gradientProperties()
{
    OrderedJson center = pointSchema();
    center["description"] = "Radial: the center, 0\u20131 from the top left.";
    OrderedJson meshPoints = object({ { "type", "array" }, { "items", pointSchema() },
        { "description",
            "Optional point positions, same order. Corners stay fixed, edge "
            "points stay on their edge." } });
    // Only 2 and 3 are offered, giving 9 or 16 points, which matches the color counts described
    // just below.
    OrderedJson meshSize = object({ { "type", "integer" }, { "enum", OrderedJson::array({ 2, 3 }) },
        { "description", "Cells across: 2 \u2192 3\u00D73 points, 3 \u2192 4\u00D74 points." } });
    OrderedJson meshColors = object({ { "type", "array" }, { "items", object({ { "type", "string" } }) },
        { "description", "One hex color per point, row by row from the top left (9 for size 2, 16 for size 3)." } });
    return object({
        { "type", object({ { "type", "string" }, { "enum", strings({ "linear", "radial", "mesh" }) } }) },
        { "colors",
            object({ { "type", "array" },
                { "items", object({ { "type", "string" }, { "description", "Hex color, like \"#FF6B6B\"" } }) },
                { "description", "Linear and radial: colors spread evenly from start to end (2 or more)." } }) },
        { "stops",
            object({ { "type", "array" },
                { "items",
                    object({ { "type", "object" },
                        { "properties",
                            object({ { "color", object({ { "type", "string" } }) },
                                { "position",
                                    object({ { "type", "number" }, { "minimum", 0 }, { "maximum", 1 } }) } }) },
                        { "required", strings({ "color", "position" }) } }) },
                { "description",
                    "Linear and radial: colors at positions from 0 (start) to 1 (end). Use instead of "
                    "colors for uneven spacing." } }) },
        { "angle",
            object({ { "type", "number" },
                { "description", "Linear: direction in degrees, 0 = left to right, 90 = top to bottom." } }) },
        { "center", center },
        { "mesh",
            object({ { "type", "object" }, { "description", "Mesh: a grid of colored points that blend smoothly." },
                { "properties",
                    object({ { "size", meshSize }, { "colors", meshColors }, { "points", meshPoints } }) } }) },
        { "width", object({ { "type", "integer" }, { "description", "Preview width in pixels (default 960)." } }) },
        { "height", object({ { "type", "integer" }, { "description", "Preview height in pixels (default 600)." } }) },
    });
}

// readOnly and destructive become the MCP annotation hints, and openWorldHint is false for every
// tool; required is copied as given and isn't checked against properties.
OrderedJson descriptor(const char* name, const char* title, const char* description, OrderedJson properties,
    std::initializer_list<const char*> required, bool readOnly, bool destructive)
{
    return object({
        { "name", name },
        { "title", title },
        { "description", description },
        { "inputSchema",
            object(
                { { "type", "object" }, { "properties", std::move(properties) }, { "required", strings(required) } }) },
        { "annotations",
            object({ { "readOnlyHint", readOnly }, { "destructiveHint", destructive }, { "openWorldHint", false } }) },
    });
}

// properties is taken by value, so adding name or id changes only this tool's copy of the shared
// schema.
OrderedJson with(OrderedJson properties, std::initializer_list<std::pair<const char*, OrderedJson>> added)
{
    for (const auto& [key, value] : added)
        properties[key] = value;
    return properties;
}

} // namespace

OrderedJson MCPServer::tools()
{
    OrderedJson list = OrderedJson::array();
    // The two list tools and render_preview are marked read-only, and delete_background is the
    // only one marked destructive.
    list.push_back(descriptor("list_backgrounds", "List custom backgrounds",
        "Lists the custom backgrounds in the order they appear, with ids. Gradients include "
        "their full definition, in the same shape create_gradient takes.",
        OrderedJson::object(), {}, true, false));
    // The count in this text is fixed wording; changing the built-in set means editing it here.
    list.push_back(descriptor("list_builtin_gradients", "List built-in gradients",
        "Zorvik's 23 built-in gradients (linear, radial and mesh) with their definitions, as "
        "starting points.",
        OrderedJson::object(), {}, true, false));
    // create_gradient requires name and type, while update_gradient below requires only id because
    // omitted fields keep their stored values.
    list.push_back(descriptor("create_gradient", "Create a gradient",
        "Adds a gradient to the custom backgrounds and returns a preview. Linear and radial take colors or stops; mesh "
        "takes mesh.size and mesh.colors.",
        with(gradientProperties(),
            { { "name",
                object({ { "type", "string" }, { "description", "Shown in Zorvik, e.g. \"Brand sunset\"." } }) } }),
        { "name", "type" }, false, false));
    list.push_back(descriptor("update_gradient", "Update a gradient",
        "Changes a custom gradient. Only the fields given change; the rest stay. Returns a preview.",
        with(gradientProperties(),
            { { "id", idSchema() },
                { "name", object({ { "type", "string" }, { "description", "A new name (optional)." } }) } }),
        { "id" }, false, false));
    // Nothing is required here: run decides between id and type, and refuses a call that has
    // neither.
    list.push_back(descriptor("render_preview", "Preview a background",
        "Draws a PNG of a custom background (pass id) or of a gradient that isn't saved (pass "
        "type and colors, stops or mesh). Nothing is saved.",
        with(gradientProperties(), { { "id", idSchema() } }), {}, true, false));
    list.push_back(descriptor("import_image", "Import an image",
        "Copies an image file (PNG, JPEG, HEIC, TIFF or SVG) on this computer into the custom backgrounds.",
        object({ { "path",
                     object({ { "type", "string" },
                         { "description", "Path to the image file, e.g. ~/Downloads/frame.png" } }) },
            { "name",
                object({ { "type", "string" }, { "description", "Optional name; defaults to the file name." } }) } }),
        { "path" }, false, false));
    list.push_back(descriptor("rename_background", "Rename a background", "Renames a custom background.",
        object({ { "id", idSchema() }, { "name", object({ { "type", "string" } }) } }), { "id", "name" }, false,
        false));
    list.push_back(descriptor("move_background", "Move a background",
        "Moves a custom background to a new position among your backgrounds.",
        object({ { "id", idSchema() },
            { "position", object({ { "type", "integer" }, { "description", "0 is first." } }) } }),
        { "id", "position" }, false, false));
    list.push_back(descriptor("delete_background", "Delete a background",
        "Deletes a custom background. Captures and recordings that use it switch to the default "
        "gradient.",
        object({ { "id", idSchema() } }), { "id" }, false, true));
    return list;
}

namespace {

using json::Json;

using json::member;

// Tool texts embed JSON pretty-printed with sorted keys; a value that can't be written gives "".
std::string jsonText(const OrderedJson& value)
{
    return json::tryWrite(value, { .pretty = true, .sortedKeys = true }).value_or("");
}

std::string curlyQuoted(const std::string& name)
{
    // Names in messages are wrapped in curly quotes so empty or space-padded names still show
    // where they begin and end.
    return "\u201C" + name + "\u201D";
}

std::string requiredString(const Json& arguments, const char* key)
{
    // The value is trimmed first, so a missing, non-string or all-whitespace value throws; e.g. "
    // " for name gives "name is required".
    if (const Json* value = member(arguments, key); value && value->is_string()) {
        std::string trimmed = text::trimmedWhitespace(value->get_ref<const std::string&>());
        if (!trimmed.empty())
            return trimmed;
    }
    throw ToolError(std::string(key) + " is required");
}

// A name as given, refused when longer than any name shown in a list could usefully be.
std::string checkedName(std::string name, const char* key)
{
    // The byte cap is 64 bytes per allowed character and is tested first, so a huge name is
    // refused before its graphemes are counted.
    constexpr std::size_t kMaxBytes = CustomBackground::kMaxNameLength * 64;
    if (name.size() > kMaxBytes || text::graphemeCount(name) > CustomBackground::kMaxNameLength)
        throw ToolError(std::string(key) + " is too long: use at most "
            + std::to_string(CustomBackground::kMaxNameLength) + " characters");
    return name;
}

// The id as the agent sent it, for messages: text unchanged, numbers in decimal.
std::string plainText(const Json* value)
{
    if (!value)
        return "(missing)";
    if (value->is_string())
        return value->get<std::string>();
    // A float id like 2.5 goes through formatNumber; integers, booleans, objects and the rest fall
    // through to dump.
    if (value->is_number_float())
        return json::formatNumber(value->get<double>());
    return value->dump();
}

// Gives 0 when the id isn't listed; the callers pass an id that find has just located in the same
// library.
std::size_t indexOf(const BackgroundLibrary& library, const std::string& id)
{
    for (std::size_t i = 0; i < library.backgrounds.size(); ++i) {
        if (library.backgrounds[i].id == id)
            return i;
    }
    return 0;
}

CustomBackground find(const Json& arguments, const BackgroundLibrary& library)
{
    const Json* id = member(arguments, "id");
    // Only string ids can match; a numeric id always ends in the error below.
    if (id && id->is_string()) {
        const std::string& wanted = id->get_ref<const std::string&>();
        // Ids are matched before names, so a name equal to another entry's id selects that entry;
        // among equal names the first in list order wins.
        for (const auto& background : library.backgrounds) {
            if (background.id == wanted)
                return background;
        }
        // An agent may pass a name where an id is asked for.
        for (const auto& background : library.backgrounds) {
            if (background.name == wanted)
                return background;
        }
    }
    throw ToolError("No custom background with id " + plainText(id) + ". Use list_backgrounds to see the ids.");
}

// position is passed in because an entry doesn't know its own index in the library.
OrderedJson describe(const CustomBackground& background, std::size_t position)
{
    OrderedJson description = OrderedJson::object();
    description["id"] = background.id;
    description["name"] = background.name;
    description["position"] = position;
    // Image entries show their file, and gradient entries show their definition in the shape
    // create_gradient takes.
    if (const std::string* file = background.content.imageFile()) {
        description["kind"] = "image";
        description["file"] = *file;
    } else if (const GradientFill* fill = background.content.gradientFill()) {
        description["kind"] = "gradient";
        OrderedJson gradient = GradientSpec::dictionary(*fill);
        // A hand-edited entry may hold a number JSON can't carry (an angle of 1e306 turns
        // infinite in degrees): that one entry says so, the rest of the list still shows.
        if (json::tryWrite(gradient))
            description["gradient"] = std::move(gradient);
        else
            description["problem"] = "Its gradient holds a number out of range. Set it anew with update_gradient.";
    }
    return description;
}

// A preview side: the member as a number (else the default), truncated, kept to 64...2048.
int clampedSide(const Json& arguments, const char* key, int fallback)
{
    // A missing or non-number side uses the fallback; e.g. a width of 3000.7 truncates to 3000 and
    // clamps to 2048, and a width of 10 becomes 64.
    const double asked = GradientSpec::number(member(arguments, key)).value_or(fallback);
    return static_cast<int>(std::clamp(std::trunc(asked), 64.0, 2048.0));
}

std::pair<int, int> size(const Json& arguments)
{
    return { clampedSide(arguments, "width", 960), clampedSide(arguments, "height", 600) };
}

BackgroundFill fillOf(const CustomBackground& background)
{
    // An entry that isn't an image is taken to hold a gradient.
    if (const std::string* file = background.content.imageFile())
        return BackgroundFill::image(BackgroundImage::file(*file));
    return BackgroundFill::gradient(*background.content.gradientFill());
}

std::string expandTilde(const std::string& path)
{
    // Only "~" and "~/…" are expanded, e.g. "~/a.png" with HOME set to /home/u gives
    // /home/u/a.png; "~user" paths and an unset or empty HOME leave the path as given.
    if (path != "~" && !path.starts_with("~/"))
        return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return path;
    return std::string(home) + path.substr(1);
}

} // namespace

// Each branch returns text, an optional PNG and isError false; refusals are thrown instead and
// become error results in callTool.
ToolResult MCPServer::run(const std::string& name, const Json& arguments)
{
    // The PNG may be absent; most tools then return their text alone, while render_preview treats
    // a missing PNG as a failure.
    const auto preview = [this](const BackgroundFill& fill, std::pair<int, int> side) {
        return service_.previewPNG(fill, side.first, side.second);
    };

    if (name == "list_backgrounds") {
        // A read-only listing loads the library without taking the lock.
        const BackgroundLibrary library = service_.loadLibrary();
        if (library.backgrounds.empty())
            return { "There are no custom backgrounds yet. Make one with create_gradient or import_image.", {}, false };
        OrderedJson list = OrderedJson::array();
        for (std::size_t i = 0; i < library.backgrounds.size(); ++i)
            list.push_back(describe(library.backgrounds[i], i));
        return { jsonText(list), {}, false };
    }

    if (name == "list_builtin_gradients") {
        OrderedJson list = OrderedJson::array();
        for (const auto& builtIn : BuiltInGradients::all()) {
            OrderedJson entry = OrderedJson::object();
            entry["name"] = builtIn.name;
            entry["gradient"] = GradientSpec::dictionary(builtIn.fill);
            list.push_back(std::move(entry));
        }
        return { jsonText(list), {}, false };
    }

    if (name == "create_gradient") {
        // The name and the gradient are both checked before the lock is taken, and the name first,
        // so a missing name is reported even when the gradient is wrong too.
        const std::string backgroundName = checkedName(requiredString(arguments, "name"), "name");
        const GradientFill fill = GradientSpec::fill(arguments, std::nullopt);
        // A freshly generated UUID becomes the id the agent uses afterwards.
        const CustomBackground background { Uuid::generate().text(), backgroundName,
            CustomBackground::Content::gradient(fill) };
        std::size_t position = 0;
        {
            // Load, add and save happen under one lock, which this block releases before the
            // preview is drawn.
            const auto lock = service_.lockLibrary();
            BackgroundLibrary library = service_.loadLibrary();
            library.add(background);
            service_.saveLibrary(library);
            // The new entry's position is taken to be the last index.
            position = library.backgrounds.size() - 1;
        }
        return { "Added " + curlyQuoted(backgroundName) + " (id " + background.id
                + "). It's under Yours in the Background section of Present mode and the recording editor.\n"
                + jsonText(describe(background, position)),
            preview(BackgroundFill::gradient(fill), size(arguments)), false };
    }

    if (name == "update_gradient") {
        CustomBackground updated;
        std::size_t position = 0;
        {
            const auto lock = service_.lockLibrary();
            BackgroundLibrary library = service_.loadLibrary();
            updated = find(arguments, library);
            // find also accepts a name here, so an agent can edit by name.
            const GradientFill* base = updated.content.gradientFill();
            if (!base)
                throw ToolError(
                    curlyQuoted(updated.name) + " is an image, not a gradient. Only gradients can be edited.");
            // fill merges the arguments into the stored gradient, so members not given keep their
            // values; if it throws, saveLibrary is skipped and nothing changes.
            updated.content = CustomBackground::Content::gradient(GradientSpec::fill(arguments, *base));
            if (const Json* newName = member(arguments, "name"); newName && newName->is_string()) {
                const std::string& text = newName->get_ref<const std::string&>();
                // A blank or whitespace-only name leaves the old name, whereas rename_background
                // treats it as an error.
                if (text.find_first_not_of(" \t") != std::string::npos)
                    updated.name = checkedName(text, "name");
            }
            library.update(updated);
            service_.saveLibrary(library);
            // The index is looked up again after the update rather than reused from find.
            position = indexOf(library, updated.id);
        }
        // The preview is drawn from the updated entry after the lock has been released.
        return { "Updated " + curlyQuoted(updated.name) + ". Anything using it redraws.\n"
                + jsonText(describe(updated, position)),
            preview(fillOf(updated), size(arguments)), false };
    }

    if (name == "render_preview") {
        std::optional<BackgroundFill> fill;
        // An id wins when both id and type are given; this tool never locks or saves.
        if (member(arguments, "id"))
            fill = fillOf(find(arguments, service_.loadLibrary()));
        else if (member(arguments, "type"))
            fill = BackgroundFill::gradient(GradientSpec::fill(arguments, std::nullopt));
        else
            throw ToolError("Pass the id of a custom background, or a gradient (type plus colors, stops or mesh) to "
                            "preview it without saving.");
        const auto side = size(arguments);
        auto png = preview(*fill, side);
        if (!png)
            throw ToolError("Couldn't draw the preview.");
        return { "Preview, " + std::to_string(side.first) + "\u00D7" + std::to_string(side.second) + " px.",
            std::move(png), false };
    }

    if (name == "import_image") {
        // The path is trimmed and tilde-expanded before the NUL check.
        const std::string path = expandTilde(requiredString(arguments, "path"));
        if (path.find('\0') != std::string::npos)
            throw ToolError("path holds a NUL character, which no file name can: check the path and try again");
        std::optional<std::string> backgroundName;
        if (const Json* given = member(arguments, "name"); given && given->is_string())
            backgroundName = checkedName(given->get<std::string>(), "name");
        // importImage copies the file before the lock is taken; the entry is added to the library
        // afterwards.
        const CustomBackground background = service_.importImage(path, backgroundName);
        try {
            const auto lock = service_.lockLibrary();
            BackgroundLibrary library = service_.loadLibrary();
            library.add(background);
            service_.saveLibrary(library);
        } catch (...) {
            // Without its entry the copied file would only take up room in the folder.
            service_.removeFiles(background);
            throw;
        }
        return { "Imported " + curlyQuoted(background.name) + " (id " + background.id + ").",
            preview(fillOf(background), size(arguments)), false };
    }

    if (name == "rename_background") {
        // find runs before the name is checked, so an unknown id is reported ahead of a bad name.
        const auto lock = service_.lockLibrary();
        BackgroundLibrary library = service_.loadLibrary();
        const CustomBackground background = find(arguments, library);
        const std::string newName = checkedName(requiredString(arguments, "name"), "name");
        library.rename(background.id, newName);
        service_.saveLibrary(library);
        return { "Renamed " + curlyQuoted(background.name) + " to " + curlyQuoted(newName) + ".", {}, false };
    }

    if (name == "move_background") {
        const auto lock = service_.lockLibrary();
        BackgroundLibrary library = service_.loadLibrary();
        const CustomBackground background = find(arguments, library);
        const auto position = GradientSpec::number(member(arguments, "position"));
        if (!position)
            throw ToolError("position must be a number: 0 is first among your backgrounds");
        // Beyond the list is the same as its end; keep huge numbers inside int first.
        const int target = static_cast<int>(std::clamp(std::trunc(*position), -1.0e9, 1.0e9));
        // The current index comes from indexOf because find returns a copy of the entry, not its
        // position.
        library.move(static_cast<int>(indexOf(library, background.id)), target);
        service_.saveLibrary(library);
        // Every name gets its separator, also after an empty one, so the agent can count them.
        std::string order;
        for (std::size_t i = 0; i < library.backgrounds.size(); ++i)
            order += (i == 0 ? "" : ", ") + library.backgrounds[i].name;
        return { "Moved " + curlyQuoted(background.name) + ". Order now: " + order, {}, false };
    }

    if (name == "delete_background") {
        const auto lock = service_.lockLibrary();
        BackgroundLibrary library = service_.loadLibrary();
        const CustomBackground background = find(arguments, library);
        // The entry is removed and saved first; its files are handled only afterwards.
        library.remove(background.id);
        service_.saveLibrary(library);
        // Only once the library no longer lists it, so a failed save never leaves an entry
        // whose image is gone; a file another entry still shows stays.
        if (const std::string* file = background.content.imageFile(); !file || !library.usesImageFile(*file))
            service_.removeFiles(background);
        // The name in the message comes from the entry found before removal.
        return { "Deleted " + curlyQuoted(background.name)
                + ". Captures and recordings that used it switch to the default gradient.",
            {}, false };
    }

    // Reaching here means no branch matched; the name is echoed so the agent can check it against
    // tools/list.
    throw ToolError("Unknown tool: " + name);
}

} // namespace zorv
