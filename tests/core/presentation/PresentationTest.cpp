/*
 * Tests Presentation, the look applied around an image: its default values and their exact JSON
 * text, key order, the encoding of each backdrop case, integers wider than 32 bits, which inputs
 * reading accepts or refuses, non-finite numbers, round trips, and the frame and aspect tables.
 * The with() helper changes a default look through a lambda, and read() parses and decodes text,
 * so most rows compare a decoded look against one built in code. Reading keeps the default for a
 * key that is missing or null and ignores unknown keys. A key that is present but has the wrong
 * type, or holds unknown enum text, throws json::DecodeError.
 */
#include "core/presentation/Presentation.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The exact compact output for the default look: keys in field order with no whitespace, and no
// "aspect" key because the default aspect is absent.
const char* kDefaultJson = R"({"backdrop":{"gradient":{"_0":0}},"padding":64,"cornerRadius":10,"shadow":0.5,)"
                           R"("frame":"none","urlText":"","imageOptions":{"focus":{"x":0.5,"y":0.5},"blur":0},)"
                           R"("texture":{"kind":"none","amount":0.4}})";

// Starts from the default-constructed look. Tests below show it equals defaultValue(), since
// reading "{}" gives both.
Presentation with(const std::function<void(Presentation&)>& change)
{
    Presentation look;
    change(look);
    return look;
}

Presentation read(const std::string& text)
{
    return Presentation::fromJson(json::Json::parse(text));
}

TEST(Presentation, DefaultLookAndItsJsonForm)
{
    const Presentation look = Presentation::defaultValue();
    EXPECT_EQ(look.backdrop, Presentation::Backdrop::gradient(0));
    EXPECT_EQ(look.padding, 64);
    EXPECT_EQ(look.cornerRadius, 10);
    EXPECT_EQ(look.shadow, 0.5);
    EXPECT_EQ(look.aspect, std::nullopt);
    EXPECT_EQ(look.frame, Presentation::Frame::none);
    EXPECT_EQ(look.urlText, "");
    EXPECT_EQ(look.imageOptions, BackgroundImageOptions::defaultValue());
    EXPECT_EQ(look.texture, BackgroundTexture::none);

    EXPECT_EQ(json::write(look.toJson()), kDefaultJson);
    // An empty object reads as the default, and so does the full default text, so a missing key
    // and its default value decode alike.
    EXPECT_EQ(read("{}"), look);
    EXPECT_EQ(read(kDefaultJson), look);
}

TEST(Presentation, KeysComeOutInFieldOrderWithTheAspectOnlyWhenSet)
{
    const Presentation look = with([](auto& p) {
        p.backdrop = Presentation::Backdrop::transparent();
        p.padding = 20.5;
        // aspects()[3] is the fixed-size shape, so all five aspect keys are written.
        p.aspect = Presentation::aspects()[3];
        p.frame = Presentation::Frame::browserDark;
        p.urlText = "https://example.com/a b";
        p.imageOptions = { { 0, 1 }, 0.25 };
        p.texture = { BackgroundTexture::Kind::dots, 1 };
    });
    // The aspect key sits between shadow and frame, in field order. The address text is written as
    // given, space included.
    EXPECT_EQ(json::write(look.toJson()),
        R"({"backdrop":{"transparent":{}},"padding":20.5,"cornerRadius":10,"shadow":0.5,)"
        R"("aspect":{"name":"Dribbble 1600×1200","width":4,"height":3,"exactWidth":1600,"exactHeight":1200},)"
        R"("frame":"browserDark","urlText":"https://example.com/a b",)"
        R"("imageOptions":{"focus":{"x":0,"y":1},"blur":0.25},"texture":{"kind":"dots","amount":1}})");
    // 16:9 has no exact sizes, so exactWidth and exactHeight are left out rather than written as
    // null.
    const Presentation ratioOnly = with([](auto& p) { p.aspect = Presentation::aspects()[0]; });
    EXPECT_EQ(json::write(ratioOnly.toJson()["aspect"]), R"({"name":"16:9","width":16,"height":9})");
}

