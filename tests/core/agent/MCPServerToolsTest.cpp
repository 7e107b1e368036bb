/*
 * Calls each MCP tool through MCPServer::handle against a FakeBackgroundService. It checks the
 * reply's text, error flag and preview image, and what the call did to the fake library. The call
 * helper wraps arguments in a tools/call request on a fresh server and splits the result into an
 * Outcome. sampleLibrary gives the three entries A, B and C that most tests start from. The fake's
 * ordered events log (lock, load, save, unlock, import, remove, preview) lets tests pin the order
 * of steps, and failSaves, failPreviews and importError make those steps fail.
 */
#include "FakeBackgroundService.h"
#include "core/agent/GradientDescriptions.h"
#include "core/agent/MCPServer.h"
#include "core/background/BuiltInGradients.h"
#include "core/json/Base64.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using json::Json;
using test::FakeBackgroundService;

// Dereferences the parse result without a check, so only valid hex strings may be passed.
RGBA hex(const char* text)
{
    return *RGBA::fromHexString(text);
}

// Two-stop linear gradient from `from` at position 0 to `to` at position 1, turned by angle
// degrees.
GradientFill linearFill(const char* from, const char* to, double angle)
{
    GradientFill fill;
    fill.kind = GradientFill::Kind::linear;
    fill.stops = { { hex(from), 0 }, { hex(to), 1 } };
    fill.angle = angle;
    return fill;
}

// Every gradient entry shares the same fill, #102030 to #405060 at 30 degrees, so only id and name
// tell them apart.
CustomBackground gradientBackground(std::string id, std::string name)
{
    return { std::move(id), std::move(name),
        CustomBackground::Content::gradient(linearFill("#102030", "#405060", 30)) };
}

// The file name is the id plus .jpg, so B gives B.jpg; id is copied rather than moved because it
// is used twice.
CustomBackground imageBackground(std::string id, std::string name)
{
    return { id, std::move(name), CustomBackground::Content::image(id + ".jpg") };
}

// Alpha and Gamma are gradients and Beta is an image. A fresh library is built on each call, so
// tests can compare against it to prove nothing was changed.
BackgroundLibrary sampleLibrary()
{
    return { { gradientBackground("A", "Alpha"), imageBackground("B", "Beta"), gradientBackground("C", "Gamma") } };
}

// png holds the decoded bytes of the preview image; tests compare it to strings such as "png
// 960x600".
struct Outcome {
    std::string text;
    bool isError = false;
    std::optional<std::string> png;
};

// Each call uses a new server with version dev. The tool name is spliced in unescaped, so it must
// hold no quotes, and arguments must already be JSON text.
Outcome call(FakeBackgroundService& service, const std::string& tool, const std::string& arguments = "{}")
{
    MCPServer server(service, "dev");
    const auto reply = server.handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool
        + R"(","arguments":)" + arguments + "}}");
    EXPECT_TRUE(reply);
    const Json result = Json::parse(*reply).at("result");
    Outcome outcome;
    outcome.text = result.at("content").at(0).at("text");
    outcome.isError = result.at("isError");
    // A second content item appears only when a preview was drawn, and it must be a base64 PNG
    // image.
    if (result.at("content").size() > 1) {
        const Json& image = result.at("content").at(1);
        EXPECT_EQ(image.at("type"), "image");
        EXPECT_EQ(image.at("mimeType"), "image/png");
        outcome.png = json::base64Decode(image.at("data").get<std::string>());
        EXPECT_TRUE(outcome.png);
    }
    return outcome;
}

// Names in library order, for checking the order after an edit.
std::vector<std::string> names(const BackgroundLibrary& library)
{
    std::vector<std::string> result;
    for (const auto& background : library.backgrounds)
        result.push_back(background.name);
    return result;
}

