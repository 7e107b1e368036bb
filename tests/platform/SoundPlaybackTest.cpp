#include "platform/engines/SoundPlayback.h"
#include "recording/SampleVideos.h"
#include "support/MediaProbe.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Outcome = SoundPlayback::Outcome;

// The outcome once the playback thread has settled; playing still after a generous bound.
Outcome settled(const SoundPlayback& sound)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
    while (sound.outcome() == Outcome::playing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sound.outcome();
}

using test::PulseServer;
using test::soundServerRuns;

TEST(SoundPlayback, WithoutASoundServerItStaysSilentAndSaysSoOnce)
{
    test::TempDir dir;
    const auto file = dir / "raw.mp4";
    test::SampleVideo sample;
    sample.audioTracks = { 2 };
    test::writeSampleVideo(file, sample);
    const PulseServer nowhere("unix:" + (dir / "no-such-socket").string());
    test::LogLines log;
    {
        const auto sound = SoundPlayback::make(file);
        sound->start(0, 1);
        EXPECT_EQ(settled(*sound), Outcome::failed);
        sound->stop();
        sound->stop();
        // Once more after the failure, then left to the destructor while starting.
        sound->start(0.5, 1);
    }
    EXPECT_GE(log.lines.size(), 1);
    EXPECT_LE(log.lines.size(), 2); // one line per attempt at most
}

TEST(SoundPlayback, FilesWithoutSoundPlayNothing)
{
    test::TempDir dir;
    const auto silent = dir / "silent.mp4";
    test::writeSampleVideo(silent, {});
    const auto damaged = dir / "damaged.mp4";
    std::ofstream(damaged) << "not a video at all";
    struct Row {
        const char* name;
        std::filesystem::path file;
        Outcome outcome;
        int logLines;
    };
    const Row rows[] = {
        { "no audio track", silent, Outcome::noAudio, 0 },
        { "damaged file", damaged, Outcome::failed, 1 },
        { "missing file", dir / "missing.mp4", Outcome::failed, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LogLines log;
        const auto sound = SoundPlayback::make(row.file);
        sound->start(0, 1);
        EXPECT_EQ(settled(*sound), row.outcome);
        sound->stop();
        // Beside the engine's own lines ("Zorvik: [mov,mp4,… @ 0x…] …"), said once.
        const QStringList said = log.lines.filter(QRegularExpression("^Zorvik: (?!\\[)"));
        EXPECT_EQ(said.size(), row.logLines) << log.lines.join("\n").toStdString();
    }
}

TEST(SoundPlayback, PlaysToTheServerAndStopsOnRequest)
{
    if (!soundServerRuns())
        GTEST_SKIP() << "no sound server here";
    test::TempDir dir;
    const auto file = dir / "raw.mp4";
    test::SampleVideo sample;
    sample.frames = 300; // ten seconds of tone: a stop ends it long before its end
    sample.audioTracks = { 2 };
    test::writeSampleVideo(file, sample);
    test::LogLines log;
    const auto sound = SoundPlayback::make(file);
    sound->start(1, 10);
    // A stream of ours shows up on the server while it plays.
    bool streamSeen = false;
    for (int i = 0; i < 200 && !streamSeen && sound->outcome() == Outcome::playing; ++i) {
        streamSeen = test::commandOutput("pactl list sink-inputs 2>/dev/null").find("Zorvik") != std::string::npos;
        if (!streamSeen)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(streamSeen) << log.lines.join('\n').toStdString();
    sound->stop();
    EXPECT_EQ(sound->outcome(), Outcome::stopped);
    // A short stretch plays out by itself at its end.
    sound->start(2, 2.2);
    EXPECT_EQ(settled(*sound), Outcome::played);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
