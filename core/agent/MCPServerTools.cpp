#include "core/agent/MCPServer.h"

#include "core/agent/ToolError.h"

namespace zorv {

namespace {

using json::OrderedJson;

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
    return object({{"type", "string"}, {"description", "The background's id from list_backgrounds."}});
}

OrderedJson pointSchema()
{
    return object({{"type", "object"},
                   {"properties", object({{"x", object({{"type", "number"}})}, {"y", object({{"type", "number"}})}})},
                   {"required", strings({"x", "y"})}});
}

OrderedJson gradientProperties()
{
    OrderedJson center = pointSchema();
    center["description"] = "Radial: the center, 0\u20131 from the top left.";
    OrderedJson meshPoints = object({{"type", "array"},
                                     {"items", pointSchema()},
                                     {"description", "Optional point positions, same order. Corners stay fixed, edge "
                                                     "points stay on their edge."}});
    OrderedJson meshSize = object({{"type", "integer"},
                                   {"enum", OrderedJson::array({2, 3})},
                                   {"description", "Cells across: 2 \u2192 3\u00D73 points, 3 \u2192 4\u00D74 points."}});
    OrderedJson meshColors
        = object({{"type", "array"},
                  {"items", object({{"type", "string"}})},
                  {"description", "One hex color per point, row by row from the top left (9 for size 2, 16 for size 3)."}});
    return object({
        {"type", object({{"type", "string"}, {"enum", strings({"linear", "radial", "mesh"})}})},
        {"colors",
         object({{"type", "array"},
                 {"items", object({{"type", "string"}, {"description", "Hex color, like \"#FF6B6B\""}})},
                 {"description", "Linear and radial: colors spread evenly from start to end (2 or more)."}})},
        {"stops",
         object({{"type", "array"},
                  {"items",
                   object({{"type", "object"},
                           {"properties",
                            object({{"color", object({{"type", "string"}})},
                                    {"position", object({{"type", "number"}, {"minimum", 0}, {"maximum", 1}})}})},
                           {"required", strings({"color", "position"})}})},
                  {"description", "Linear and radial: colors at positions from 0 (start) to 1 (end). Use instead of "
                                  "colors for uneven spacing."}})},
        {"angle",
         object({{"type", "number"},
                 {"description", "Linear: direction in degrees, 0 = left to right, 90 = top to bottom."}})},
        {"center", center},
        {"mesh",
         object({{"type", "object"},
                 {"description", "Mesh: a grid of colored points that blend smoothly."},
                 {"properties", object({{"size", meshSize}, {"colors", meshColors}, {"points", meshPoints}})}})},
        {"width", object({{"type", "integer"}, {"description", "Preview width in pixels (default 960)."}})},
        {"height", object({{"type", "integer"}, {"description", "Preview height in pixels (default 600)."}})},
    });
}

OrderedJson descriptor(const char* name, const char* title, const char* description, OrderedJson properties,
                       std::initializer_list<const char*> required, bool readOnly, bool destructive)
{
    return object({
        {"name", name},
        {"title", title},
        {"description", description},
        {"inputSchema", object({{"type", "object"}, {"properties", std::move(properties)}, {"required", strings(required)}})},
        {"annotations",
         object({{"readOnlyHint", readOnly}, {"destructiveHint", destructive}, {"openWorldHint", false}})},
    });
}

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
    list.push_back(descriptor("list_backgrounds", "List custom backgrounds",
                              "Lists the custom backgrounds in the order they appear, with ids. Gradients include "
                              "their full definition, in the same shape create_gradient takes.",
                              OrderedJson::object(), {}, true, false));
    list.push_back(descriptor("list_builtin_gradients", "List built-in gradients",
                              "Zorvik's 23 built-in gradients (linear, radial and mesh) with their definitions, as "
                              "starting points.",
                              OrderedJson::object(), {}, true, false));
    list.push_back(descriptor(
        "create_gradient", "Create a gradient",
        "Adds a gradient to the custom backgrounds and returns a preview. Linear and radial take colors or stops; mesh "
        "takes mesh.size and mesh.colors.",
        with(gradientProperties(),
             {{"name", object({{"type", "string"}, {"description", "Shown in Zorvik, e.g. \"Brand sunset\"."}})}}),
        {"name", "type"}, false, false));
    list.push_back(descriptor(
        "update_gradient", "Update a gradient",
        "Changes a custom gradient. Only the fields given change; the rest stay. Returns a preview.",
        with(gradientProperties(),
             {{"id", idSchema()}, {"name", object({{"type", "string"}, {"description", "A new name (optional)."}})}}),
        {"id"}, false, false));
    list.push_back(descriptor("render_preview", "Preview a background",
                              "Draws a PNG of a custom background (pass id) or of a gradient that isn't saved (pass "
                              "type and colors, stops or mesh). Nothing is saved.",
                              with(gradientProperties(), {{"id", idSchema()}}), {}, true, false));
    list.push_back(descriptor(
        "import_image", "Import an image",
        "Copies an image file (PNG, JPEG, HEIC, TIFF or SVG) on this computer into the custom backgrounds.",
        object({{"path", object({{"type", "string"},
                                 {"description", "Path to the image file, e.g. ~/Downloads/frame.png"}})},
                {"name",
                 object({{"type", "string"}, {"description", "Optional name; defaults to the file name."}})}}),
        {"path"}, false, false));
    list.push_back(descriptor("rename_background", "Rename a background", "Renames a custom background.",
                              object({{"id", idSchema()}, {"name", object({{"type", "string"}})}}), {"id", "name"},
                              false, false));
    list.push_back(descriptor(
        "move_background", "Move a background", "Moves a custom background to a new position among your backgrounds.",
        object({{"id", idSchema()}, {"position", object({{"type", "integer"}, {"description", "0 is first."}})}}),
        {"id", "position"}, false, false));
    list.push_back(descriptor("delete_background", "Delete a background",
                              "Deletes a custom background. Captures and recordings that use it switch to the default "
                              "gradient.",
                              object({{"id", idSchema()}}), {"id"}, false, true));
    return list;
}

ToolResult MCPServer::run(const std::string& name, const json::Json& /*arguments*/)
{
    throw ToolError("Unknown tool: " + name);
}

} // namespace zorv