TEST(Presentation, BackdropFormsOneCaseKeyWithItsPayloadUnderUnderscoreZero)
{
    // The shader payload's expected text is built from its own toJson, so this table does not
    // depend on which shader settings are written.
    ShaderBackground aurora = ShaderBackground::fromJson(json::Json::parse(R"({"kind":"aurora"})"));
    struct Row {
        const char* name;
        Presentation::Backdrop backdrop;
        std::string expected;
    };
    // Indexes and ids are written unchecked: 99, -1 and an empty custom id all pass through. The
    // cases without a payload, transparent and wallpaper, write an empty object.
    const Row rows[] = {
        { "gradient", Presentation::Backdrop::gradient(3), R"({"gradient":{"_0":3}})" },
        { "gradient_index_past_the_table", Presentation::Backdrop::gradient(99), R"({"gradient":{"_0":99}})" },
        { "gradient_index_negative", Presentation::Backdrop::gradient(-1), R"({"gradient":{"_0":-1}})" },
        { "solid", Presentation::Backdrop::solid({ 1, 0.5, 0, 0.25 }),
            R"({"solid":{"_0":{"r":1,"g":0.5,"b":0,"a":0.25}}})" },
        { "transparent", Presentation::Backdrop::transparent(), R"({"transparent":{}})" },
        { "custom", Presentation::Backdrop::custom("6F1A-BB"), R"({"custom":{"_0":"6F1A-BB"}})" },
        { "custom_unknown_id_is_kept", Presentation::Backdrop::custom(""), R"({"custom":{"_0":""}})" },
        { "abstract", Presentation::Backdrop::abstract(6), R"({"abstract":{"_0":6}})" },
        { "wallpaper", Presentation::Backdrop::wallpaper(), R"({"wallpaper":{}})" },
        { "shader", Presentation::Backdrop::shader(aurora),
            R"({"shader":{"_0":)" + json::write(aurora.toJson()) + "}}" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json::write(row.backdrop.toJson()), row.expected);
        // Each form is checked both ways, so writing and reading must agree for every case.
        EXPECT_EQ(Presentation::Backdrop::fromJson(json::Json::parse(row.expected)), row.backdrop);
        // And inside a whole look.
        const Presentation look = with([&](auto& p) { p.backdrop = row.backdrop; });
        EXPECT_EQ(read(json::write(look.toJson())), look);
    }
}

