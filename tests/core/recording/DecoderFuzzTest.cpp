/*
 * Feeds CursorTrack::decode and RecordingEdits::decode 3000 documents per test, produced by
 * test::JsonFuzz. Every document that decodes goes to exercise, which runs the type's queries.
 * exercise then requires that encoding and decoding again gives an equal value. Every refusal must
 * carry a non-empty error. For each type, one test mutates a valid starting document and one
 * builds random JSON.
 */
#include "support/JsonFuzz.h"

#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingLayout.h"
#include "core/recording/SmoothedPath.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// These are the key names handed to the fuzzer, the ones a track document uses at any depth.
const std::vector<std::string> kTrackKeys = { "samples", "clicks", "shapes", "shapeChanges", "scale", "t", "x", "y",
    "width", "height", "hotspotX", "hotspotY", "shape" };

const char* const kTrackText
    = R"({"samples":[{"t":0,"x":640,"y":360},{"t":0.5,"x":650,"y":365},{"t":1.25,"x":650,"y":365}],)"
      R"("clicks":[{"t":0.4,"x":648,"y":362}],"shapes":[{"width":17,"height":23,"hotspotX":4,"hotspotY":4}],)"
      R"("shapeChanges":[{"t":0,"shape":0},{"t":1,"shape":3}],"scale":2})";

// Whatever decodes must answer its queries and survive a round trip.
void exercise(const CursorTrack& track)
{
    for (double t : { -1.0, 0.0, 0.3, 1.0, 100.0 }) {
        (void)track.position(t);
        (void)track.shape(t);
        (void)track.idleTime(t);
        (void)track.clicksNear(t, 0.5);
    }
    // The smoothed path is built only for a non-empty track whose first and last sample times are
    // less than 120 apart.
    if (!track.samples.empty() && std::abs(track.samples.back().t - track.samples.front().t) < 120) {
        const SmoothedPath path(track, 0.25, true);
        (void)path.position(0.5);
    }
    // Whatever decode accepts must also be encodable, so a value decoding lets through but encoded
    // refuses fails here.
    const auto text = track.encoded();
    ASSERT_TRUE(text.has_value());
    const auto again = CursorTrack::decode(*text);
    ASSERT_TRUE(again.hasValue()) << *text;
    EXPECT_EQ(*again, track);
}

TEST(CursorTrackDecoding, SurvivesMutatedDocuments)
{
    test::JsonFuzz fuzz(0x5eed0001, kTrackKeys);
    const json::Json valid = json::Json::parse(kTrackText);
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        // Even iterations mutate the raw text; odd ones mutate the parsed value and write it back
        // out.
        const std::string text = i % 2 == 0 ? fuzz.mutateText(kTrackText) : fuzz.mutateValue(valid).dump();
        const auto track = CursorTrack::decode(text);
        if (track.hasValue()) {
            ++decoded;
            exercise(*track);
        } else {
            EXPECT_FALSE(track.error().empty());
        }
    }
    // The mutations must leave some documents readable, or the loop tests only the refusals.
    EXPECT_GT(decoded, 50);
}

TEST(CursorTrackDecoding, SurvivesRandomJson)
{
    test::JsonFuzz fuzz(0x5eed0002, kTrackKeys);
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        // Only random documents that decode are exercised, and this test requires no minimum
        // number of successes.
        const auto track = CursorTrack::decode(fuzz.randomValue(4).dump());
        if (track.hasValue())
            exercise(*track);
    }
}

// These are the key names an edits document uses, nested style and cursor keys included.
const std::vector<std::string> kEditsKeys = { "trimStart", "trimEnd", "style", "zooms", "zoomsEdited", "id", "start",
    "end", "scale", "focusX", "focusY", "backgroundOn", "background", "format", "resolution", "fillFrame", "cursor",
    "autoZoom", "zoomDepth", "zoomSpeed", "motionBlur", "show", "clicks", "size", "smoothing", "hideWhenIdle",
    "padding", "cornerRadius", "shadow", "frame", "aspect", "urlText", "backdrop", "gradient", "shader", "_0", "kind",
    "landscape", "window" };

const char* const kEditsText
    = R"({"trimStart":0.5,"trimEnd":12,"style":{"backgroundOn":true,"background":{"backdrop":{"gradient":{"_0":3}},)"
      R"("padding":48,"cornerRadius":12,"shadow":0.5,"frame":"window"},"format":"landscape","resolution":1080,)"
      R"("fillFrame":false,"cursor":{"show":true,"clicks":true,"size":1.5,"smoothing":0.3,"hideWhenIdle":false},)"
      R"("autoZoom":true,"zoomDepth":1.8,"zoomSpeed":0.8,"motionBlur":0.2},"zooms":[{"id":)"
      R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":0.4,"end":3.4,"scale":1.8},{"id":)"
      R"("0B5C3E2A-1D4F-4A6B-8C9D-0E1F2A3B4C5D","start":5,"end":7,"scale":2,"focusX":0.25,"focusY":0.75}],)"
      R"("zoomsEdited":true})";

void exercise(const RecordingEdits& edits)
{
    (void)edits.trimRange(10);
    (void)RecordingLayout::compute(1920, 1080, 2, edits.style);
    // Zoom regeneration runs on a copy, so edits stays as decoded for the round-trip comparison
    // below.
    RecordingEdits copy = edits;
    copy.regenerateZooms({ { 1, 0, 0 }, { 2, 0, 0 } }, 10);
    const auto text = edits.encoded();
    ASSERT_TRUE(text.has_value());
    const auto again = RecordingEdits::decode(*text);
    ASSERT_TRUE(again.hasValue()) << *text;
    EXPECT_EQ(*again, edits);
}

TEST(RecordingEditsDecoding, TheSeedDocumentDecodes)
{
    // The starting document for the mutations must itself decode, with both zooms and the window
    // frame read.
    const auto edits = RecordingEdits::decode(kEditsText);
    ASSERT_TRUE(edits.hasValue()) << edits.error();
    EXPECT_EQ(edits->zooms.size(), 2u);
    EXPECT_EQ(edits->style.background.frame, Presentation::Frame::window);
}

TEST(RecordingEditsDecoding, SurvivesMutatedDocuments)
{
    test::JsonFuzz fuzz(0x5eed0003, kEditsKeys);
    const json::Json valid = json::Json::parse(kEditsText);
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const std::string text = i % 2 == 0 ? fuzz.mutateText(kEditsText) : fuzz.mutateValue(valid).dump();
        const auto edits = RecordingEdits::decode(text);
        if (edits.hasValue()) {
            ++decoded;
            exercise(*edits);
        } else {
            EXPECT_FALSE(edits.error().empty());
        }
    }
    EXPECT_GT(decoded, 50);
}

TEST(RecordingEditsDecoding, SurvivesRandomJson)
{
    test::JsonFuzz fuzz(0x5eed0004, kEditsKeys);
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const auto edits = RecordingEdits::decode(fuzz.randomValue(5).dump());
        if (edits.hasValue())
            exercise(*edits);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
