/*
 * Checks how a sound output is picked: `chooseSoundOutput` gets whether a server answered plus the
 * kernel's card list as text, and `findSoundOutput` probes the machine itself. The table test
 * needs no sound hardware. The other two skip depending on what this machine has, and one points
 * `PulseServer` at a socket path in a fresh temp directory, where nothing listens.
 */
#include "platform/sound/SoundPlayer.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(SoundOutputChoice, AServerFirstThenACardOfItsOwnElseNothing)
{
    // A card takes two lines here; only the first holds its number and bracketed id.
    const std::string cards = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                              "                      HDA Intel PCH at 0xf7f10000 irq 33\n";
    // A two-digit card number leaves no leading space, unlike the single-digit entry above.
    const std::string usbCard = "10 [Headset        ]: USB-Audio - USB Headset\n";
    // Stands for a kernel that reports no cards; the empty string row stands for no card list at
    // all.
    const std::string noCards = "--- no soundcards ---\n";
    struct Row {
        const char* name;
        bool serverAnswers;
        std::string cardList;
        SoundOutput expected;
    };
    // An answering server wins whatever the cards say; without one, any listed card gives card,
    // and both the no-cards text and empty text give none.
    const Row rows[] = {
        { "server_and_card", true, cards, SoundOutput::server },
        { "server_without_card", true, noCards, SoundOutput::server },
        { "card_without_server", false, cards, SoundOutput::card },
        { "two_digit_card_number", false, usbCard, SoundOutput::card },
        { "kernel_says_no_cards", false, noCards, SoundOutput::none },
        { "no_sound_system_in_the_kernel", false, "", SoundOutput::none },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseSoundOutput(row.serverAnswers, row.cardList), row.expected);
    }
}

// A machine without sound finds no output, and asking says nothing: the player then leaves the
// sound library alone.
TEST(SoundOutputChoice, WithoutServerOrCardPlaysNothingQuietly)
{
    // An unreadable file reads as empty text, so only a machine whose own list yields a card is
    // skipped.
    std::ifstream kernel("/proc/asound/cards");
    const std::string cards((std::istreambuf_iterator<char>(kernel)), std::istreambuf_iterator<char>());
    if (chooseSoundOutput(false, cards) == SoundOutput::card)
        GTEST_SKIP() << "this machine has a sound card";
    test::TempDir dir;
    const test::PulseServer nowhere("unix:" + (dir / "no-such-socket").string());
    // Any text the probe writes to stderr ends up in `said` and fails the check below.
    testing::internal::CaptureStderr();
    const SoundOutput found = findSoundOutput();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, SoundOutput::none);
    EXPECT_EQ(said, "");
}

TEST(SoundOutputChoice, ASoundServerThatAnswersIsUsed)
{
    // Runs only where a server already answers, so the probe must then pick the server.
    if (!test::soundServerRuns())
        GTEST_SKIP() << "no sound server here";
    EXPECT_EQ(findSoundOutput(), SoundOutput::server);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
