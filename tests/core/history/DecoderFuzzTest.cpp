// Seeded random mutations of valid documents through the stored-document decoders: the
// same checks as the libFuzzer target (scripts/fuzz.sh), over a fixed, bounded set of inputs
// so that every run of core_tests repeats them exactly.

#include "fuzz/DecoderChecks.h"
#include "support/JsonFuzz.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Seeds 0 and 1 are history records, seed 1 with most optional fields set. Seed 2 is a project
// with a lower-case id and a timestamp with an offset. Seeds 3 to 5 are presentation objects and
// seed 6 a preset library.
const char* const kSeeds[] = {
    R"({"annotations":[],"createdAt":"2026-12-14T17:16:30Z","id":"0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9",)"
    R"("pixelHeight":900,"pixelWidth":1440,"scale":2})",

    R"({"annotations":[{"color":{"a":1,"b":0.2,"g":0.2,"r":1},"end":{"x":200,"y":50},"fontSize":20,)"
    R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","ignoresCanvasGrowth":true,"kind":"marker","lineWidth":4,)"
    R"("marker":"issue","number":3,"start":{"x":50,"y":50},"text":"Fix"}],"background":"auto",)"
    R"("canvas":{"height":900,"width":1460,"x":-10,"y":0},"createdAt":"2026-12-14T17:16:30Z","id":"a",)"
    R"("pixelHeight":900,"pixelWidth":1440,"presentation":{"aspect":{"exactHeight":1200,"exactWidth":1600,)"
    R"("height":3,"name":"Dribbble 1600×1200","width":4},"backdrop":{"solid":{"_0":{"a":1,"b":0.5,"g":0.5,)"
    R"("r":0.5}}},"cornerRadius":12,"frame":"browserDark","padding":80,"shadow":0.5,"urlText":"example.org"},)"
    R"("recognizedText":"Invoice total","scale":2})",

    R"({"imagePNG":"iVBORw0KGgo=","meta":{"annotations":[{"color":{"a":1,"b":0,"g":0,"r":0},"end":{"x":1,"y":1},)"
    R"("fontSize":10,"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"callout","lineWidth":2,"number":0,)"
    R"("start":{"x":0,"y":0},"text":"Hi"}],"createdAt":"2026-12-14T18:16:30+01:00","id":"b","pixelHeight":10,)"
    R"("pixelWidth":10,"presentation":{},"scale":1},"version":1})",

    R"({"backdrop":{"gradient":{"_0":3}},"padding":64,"cornerRadius":10,"shadow":0.5,"frame":"window",)"
    R"("urlText":"","imageOptions":{"focus":{"x":0.5,"y":0.5},"blur":0},"texture":{"kind":"grain","amount":0.4}})",

    R"({"backdrop":{"shader":{"_0":{"kind":"aurora","colors":[{"r":0,"g":0,"b":0,"a":1}],"scale":0.3,)"
    R"("detail":0.35,"variation":0.3,"motion":0.3}}},"aspect":{"name":"16:9","width":16,"height":9}})",

    R"({"backdrop":{"custom":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}},"frame":"none"})",

    R"({"presets":[{"name":"Launch","presentation":{"padding":20,"backdrop":{"abstract":{"_0":2}}}},)"
    R"({"name":"Plain","presentation":{}}],"defaultIndex":1})",
};

TEST(DecoderFuzz, SeedsAreValidDocuments)
{
    // The mutations start from documents that decode, so that they explore near the valid form.
    EXPECT_TRUE(HistoryMeta::decode(kSeeds[0]));
    // decode results are tested for truth; Presentation::fromJson instead throws on bad input, so
    // those seeds are checked with EXPECT_NO_THROW.
    EXPECT_TRUE(HistoryMeta::decode(kSeeds[1]));
    EXPECT_TRUE(ZorvProject::decode(kSeeds[2]));
    EXPECT_TRUE(PresentationPresetLibrary::decode(kSeeds[6]));
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_NO_THROW(Presentation::fromJson(json::Json::parse(kSeeds[i]))) << kSeeds[i];
    // checkDecoders returns nullopt when every check passes, otherwise a text that describes the
    // failure.
    for (const char* seed : kSeeds)
        EXPECT_EQ(fuzz::checkDecoders(seed), std::nullopt);
}

