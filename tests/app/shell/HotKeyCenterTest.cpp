/*
 * Exercises HotKeyCenter on top of a FakeGlobalHotKeys. The fixture hands the fake to the center
 * but keeps a raw pointer to it, so tests can press keys, set refusals and inspect grabs. It also
 * points Settings at a temporary config file with the defaults registered, so applyShortcuts reads
 * the default shortcuts. A press on the fake reports whether a grab matched, but the handler runs
 * only when runQueued processes the event queue. `recorder` builds handlers that log each action's
 * raw value into ran_.
 */
#include "ZorvApp/shell/HotKeyCenter.h"

#include "ZorvApp/base/Settings.h"
#include "fakes/FakeGlobalHotKeys.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class HotKeys : public testing::Test {
protected:
    HotKeys()
    {
        // The raw pointer is taken before ownership moves into the center. It stays valid only
        // while center_ lives, so a test that resets center_ must not use keys_ afterwards.
        auto fake = std::make_unique<test::FakeGlobalHotKeys>();
        keys_ = fake.get();
        center_ = std::make_unique<HotKeyCenter>(std::move(fake));
        // Each test gets its own config file under folder_, so shortcut changes made by one test
        // never reach another.
        Settings::useFile(QString::fromStdString((folder_ / "Zorvik.conf").string()));
        Settings::registerDefaults();
    }

    // Handlers are posted to the event loop; processing events is what actually runs them.
    static void runQueued() { QCoreApplication::processEvents(); }

    // A handler per action that notes the action's raw value.
    std::function<HotKeyCenter::Handler(HotkeyAction)> recorder()
    {
        // Each returned handler appends its action's raw value to ran_, so the order in ran_
        // follows the order in which handlers ran.
        return
            [this](HotkeyAction action) { return [this, action] { ran_.push_back(std::string(rawValue(action))); }; };
    }

    test::TempDir folder_;
    test::FakeGlobalHotKeys* keys_ = nullptr;
    std::unique_ptr<HotKeyCenter> center_;
    std::vector<std::string> ran_;
};

TEST_F(HotKeys, HandlersRunFromTheEventLoopNotInsideTheKeyEvent)
{
    int runs = 0;
    // On a fresh center the first id handed out is 1.
    const auto id = center_->registerHotKey(18, 0x300, [&] { ++runs; });
    ASSERT_EQ(id, 1u);
    // The press hits a grab and returns true, yet the handler has not run yet: it is only queued.
    EXPECT_TRUE(keys_->press(18, 0x300));
    EXPECT_EQ(runs, 0);
    runQueued();
    EXPECT_EQ(runs, 1);

    // Different modifiers match no grab. The two later presses queue two more runs, bringing the
    // total to 3.
    EXPECT_FALSE(keys_->press(18, 0x100));
    keys_->press(18, 0x300);
    keys_->press(18, 0x300);
    runQueued();
    EXPECT_EQ(runs, 3);
}

TEST_F(HotKeys, ARefusedGrabGivesNoIdAndUsesOneUp)
{
    struct Case {
        const char* name;
        int status;
    };
    // Each status is one kind of refusal from the grab layer, as named by its case.
    const Case cases[] = {
        { "held_by_another_program", 10 },
        { "no_such_key", GlobalHotKeys::noSuchKey },
        { "no_x11", GlobalHotKeys::unavailable },
    };
    std::uint32_t expectedNext = 1;
    // Each loop uses a fresh key for its extra registration, so the earlier one cannot collide
    // with it.
    std::int64_t otherKey = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys_->refusals = { { { 19, 0x300 }, c.status } };
        bool ran = false;
        // A refused grab still uses up an id. Ids run 1 (refused), 2 (taken), 3 (refused), 4 and
        // so on, which is why expectedNext is bumped both before and after the check.
        EXPECT_EQ(center_->registerHotKey(19, 0x300, [&] { ran = true; }), std::nullopt);
        EXPECT_FALSE(keys_->press(19, 0x300));
        runQueued();
        EXPECT_FALSE(ran);
        ++expectedNext;
        EXPECT_EQ(center_->registerHotKey(otherKey++, 0x300, [] {}), expectedNext);
        ++expectedNext;
    }
}

TEST_F(HotKeys, ACombinationTakenTwiceIsRefusedTheSecondTime)
{
    const auto first = center_->registerHotKey(18, 0x300, [] {});
    ASSERT_TRUE(first);
    // The same combination is refused while it is held, and can be taken again once its id is
    // unregistered.
    EXPECT_EQ(center_->registerHotKey(18, 0x300, [] {}), std::nullopt);
    center_->unregisterHotKey(*first);
    EXPECT_TRUE(center_->registerHotKey(18, 0x300, [] {}));
}

TEST_F(HotKeys, APressWhoseHandlerWasRemovedMeanwhileDoesNothing)
{
    int runs = 0;
    const auto id = center_->registerHotKey(18, 0x300, [&] { ++runs; });
    // The press is queued before the unregistration, so when the queue runs the handler is already
    // gone and nothing happens.
    keys_->press(18, 0x300);
    center_->unregisterHotKey(*id);
    runQueued();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(keys_->ungrabbed, std::vector<std::uint32_t> { *id });
    EXPECT_FALSE(center_->isRegistered(*id));

    // Unregistering a second time, or passing an id that was never handed out, does nothing;
    // `ungrabbed` keeps its single entry.
    center_->unregisterHotKey(*id);
    center_->unregisterHotKey(12345);
    EXPECT_EQ(keys_->ungrabbed.size(), 1u);
}

