#include "JsonFuzz.h"

#include "core/recording/CursorTrack.h"
#include "core/recording/SmoothedPath.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

const std::vector<std::string> kTrackKeys = {"samples", "clicks", "shapes", "shapeChanges", "scale", "t", "x",
                                             "y", "width", "height", "hotspotX", "hotspotY", "shape"};

const char* const kTrackText =
    R"({"samples":[{"t":0,"x":640,"y":360},{"t":0.5,"x":650,"y":365},{"t":1.25,"x":650,"y":365}],)"
    R"("clicks":[{"t":0.4,"x":648,"y":362}],"shapes":[{"width":17,"height":23,"hotspotX":4,"hotspotY":4}],)"
    R"("shapeChanges":[{"t":0,"shape":0},{"t":1,"shape":3}],"scale":2})";

// Whatever decodes must answer its queries and survive a round trip.
void exercise(const CursorTrack& track)
{
    for (double t : {-1.0, 0.0, 0.3, 1.0, 100.0}) {
        (void)track.position(t);
        (void)track.shape(t);
        (void)track.idleTime(t);
        (void)track.clicksNear(t, 0.5);
    }
    if (!track.samples.empty() && std::abs(track.samples.back().t - track.samples.front().t) < 120) {
        const SmoothedPath path(track, 0.25, true);
        (void)path.position(0.5);
    }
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
        const auto track = CursorTrack::decode(fuzz.randomValue(4).dump());
        if (track.hasValue())
            exercise(*track);
    }
}

} // namespace
} // namespace zorv