TEST(Presentation, IndexesAndSizesBeyondThirtyTwoBitsReadAndWriteBackUnchanged)
{
    // Stored unchecked: one large number must not make the look, or whatever holds it, unreadable.
    const char* const rows[] = {
        R"({"backdrop":{"gradient":{"_0":4294967296}}})",
        R"({"backdrop":{"gradient":{"_0":-9223372036854775808}}})",
        R"({"backdrop":{"abstract":{"_0":9223372036854775807}}})",
        R"({"backdrop":{"abstract":{"_0":-2147483649}}})",
        R"({"aspect":{"name":"huge","width":4,"height":3,"exactWidth":5000000000,"exactHeight":-3000000000}})",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        const json::Json stored = json::Json::parse(text);
        const Presentation look = read(text);
        const json::Json written = json::Json::parse(json::write(look.toJson()));
        // Each top-level key of the stored text must come back as the same JSON value, including
        // aspect name, width and height next to the large exact sizes.
        for (const auto& [key, value] : stored.items())
            EXPECT_EQ(written[key], value) << key;
        EXPECT_EQ(read(json::write(look.toJson())), look);
    }
    // 1 << 32 is 4294967296, the index in the first row, so it survives as a 64-bit integer rather
    // than wrapping to 0.
    EXPECT_EQ(read(rows[0]).backdrop, Presentation::Backdrop::gradient(std::int64_t { 1 } << 32));
    EXPECT_EQ(read(rows[4]).aspect->exactWidth, std::int64_t { 5'000'000'000 });
}

TEST(Presentation, ReadingIsTolerantOfMissingKeysAndStrictAboutPresentOnes)
{
    struct Row {
        const char* name;
        std::string text;
        std::optional<Presentation> expected; // nothing: the reading fails
        // Defaults to an empty string, which find() locates at position 0, so a failing row
        // without a message accepts any DecodeError text.
        const char* errorContains = "";
    };
    // Named alias so that failing rows read as "fails" in the table.
    const auto fails = std::nullopt;
    // Notable rules: an unknown key beside one known backdrop case is ignored, but zero known
    // cases or two known cases fail with the key-count message. An index must be whole (2.0 is
    // accepted, 1.5 is refused). Extra payload keys and the whole wallpaper payload are ignored,
    // while transparent must hold an object. Exact sizes must be whole, but ratio terms may be
    // fractional or zero.
    const Row rows[] = {
        { "empty_object", "{}", Presentation {} },
        { "only_padding", R"({"padding":20})", with([](auto& p) { p.padding = 20; }) },
        { "padding_null", R"({"padding":null})", Presentation {} },
        { "every_key_null",
            R"({"backdrop":null,"padding":null,"cornerRadius":null,"shadow":null,"aspect":null,"frame":null,)"
            R"("urlText":null,"imageOptions":null,"texture":null})",
            Presentation {} },
        { "unknown_keys_ignored", R"({"version":3,"shadow":0,"zoom":{"a":1}})", with([](auto& p) { p.shadow = 0; }) },
        { "padding_as_text", R"({"padding":"20","shadow":0.2,"frame":"window"})", fails },
        { "corner_radius_as_bool", R"({"cornerRadius":true})", fails },
        { "shadow_as_array", R"({"shadow":[0.5]})", fails },
        { "negative_padding_is_stored", R"({"padding":-5})", with([](auto& p) { p.padding = -5; }) },
        { "frame_browser_dark", R"({"frame":"browserDark"})",
            with([](auto& p) { p.frame = Presentation::Frame::browserDark; }) },
        { "frame_unknown_text", R"x({"frame":"Browser (dark)"})x", fails },
        { "frame_as_number", R"({"frame":1})", fails },
        { "url_text_as_number", R"({"urlText":5})", fails },
        { "gradient_with_extra_unknown_key", R"({"backdrop":{"gradient":{"_0":4},"colour":{}}})",
            with([](auto& p) { p.backdrop = Presentation::Backdrop::gradient(4); }) },
        { "gradient_and_solid", R"({"backdrop":{"gradient":{"_0":4},"solid":{"_0":{"r":0,"g":0,"b":0,"a":1}}}})", fails,
            "Invalid number of keys found, expected one." },
        { "empty_backdrop", R"({"backdrop":{}})", fails, "Invalid number of keys found, expected one." },
        { "backdrop_with_only_unknown_key", R"({"backdrop":{"image":{"_0":1}}})", fails,
            "Invalid number of keys found, expected one." },
        { "backdrop_not_an_object", R"({"backdrop":"gradient"})", fails },
        { "gradient_without_payload", R"({"backdrop":{"gradient":{}}})", fails },
        { "gradient_index_fraction", R"({"backdrop":{"gradient":{"_0":1.5}}})", fails },
        { "gradient_index_as_text", R"({"backdrop":{"gradient":{"_0":"1"}}})", fails },
        { "gradient_index_whole_double", R"({"backdrop":{"gradient":{"_0":2.0}}})",
            with([](auto& p) { p.backdrop = Presentation::Backdrop::gradient(2); }) },
        { "gradient_payload_extra_key", R"({"backdrop":{"gradient":{"_0":-1,"_1":5}}})",
            with([](auto& p) { p.backdrop = Presentation::Backdrop::gradient(-1); }) },
        { "wallpaper_contents_not_read", R"({"backdrop":{"wallpaper":{"_0":"anything","x":1}}})",
            with([](auto& p) { p.backdrop = Presentation::Backdrop::wallpaper(); }) },
        { "transparent_holding_true", R"({"backdrop":{"transparent":true}})", fails },
        { "transparent_holding_null", R"({"backdrop":{"transparent":null}})", fails },
        { "custom_id_as_number", R"({"backdrop":{"custom":{"_0":12}}})", fails },
        { "solid_without_alpha", R"({"backdrop":{"solid":{"_0":{"r":0,"g":0,"b":0}}}})", fails },
        { "abstract_index", R"({"backdrop":{"abstract":{"_0":99}}})",
            with([](auto& p) { p.backdrop = Presentation::Backdrop::abstract(99); }) },
        { "shader_with_only_kind", R"({"backdrop":{"shader":{"_0":{"kind":"aurora"}}}})", with([](auto& p) {
             p.backdrop = Presentation::Backdrop::shader(
                 ShaderBackground::fromJson(json::Json::parse(R"({"kind":"aurora"})")));
         }) },
        { "shader_without_kind", R"({"backdrop":{"shader":{"_0":{"scale":0.5}}}})", fails },
        { "shader_scale_as_text", R"({"backdrop":{"shader":{"_0":{"kind":"flow","scale":"big"}}}})", fails },
        { "aspect_without_name", R"({"aspect":{"width":4,"height":3}})", fails },
        { "aspect_without_height", R"({"aspect":{"name":"4:3","width":4}})", fails },
        { "aspect_exact_width_only", R"({"aspect":{"name":"W","width":4,"height":3,"exactWidth":1600}})",
            with([](auto& p) {
                p.aspect = Presentation::Aspect { "W", 4, 3, 1600, std::nullopt };
            }) },
        { "aspect_exact_sizes_null",
            R"({"aspect":{"name":"W","width":4,"height":3,"exactWidth":null,"exactHeight":null}})", with([](auto& p) {
                p.aspect = Presentation::Aspect { "W", 4, 3, std::nullopt, std::nullopt };
            }) },
        { "aspect_exact_width_fraction", R"({"aspect":{"name":"W","width":4,"height":3,"exactWidth":1600.5}})", fails },
        { "aspect_fractional_ratio_terms", R"({"aspect":{"name":"R","width":1.5,"height":0}})", with([](auto& p) {
             p.aspect = Presentation::Aspect { "R", 1.5, 0, std::nullopt, std::nullopt };
         }) },
        { "image_options_without_blur", R"({"imageOptions":{"focus":{"x":0,"y":0}}})", fails },
        { "texture_without_amount", R"({"texture":{"kind":"grain"}})", fails },
        { "texture_unknown_kind", R"({"texture":{"kind":"marble","amount":0.4}})", fails },
        { "top_level_array", "[]", fails },
        { "top_level_null", "null", fails },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = json::Json::parse(row.text);
        if (row.expected) {
            // Catching DecodeError turns an unexpected refusal into a reported failure with its
            // message, and the loop goes on to the next row.
            try {
                EXPECT_EQ(Presentation::fromJson(value), *row.expected);
            } catch (const json::DecodeError& error) {
                ADD_FAILURE() << "unexpected failure: " << error.what();
            }
        } else {
            try {
                Presentation::fromJson(value);
                // Reached only when fromJson returned for a row that must be refused.
                ADD_FAILURE() << "read without failing";
            } catch (const json::DecodeError& error) {
                // The refusal must carry the row's expected text somewhere in its message.
                EXPECT_NE(std::string(error.what()).find(row.errorContains), std::string::npos) << error.what();
            }
        }
    }
}

TEST(Presentation, NonFiniteNumbersAreRefusedOnReading)
{
    // Text can't carry them, but a value built in memory (or by another reader) can.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Built through the Json initializer lists because JSON text can't spell infinity or NaN. Each
    // value buries one non-finite number at a different depth.
    const json::Json aspect = { { "name", "x" }, { "width", 4 }, { "height", nan } };
    const json::Json options = { { "focus", { { "x", inf }, { "y", 0 } } }, { "blur", 0 } };
    const json::Json solid = { { "solid", { { "_0", { { "r", 0 }, { "g", 0 }, { "b", -inf }, { "a", 1 } } } } } };
    const std::pair<const char*, json::Json> rows[] = {
        { "padding", json::Json { { "padding", inf } } },
        { "corner_radius", json::Json { { "cornerRadius", -inf } } },
        { "shadow", json::Json { { "shadow", nan } } },
        { "aspect_height", json::Json { { "aspect", aspect } } },
        { "image_focus", json::Json { { "imageOptions", options } } },
        { "solid_colour", json::Json { { "backdrop", solid } } },
    };
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        // A non-finite number is refused wherever a number is read: a top-level field, an aspect
        // term, an image focus coordinate or a colour component.
        EXPECT_THROW(Presentation::fromJson(value), json::DecodeError);
    }
    // And a look holding one can't be written.
    EXPECT_THROW(json::write(with([&](auto& p) { p.padding = nan; }).toJson()), json::EncodeError);
}

TEST(Presentation, WritingThenReadingGivesAnEqualLook)
{
    ShaderBackground halftone = ShaderBackground::fromJson(
        json::Json::parse(R"({"kind":"halftone","colors":[{"r":0.1,"g":0.2,"b":0.3,"a":1}],"scale":5,"motion":-1})"));
    // The rows cover edge values: zero and negative aspect terms, non-ASCII text and quotes in the
    // address, focus outside 0…1, a negative texture amount, and doubles such as 1e-7 and 1/3 that
    // must come back bit-for-bit for == to hold.
    const Presentation rows[] = {
        Presentation {},
        with([](auto& p) {
            p.backdrop = Presentation::Backdrop::solid({ 0.2, 0.4, 0.6, 1 });
            p.padding = 0.5;
            p.cornerRadius = 0;
            p.shadow = 1;
            p.aspect = Presentation::aspects()[0];
            p.frame = Presentation::Frame::window;
        }),
        with([](auto& p) {
            p.backdrop = Presentation::Backdrop::custom("A5C0E0B2-8A44-4C4E-9C1F-0E7D4D1B2F3A");
            p.aspect = Presentation::Aspect { "odd", 0, -3, 0, 70000 };
            p.frame = Presentation::Frame::browserLight;
            p.urlText = "zorv.app/ünïcode \"quoted\"";
            p.imageOptions = { { 2, -1 }, 7 };
            p.texture = { BackgroundTexture::Kind::lines, -0.3 };
        }),
        with([&](auto& p) {
            p.backdrop = Presentation::Backdrop::shader(halftone);
            p.padding = 1e-7;
            p.shadow = 1.0 / 3.0;
        }),
        with([](auto& p) { p.backdrop = Presentation::Backdrop::abstract(-7); }),
    };
    for (const auto& look : rows) {
        SCOPED_TRACE(json::write(look.toJson()));
        EXPECT_EQ(read(json::write(look.toJson())), look);
        // Pretty, key-sorted output must read back equal too, so reading depends on neither key
        // order nor whitespace.
        EXPECT_EQ(read(json::write(look.toJson(), { .pretty = true, .sortedKeys = true })), look);
    }
}

TEST(PresentationFrame, RawValuesLabelsAndBarHeights)
{
    struct Row {
        Presentation::Frame frame;
        const char* raw;
        const char* label;
        double barHeight;
    };
    const Row rows[] = {
        { Presentation::Frame::none, "none", "None", 0 },
        { Presentation::Frame::browserLight, "browserLight", "Browser (light)", 40 },
        { Presentation::Frame::browserDark, "browserDark", "Browser (dark)", 40 },
        { Presentation::Frame::window, "window", "Linux window", 28 },
    };
    // kAllPresentationFrames must list exactly these four frames, in this order.
    ASSERT_EQ(std::size(kAllPresentationFrames), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(kAllPresentationFrames[i], row.frame);
        EXPECT_EQ(rawValue(row.frame), row.raw);
        // fromRaw takes the raw value, not the label: "browserDark" reads as a frame, and "Browser
        // (dark)" does not.
        EXPECT_EQ(fromRaw<Presentation::Frame>(row.raw), row.frame);
        EXPECT_EQ(label(row.frame), row.label);
        // Bar height is 40 for both browser frames, 28 for the window and 0 for no frame.
        EXPECT_EQ(barHeight(row.frame), row.barHeight);
    }
    // Matching is exact and case-sensitive: an empty string, a label, a prefix or a trailing space
    // each give nullopt.
    for (const char* other : { "", "None", "browser", "window ", "Linux window" }) {
        SCOPED_TRACE(other);
        EXPECT_EQ(fromRaw<Presentation::Frame>(other), std::nullopt);
    }
}

TEST(PresentationAspect, BuiltInShapes)
{
    const std::vector<Presentation::Aspect> expected = {
        { "16:9", 16, 9, std::nullopt, std::nullopt },
        { "4:3", 4, 3, std::nullopt, std::nullopt },
        { "1:1", 1, 1, std::nullopt, std::nullopt },
        { "Dribbble 1600×1200", 4, 3, 1600, 1200 },
    };
    // Four shapes, in this order; only the last has exact pixel sizes.
    EXPECT_EQ(Presentation::aspects(), expected);
    // Equality is memberwise: a missing exact size differs from any present one.
    EXPECT_NE(
        (Presentation::Aspect { "4:3", 4, 3, 1600, std::nullopt }), (Presentation::Aspect { "4:3", 4, 3, 1600, 1200 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