TEST_F(HotKeys, AHandlerMayUnregisterItself)
{
    int runs = 0;
    // `id` is declared before the lambda, which captures it by reference and so sees the value
    // assigned from registerHotKey.
    std::optional<std::uint32_t> id;
    id = center_->registerHotKey(53, 0x1000, [&] {
        ++runs;
        center_->unregisterHotKey(*id);
    });
    keys_->press(53, 0x1000);
    runQueued();
    EXPECT_EQ(runs, 1);
    // After the handler unregistered itself, the combination is no longer grabbed.
    EXPECT_FALSE(keys_->press(53, 0x1000));
}

TEST_F(HotKeys, PressesQueuedWhenTheCentreGoesAwayAreDropped)
{
    int runs = 0;
    center_->registerHotKey(18, 0x300, [&] { ++runs; });
    keys_->press(18, 0x300);
    // Destroying the center with a press still queued must drop that press. From here on keys_
    // points into the destroyed center.
    center_.reset();
    runQueued();
    EXPECT_EQ(runs, 0);
}

TEST_F(HotKeys, ApplyingShortcutsRegistersEachActionThatHasOne)
{
    std::vector<std::uint32_t> ids;
    center_->applyShortcuts(ids, recorder());
    // Six actions have a default shortcut, and their ids come back in the same order as
    // `expected`.
    ASSERT_EQ(ids.size(), 6u);
    using C = test::FakeGlobalHotKeys::Combination;
    const std::vector<C> expected
        = { { 18, 0x300 }, { 19, 0x300 }, { 31, 0x1900 }, { 14, 0x300 }, { 18, 0xB00 }, { 19, 0xB00 } };
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(keys_->grabs.at(ids[i]), expected[i]);

    keys_->press(31, 0x1900);
    keys_->press(19, 0xB00);
    runQueued();
    EXPECT_EQ(ran_, (std::vector<std::string> { "recognizeText", "recordArea" }));
}

TEST_F(HotKeys, ReapplyingReplacesEveryRegistrationWithNewerIds)
{
    std::vector<std::uint32_t> ids;
    center_->applyShortcuts(ids, recorder());
    const std::vector<std::uint32_t> first = ids;

    // Four kinds of change are made: a new history shortcut, a cleared area shortcut, an
    // unparsable fullscreen setting, and a reopenLast value written as raw JSON.
    Settings::setShortcut(Shortcut { 4, 0x1100, "H" }, HotkeyAction::history);
    Settings::setShortcut(std::nullopt, HotkeyAction::area);
    Settings::setString("shortcut.fullscreen", "not a shortcut");
    Settings::setString("shortcut.reopenLast", R"({"keyCode":14,"modifiers":768})");
    center_->applyShortcuts(ids, recorder());

    // Every registration from the first pass is gone, and each new id is larger than all of the
    // old ones.
    EXPECT_EQ(ids.size(), 4u); // recognizeText, history, recordScreen, recordArea
    for (std::uint32_t id : first)
        EXPECT_FALSE(center_->isRegistered(id));
    const std::uint32_t newestOfFirst = *std::max_element(first.begin(), first.end());
    for (std::uint32_t id : ids)
        EXPECT_GT(id, newestOfFirst);
    EXPECT_EQ(keys_->grabs.size(), 4u);

    // The earlier default combinations are no longer grabbed.
    EXPECT_FALSE(keys_->press(19, 0x300));
    EXPECT_FALSE(keys_->press(18, 0x300));
    keys_->press(4, 0x1100);
    runQueued();
    EXPECT_EQ(ran_, std::vector<std::string> { "history" });
}

TEST_F(HotKeys, ARefusedShortcutLeavesTheOthersRegistered)
{
    keys_->refusals = { { { 19, 0x300 }, 10 } };
    std::vector<std::uint32_t> ids;
    // The return value counts refusals worth trying again. A combination held by another program
    // counts; one that no keyboard has does not.
    EXPECT_EQ(center_->applyShortcuts(ids, recorder()), 1) << "held by another program: worth another try";
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_FALSE(keys_->press(19, 0x300));
    EXPECT_TRUE(keys_->press(18, 0x300));

    // Tried again at the next application.
    keys_->refusals.clear();
    // With the refusal lifted, all six shortcuts register.
    EXPECT_EQ(center_->applyShortcuts(ids, recorder()), 0);
    EXPECT_EQ(ids.size(), 6u);

    // A combination no keyboard has is no one else's: nothing to try again.
    keys_->refusals = { { { 19, 0x300 }, GlobalHotKeys::noSuchKey } };
    EXPECT_EQ(center_->applyShortcuts(ids, recorder()), 0);
}

TEST_F(HotKeys, ActionsWithoutAHandlerAreSkipped)
{
    std::vector<std::uint32_t> ids;
    // A factory that returns nullptr for an action means that action gets no grab at all. The
    // single grab attempt shows the others were never tried.
    center_->applyShortcuts(ids, [this](HotkeyAction action) -> HotKeyCenter::Handler {
        if (action != HotkeyAction::area)
            return nullptr;
        return [this] { ran_.push_back("area"); };
    });
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(keys_->grabAttempts, 1);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