// Each bad call must return isError, the exact message, no preview, no save, and a library equal
// to sampleLibrary. Some rows fix which problem is reported first: an image id is refused before
// its gradient members are read, and an unknown id before a missing position.
TEST(MCPServerTools, RefusalsChangeNothing)
{
    struct Case {
        std::string name;
        std::string tool;
        std::string arguments;
        std::string message;
    };
    // Ids are matched as text, so a numeric 42 reads as not found and a missing id prints as
    // (missing); names over 256 characters fail even at a megabyte.
    const std::vector<Case> cases = {
        { "unknown_tool", "paint", "{}", "Unknown tool: paint" },
        { "create_without_name", "create_gradient", R"({"type":"linear","colors":["#000","#fff"]})",
            "name is required" },
        { "create_blank_name", "create_gradient", R"({"name":" \n\t","type":"linear","colors":["#000","#fff"]})",
            "name is required" },
        { "create_numeric_name", "create_gradient", R"({"name":5,"colors":["#000","#fff"]})", "name is required" },
        { "create_bad_gradient", "create_gradient", R"({"name":"X","type":"linear"})",
            "a linear gradient needs colors (2 or more) or stops" },
        { "update_missing_id", "update_gradient", R"({"angle":3})",
            "No custom background with id (missing). Use list_backgrounds to see the ids." },
        { "update_numeric_id", "update_gradient", R"({"id":42,"angle":3})",
            "No custom background with id 42. Use list_backgrounds to see the ids." },
        { "update_unknown_id", "update_gradient", R"({"id":"Z","angle":3})",
            "No custom background with id Z. Use list_backgrounds to see the ids." },
        { "update_image_before_gradient_members", "update_gradient", R"({"id":"B","type":"conic"})",
            "\u201CBeta\u201D is an image, not a gradient. Only gradients can be edited." },
        { "update_bad_member", "update_gradient", R"({"id":"A","angle":"steep"})",
            "angle must be a number of degrees" },
        { "preview_nothing", "render_preview", R"({"width":100})",
            "Pass the id of a custom background, or a gradient (type plus colors, stops or mesh) to preview it without "
            "saving." },
        { "preview_unknown_id", "render_preview", R"({"id":"nope"})",
            "No custom background with id nope. Use list_backgrounds to see the ids." },
        { "import_without_path", "import_image", R"({"name":"x"})", "path is required" },
        { "rename_unknown", "rename_background", R"({"id":"Q","name":"New"})",
            "No custom background with id Q. Use list_backgrounds to see the ids." },
        { "rename_without_name", "rename_background", R"({"id":"A"})", "name is required" },
        { "move_position_text", "move_background", R"({"id":"A","position":"2"})",
            "position must be a number: 0 is first among your backgrounds" },
        { "move_without_position", "move_background", R"({"id":"A"})",
            "position must be a number: 0 is first among your backgrounds" },
        { "move_unknown_before_position", "move_background", R"({"id":"Q"})",
            "No custom background with id Q. Use list_backgrounds to see the ids." },
        { "delete_unknown", "delete_background", R"({"id":"Q"})",
            "No custom background with id Q. Use list_backgrounds to see the ids." },
        { "create_name_too_long", "create_gradient",
            R"({"name":")" + std::string(257, 'n') + R"(","type":"linear","colors":["#000","#fff"]})",
            "name is too long: use at most 256 characters" },
        { "create_name_far_too_long", "create_gradient",
            R"({"name":")" + std::string(1 << 20, 'n') + R"(","type":"linear","colors":["#000","#fff"]})",
            "name is too long: use at most 256 characters" },
        { "update_name_too_long", "update_gradient", R"({"id":"A","name":")" + std::string(257, 'n') + R"("})",
            "name is too long: use at most 256 characters" },
        { "rename_too_long", "rename_background", R"({"id":"A","name":")" + std::string(300, 'n') + R"("})",
            "name is too long: use at most 256 characters" },
        { "import_name_too_long", "import_image", R"({"path":"/tmp/a.png","name":")" + std::string(300, 'n') + R"("})",
            "name is too long: use at most 256 characters" },
        { "import_path_with_nul", "import_image", R"({"path":"/tmp/a.png\u0000.svg"})",
            "path holds a NUL character, which no file name can: check the path and try again" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackgroundService service;
        service.library = sampleLibrary();
        const Outcome outcome = call(service, c.tool, c.arguments);
        EXPECT_TRUE(outcome.isError);
        // The text is compared in full, so any rewording of a message fails here.
        EXPECT_EQ(outcome.text, c.message);
        EXPECT_FALSE(outcome.png);
        EXPECT_EQ(service.saves, 0);
        // The whole library is compared, so any partial change made before the refusal fails.
        EXPECT_EQ(service.library, sampleLibrary());
    }
}

// An empty library gets a hint instead of an empty array. Otherwise the text is pretty JSON with
// sorted keys and unescaped slashes, one object per entry, each with its position.
TEST(MCPServerTools, ListsBackgrounds)
{
    FakeBackgroundService empty;
    const Outcome none = call(empty, "list_backgrounds");
    EXPECT_FALSE(none.isError);
    EXPECT_EQ(none.text, "There are no custom backgrounds yet. Make one with create_gradient or import_image.");

    FakeBackgroundService service;
    service.library = sampleLibrary();
    const Outcome listed = call(service, "list_backgrounds");
    EXPECT_FALSE(listed.isError);
    EXPECT_EQ(listed.text.find("\\/"), std::string::npos);
    // Sorted keys put gradient ahead of id, kind, name and position, so it opens each entry
    // indented four spaces.
    EXPECT_NE(listed.text.find("\n  {\n    \"gradient\" : {"), std::string::npos) << "pretty with sorted keys";
    const Json list = Json::parse(listed.text);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Json::parse(R"({"id":"A","name":"Alpha","position":0,"kind":"gradient","gradient":
        {"type":"linear","angle":30,"stops":[{"color":"#102030","position":0},{"color":"#405060","position":1}]}})"));
    // An image entry lists its file instead of a gradient.
    EXPECT_EQ(list[1], Json::parse(R"({"id":"B","name":"Beta","position":1,"kind":"image","file":"B.jpg"})"));
    EXPECT_EQ(list[2].at("position"), 2);
}

// The list comes from BuiltInGradients::all in the same order, each gradient written through
// GradientSpec::dictionary; the empty events log shows the service is never touched.
TEST(MCPServerTools, ListsTheBuiltInGradientsWithoutTheService)
{
    FakeBackgroundService service;
    const Outcome listed = call(service, "list_builtin_gradients");
    const Json list = Json::parse(listed.text);
    const auto& builtIns = BuiltInGradients::all();
    ASSERT_EQ(list.size(), builtIns.size());
    // Pins the count, so adding or removing a built-in gradient shows up here.
    EXPECT_EQ(list.size(), 23u);
    for (std::size_t i = 0; i < builtIns.size(); ++i) {
        SCOPED_TRACE(builtIns[i].name);
        EXPECT_EQ(list[i].at("name"), builtIns[i].name);
        EXPECT_EQ(list[i].at("gradient"), Json::parse(json::write(GradientSpec::dictionary(builtIns[i].fill))));
    }
    EXPECT_TRUE(service.events.empty());
}

// The new entry gets a trimmed name and a fresh version-4 UUID, and it is added after the existing
// three. A 960×600 preview follows once the lock is released.
TEST(MCPServerTools, CreatesAGradientAtTheEnd)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    const Outcome created = call(service, "create_gradient", R"({"name":"  Brand sunset  ","colors":["#f00","#00f"]})");
    ASSERT_FALSE(created.isError) << created.text;
    ASSERT_EQ(service.library.backgrounds.size(), 4u);
    const CustomBackground& added = service.library.backgrounds.back();
    EXPECT_EQ(added.name, "Brand sunset");
    // Uppercase version-4 shape: the third group starts with 4 and the fourth with 8, 9, A or B.
    EXPECT_TRUE(
        std::regex_match(added.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << added.id;
    // Three-digit #f00 expands to #FF0000, and with no angle given the gradient gets 45 degrees.
    GradientFill expected = linearFill("#FF0000", "#0000FF", 45);
    EXPECT_EQ(*added.content.gradientFill(), expected);
    const std::string header = "Added \u201CBrand sunset\u201D (id " + added.id
        + "). It's under Yours in the Background section of Present mode and the recording editor.\n";
    ASSERT_EQ(created.text.rfind(header, 0), 0u) << created.text;
    // The entry's JSON follows the header line; position 3 means it went to the end of the list.
    EXPECT_EQ(Json::parse(created.text.substr(header.size())).at("position"), 3);
    EXPECT_EQ(created.png, "png 960x600");
    EXPECT_EQ(service.previews.back(), BackgroundFill::gradient(expected));
    // The preview is drawn only after unlock, so rendering never happens while the library is
    // held.
    EXPECT_EQ(service.events, (std::vector<std::string> { "lock", "load", "save", "unlock", "preview" }));

    // A create on a separate service must produce a different id.
    FakeBackgroundService second;
    call(second, "create_gradient", R"({"name":"x","colors":["#f00","#00f"]})");
    EXPECT_NE(second.library.backgrounds[0].id, added.id);
}

// Gamma finds entry C by its name, not its id. Only the angle and name given are changed, and the
// new name keeps its spaces, unlike create_gradient's trimmed one.
TEST(MCPServerTools, UpdatesOnlyTheGivenMembers)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    const Outcome updated = call(service, "update_gradient", R"({"id":"Gamma","angle":90,"name":"  Spaced  "})");
    ASSERT_FALSE(updated.isError) << updated.text;
    const CustomBackground& changed = service.library.backgrounds[2];
    EXPECT_EQ(changed.id, "C");
    EXPECT_EQ(changed.name, "  Spaced  ");
    GradientFill expected = linearFill("#102030", "#405060", 90);
    EXPECT_EQ(*changed.content.gradientFill(), expected);
    EXPECT_EQ(names(service.library), (std::vector<std::string> { "Alpha", "Beta", "  Spaced  " }));
    const std::string header = "Updated \u201C  Spaced  \u201D. Anything using it redraws.\n";
    ASSERT_EQ(updated.text.rfind(header, 0), 0u) << updated.text;
    EXPECT_EQ(Json::parse(updated.text.substr(header.size())).at("position"), 2);
    EXPECT_EQ(updated.png, "png 960x600");

    // A blank name leaves the old name in place; width 100 changes only the preview width, and the
    // height stays 600.
    const Outcome keepsName = call(service, "update_gradient", R"({"id":"A","name":" \t","width":100})");
    ASSERT_FALSE(keepsName.isError);
    EXPECT_EQ(service.library.backgrounds[0].name, "Alpha");
    EXPECT_EQ(keepsName.png, "png 100x600");
}

// render_preview draws either a gradient from the arguments or a stored entry by id, and it never
// saves. Sizes default to 960×600 and are cut toward zero and clamped to 64..2048; a size given as
// text falls back to the default.
TEST(MCPServerTools, PreviewsAtTheAskedSizeAndSavesNothing)
{
    struct Case {
        std::string name;
        std::string arguments;
        std::string text;
        std::string png;
    };
    // Worked sizes: width 10 rises to 64 and height 5000 falls to 2048. 300.9 cuts to 300, and
    // -70.5 clamps to 64. 1e300 and -1e300 clamp to 2048 and 64.
    const std::vector<Case> cases = {
        { "defaults", R"({"type":"radial","colors":["#000","#fff"]})", "Preview, 960\u00D7600 px.", "png 960x600" },
        { "clamped", R"({"type":"linear","colors":["#000","#fff"],"width":10,"height":5000})",
            "Preview, 64\u00D72048 px.", "png 64x2048" },
        { "truncated", R"({"type":"linear","colors":["#000","#fff"],"width":300.9,"height":-70.5})",
            "Preview, 300\u00D764 px.", "png 300x64" },
        { "huge_numbers", R"({"type":"linear","colors":["#000","#fff"],"width":1e300,"height":-1e300})",
            "Preview, 2048\u00D764 px.", "png 2048x64" },
        { "text_size_uses_default", R"({"type":"linear","colors":["#000","#fff"],"width":"100"})",
            "Preview, 960\u00D7600 px.", "png 960x600" },
        { "stored_gradient", R"({"id":"A","width":200,"height":100})", "Preview, 200\u00D7100 px.", "png 200x100" },
        { "id_wins_over_type", R"({"id":"B","type":"bogus"})", "Preview, 960\u00D7600 px.", "png 960x600" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackgroundService service;
        service.library = sampleLibrary();
        const Outcome outcome = call(service, "render_preview", c.arguments);
        EXPECT_FALSE(outcome.isError) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.png, c.png);
        EXPECT_EQ(service.saves, 0);
    }

    FakeBackgroundService service;
    service.library = sampleLibrary();
    call(service, "render_preview", R"({"id":"B"})");
    // An image entry previews its stored file, and an id wins even when a bogus type is also
    // given.
    EXPECT_EQ(service.previews.back(), BackgroundFill::image(BackgroundImage::file("B.jpg")));

    // A failed render turns the whole preview call into an error, unlike the changing tools below.
    service.failPreviews = true;
    const Outcome failed = call(service, "render_preview", R"({"id":"A"})");
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(failed.text, "Couldn't draw the preview.");
}

// When the preview fails after a successful create, the reply is still a success, with no image,
// and the new entry stays saved.
TEST(MCPServerTools, ChangingToolsStillAnswerWhenThePreviewFails)
{
    FakeBackgroundService service;
    service.failPreviews = true;
    const Outcome created = call(service, "create_gradient", R"({"name":"N","colors":["#000","#fff"]})");
    EXPECT_FALSE(created.isError);
    EXPECT_FALSE(created.png);
    EXPECT_EQ(service.library.backgrounds.size(), 1u);
}

// Import trims the path and expands a leading ~/ from HOME. It passes the name through untrimmed
// and previews the new file, whose id and extension come from the fake.
TEST(MCPServerTools, ImportsAnImage)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    const Outcome imported = call(service, "import_image", R"({"path":"  ~/Pictures/sky.png ","name":" Sky "})");
    ASSERT_FALSE(imported.isError) << imported.text;
    EXPECT_EQ(imported.text, "Imported \u201C Sky \u201D (id IMPORTED).");
    EXPECT_EQ(service.events.front(), "import " + std::string(home) + "/Pictures/sky.png");
    EXPECT_EQ(service.library.backgrounds.back().id, "IMPORTED");
    EXPECT_EQ(imported.png, "png 960x600");
    EXPECT_EQ(service.previews.back(), BackgroundFill::image(BackgroundImage::file("IMPORTED.png")));

    FakeBackgroundService other;
    // Only a bare ~ followed by / is expanded; ~someone/x.png reaches the service unchanged.
    call(other, "import_image", R"({"path":"~someone/x.png","name":7})");
    EXPECT_EQ(other.events.front(), "import ~someone/x.png");
}

// A service import error is returned word for word, and nothing is saved.
TEST(MCPServerTools, ImportFailuresLeaveNothingBehind)
{
    FakeBackgroundService refused;
    refused.importError = "notes.txt isn't an image file. Use PNG, JPEG, HEIC, TIFF or SVG.";
    const Outcome notImage = call(refused, "import_image", R"({"path":"/tmp/notes.txt"})");
    EXPECT_TRUE(notImage.isError);
    EXPECT_EQ(notImage.text, *refused.importError);
    EXPECT_EQ(refused.saves, 0);

    // The copy is made before the save; a failed save must not strand it in the folder.
    FakeBackgroundService full;
    full.failSaves = true;
    const Outcome failed = call(full, "import_image", R"({"path":"/tmp/a.png"})");
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(failed.text, "The disk is full.");
    // remove IMPORTED comes after unlock, undoing the copy that the import made before the failed
    // save.
    EXPECT_EQ(full.events,
        (std::vector<std::string> { "import /tmp/a.png", "lock", "load", "save", "unlock", "remove IMPORTED" }));
}

// Each successful edit takes the lock first, saves once, and returns no preview. Rename trims the
// new name and finds the entry by id or name. Positions are cut toward zero and clamped: -3 puts
// Gamma first, 99 and 1e300 put Alpha last, and 1.9 becomes 1.
TEST(MCPServerTools, RenamesMovesAndDeletes)
{
    struct Case {
        std::string name;
        std::string tool;
        std::string arguments;
        std::string text;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        { "rename_trims", "rename_background", R"({"id":"B","name":"  Sky  "})",
            "Renamed \u201CBeta\u201D to \u201CSky\u201D.", { "Alpha", "Sky", "Gamma" } },
        { "rename_by_name", "rename_background", R"({"id":"Alpha","name":"First"})",
            "Renamed \u201CAlpha\u201D to \u201CFirst\u201D.", { "First", "Beta", "Gamma" } },
        { "move_to_front", "move_background", R"({"id":"C","position":-3})",
            "Moved \u201CGamma\u201D. Order now: Gamma, Alpha, Beta", { "Gamma", "Alpha", "Beta" } },
        { "move_to_end", "move_background", R"({"id":"A","position":99})",
            "Moved \u201CAlpha\u201D. Order now: Beta, Gamma, Alpha", { "Beta", "Gamma", "Alpha" } },
        { "move_truncates", "move_background", R"({"id":"A","position":1.9})",
            "Moved \u201CAlpha\u201D. Order now: Beta, Alpha, Gamma", { "Beta", "Alpha", "Gamma" } },
        { "move_huge", "move_background", R"({"id":"A","position":1e300})",
            "Moved \u201CAlpha\u201D. Order now: Beta, Gamma, Alpha", { "Beta", "Gamma", "Alpha" } },
        { "delete_gradient", "delete_background", R"({"id":"A"})",
            "Deleted \u201CAlpha\u201D. Captures and recordings that used it switch to the default gradient.",
            { "Beta", "Gamma" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackgroundService service;
        service.library = sampleLibrary();
        const Outcome outcome = call(service, c.tool, c.arguments);
        EXPECT_FALSE(outcome.isError) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_FALSE(outcome.png);
        EXPECT_EQ(names(service.library), c.order);
        EXPECT_EQ(service.saves, 1);
        EXPECT_EQ(service.events.front(), "lock");
    }
}

// Order now joins every name with ", ". Empty names therefore show as empty slots: with two empty
// names, moving Gamma to the front gives "Gamma, , ".
TEST(MCPServerTools, MoveListsEveryNameEvenAnEmptyOne)
{
    // Names from the library file may be empty; each still takes its place in the list.
    struct Case {
        std::string name;
        std::vector<std::string> names;
        std::string arguments;
        std::string text;
    };
    const std::vector<Case> cases = {
        { "empty_first", { "", "Beta", "Gamma" }, R"({"id":"C","position":2})",
            "Moved \u201CGamma\u201D. Order now: , Beta, Gamma" },
        { "empty_moved_to_front", { "Alpha", "", "Gamma" }, R"({"id":"B","position":0})",
            "Moved \u201C\u201D. Order now: , Alpha, Gamma" },
        { "two_empty", { "", "", "Gamma" }, R"({"id":"C","position":0})",
            "Moved \u201CGamma\u201D. Order now: Gamma, , " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackgroundService service;
        service.library = sampleLibrary();
        // Only the first names.size() entries are renamed; each case gives all three.
        for (std::size_t i = 0; i < c.names.size(); ++i)
            service.library.backgrounds[i].name = c.names[i];
        const Outcome outcome = call(service, "move_background", c.arguments);
        EXPECT_FALSE(outcome.isError) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
}

// On success the deleted image's file is removed after the save and before unlock. When the save
// fails, no file is removed and the library stays as it was.
TEST(MCPServerTools, DeleteRemovesTheFileOnlyAfterASuccessfulSave)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    call(service, "delete_background", R"({"id":"B"})");
    EXPECT_EQ(service.events, (std::vector<std::string> { "lock", "load", "save", "remove B", "unlock" }));

    FakeBackgroundService failing;
    failing.library = sampleLibrary();
    failing.failSaves = true;
    const Outcome failed = call(failing, "delete_background", R"({"id":"B"})");
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(failed.text, "The disk is full.");
    EXPECT_EQ(failing.events, (std::vector<std::string> { "lock", "load", "save", "unlock" }));
    EXPECT_EQ(failing.library, sampleLibrary());
}

// The limit counts characters: 256 copies of é take 512 bytes in UTF-8 and are still accepted.
TEST(MCPServerTools, NamesUpToTheLimitAreKept)
{
    // 256 characters, each of several bytes, is still within the limit.
    std::string name;
    for (int i = 0; i < 256; ++i)
        name += "\u00E9";
    FakeBackgroundService service;
    const Outcome outcome = call(service, "create_gradient", R"({"name":")" + name + R"(","colors":["#000","#fff"]})");
    EXPECT_FALSE(outcome.isError) << outcome.text;
    ASSERT_EQ(service.library.backgrounds.size(), 1u);
    EXPECT_EQ(service.library.backgrounds[0].name, name);
}

// B2 shares B.jpg, so deleting B removes no file; deleting B2 afterwards, once nothing else uses
// the file, does issue a remove.
TEST(MCPServerTools, DeleteKeepsAnImageFileAnotherEntryStillShows)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    service.library.add({ "B2", "Beta again", CustomBackground::Content::image("B.jpg") });
    EXPECT_FALSE(call(service, "delete_background", R"({"id":"B"})").isError);
    EXPECT_EQ(service.events, (std::vector<std::string> { "lock", "load", "save", "unlock" }));
    service.events.clear();
    EXPECT_FALSE(call(service, "delete_background", R"({"id":"B2"})").isError);
    EXPECT_EQ(service.events, (std::vector<std::string> { "lock", "load", "save", "remove B2", "unlock" }));
}

// An angle of 1e306 can't be written out, so that entry alone is listed with a problem note
// instead of a gradient, and the other entries list normally.
TEST(MCPServerTools, AnEntryWithAnUnwritableNumberSpoilsOnlyItself)
{
    FakeBackgroundService service;
    service.library = sampleLibrary();
    CustomBackground broken = gradientBackground("D", "Delta");
    std::get<GradientFill>(broken.content.value).angle = 1e306;
    service.library.add(broken);
    const Outcome outcome = call(service, "list_backgrounds");
    EXPECT_FALSE(outcome.isError);
    const Json listed = Json::parse(outcome.text);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].at("name"), "Alpha");
    EXPECT_TRUE(listed[0].contains("gradient"));
    EXPECT_EQ(listed[3].at("id"), "D");
    EXPECT_FALSE(listed[3].contains("gradient"));
    EXPECT_EQ(listed[3].at("problem"), "Its gradient holds a number out of range. Set it anew with update_gradient.");
}

// One argument set serves all four tools, each reading only the members it needs. With saves
// failing, each returns the save error and draws no preview.
TEST(MCPServerTools, SaveFailuresAreReportedAsFailures)
{
    for (const char* tool : { "create_gradient", "update_gradient", "rename_background", "move_background" }) {
        SCOPED_TRACE(tool);
        FakeBackgroundService service;
        service.library = sampleLibrary();
        service.failSaves = true;
        const Outcome outcome = call(service, tool, R"({"id":"A","name":"N","colors":["#000","#fff"],"position":1})");
        EXPECT_TRUE(outcome.isError);
        EXPECT_EQ(outcome.text, "The disk is full.");
        EXPECT_FALSE(outcome.png);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