TEST(DecoderFuzz, SeededMutationsNeitherCrashNorLoseRoundTrips)
{
    // The fixed seed makes every run produce the same mutations; the key names are handed to the
    // mutator along with the seed.
    test::JsonFuzz fuzz(20260214,
        { "annotations", "backdrop", "presentation", "canvas", "kind", "gradient", "_0", "presets", "padding", "aspect",
            "meta", "imagePNG", "version" });
    int failures = 0;
    // The loop cycles through the seeds in turn and stops after five failures, so a broken decoder
    // does not flood the output.
    for (int i = 0; i < 4000 && failures < 5; ++i) {
        const std::string input = fuzz.mutateText(kSeeds[static_cast<std::size_t>(i) % std::size(kSeeds)]);
        const auto failure = fuzz::checkDecoders(input);
        if (failure) {
            ++failures;
            ADD_FAILURE() << *failure << "\ninput: " << input;
        }
    }
}

// The background library and the recording documents, as their own writers put them.
std::vector<std::string> libraryAndRecordingSeeds()
{
    // Each document is built in memory and written by its own encoder, so the seeds match what the
    // writers produce.
    GradientFill fill;
    fill.stops = { { RGBA { 1, 0.4, 0, 1 }, 0 }, { RGBA { 0.1, 0.2, 0.9, 1 }, 1 } };
    fill.angle = 30;
    const BackgroundLibrary library { {
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "Sunset", CustomBackground::Content::gradient(fill) },
        { "0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9", "Photo",
            CustomBackground::Content::image("0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9.png") },
    } };
    RecordingEdits edits;
    edits.trimStart = 1.5;
    edits.trimEnd = 9.25;
    ZoomSegment zoom;
    zoom.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    zoom.start = 2;
    zoom.end = 4.5;
    zoom.focusX = 0.25;
    edits.zooms.push_back(zoom);
    edits.zoomsEdited = true;
    CursorTrack track;
    track.samples = { { 0, 10, 20 }, { 0.5, 30.5, 40 } };
    RecordingPresetLibrary presets;
    presets.presets.push_back({ "Tutorial", RecordingStyle::plain() });
    // The order here is the order the next test relies on: library, edits, cursor track, presets.
    return { *library.encoded(), *edits.encoded(), *track.encoded(), *presets.encoded() };
}

TEST(DecoderFuzz, LibraryAndRecordingDocumentsNeitherCrashNorLoseRoundTrips)
{
    const std::vector<std::string> seeds = libraryAndRecordingSeeds();
    EXPECT_TRUE(BackgroundLibrary::decode(seeds[0]));
    EXPECT_TRUE(RecordingEdits::decode(seeds[1]));
    EXPECT_TRUE(CursorTrack::decode(seeds[2]));
    EXPECT_TRUE(RecordingPresetLibrary::decode(seeds[3]));
    // This uses a different fixed seed and the keys of these formats.
    test::JsonFuzz fuzz(20261215,
        { "backgrounds", "content", "gradient", "image", "file", "_0", "stops", "angle", "trimStart", "trimEnd",
            "zooms", "start", "end", "scale", "focusX", "samples", "clicks", "presets", "style", "name" });
    int failures = 0;
    for (int i = 0; i < 4000 && failures < 5; ++i) {
        const std::string input = fuzz.mutateText(seeds[static_cast<std::size_t>(i) % seeds.size()]);
        if (const auto failure = fuzz::checkDecoders(input)) {
            ++failures;
            ADD_FAILURE() << *failure << "\ninput: " << input;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
