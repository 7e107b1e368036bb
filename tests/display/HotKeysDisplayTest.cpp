#include "ZorvApp/shell/HotKeyCenter.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/x11/X11ApplicationSync.h"

#include "display/support/DisplayTools.h"
#include "support/TestEnvironment.h"

#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr std::int64_t kCommandShift = 0x300;
using test::kXSuperShift;

void sendKeys(const QStringList& keys)
{
    QStringList arguments = { "key" };
    arguments += keys;
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0);
}

// Another X client, as a second program would be.
class OtherClient {
public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool grab(xcb_keysym_t keysym, std::uint16_t modifiers)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_generic_error_t* error = xcb_request_check(connection_,
            xcb_grab_key_checked(connection_, 0, root_, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

TEST(GlobalHotKeysOnX11, APressedCombinationRunsItsHandlerAlsoWithTheLocksOn)
{
    HotKeyCenter center(makeGlobalHotKeys());
    int screenRuns = 0;
    int areaRuns = 0;
    ASSERT_TRUE(center.registerHotKey(18, kCommandShift, [&] { ++screenRuns; }));
    ASSERT_TRUE(center.registerHotKey(19, kCommandShift, [&] { ++areaRuns; }));

    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        { "plain", {}, {} },
        { "caps_lock_on", { "Caps_Lock" }, { "Caps_Lock" } },
        { "num_lock_on", { "Num_Lock" }, { "Num_Lock" } },
        { "both_locks_on", { "Caps_Lock", "Num_Lock" }, { "Caps_Lock", "Num_Lock" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = screenRuns;
        if (!c.before.isEmpty())
            sendKeys(c.before);
        sendKeys({ "super+shift+1" });
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenRuns == before + 1; }, test::kPatience));
        if (!c.after.isEmpty())
            sendKeys(c.after);
    }
    EXPECT_EQ(areaRuns, 0);

    // Other modifiers make another combination.
    const int before = screenRuns;
    sendKeys({ "super+1", "super+shift+2" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return areaRuns == 1; }, test::kPatience));
    EXPECT_EQ(screenRuns, before);
}

TEST(GlobalHotKeysOnX11, AHeldCombinationRunsOnceNotOncePerAutoRepeat)
{
    HotKeyCenter center(makeGlobalHotKeys());
    int runs = 0;
    int marker = 0;
    ASSERT_TRUE(center.registerHotKey(18, kCommandShift, [&] { ++runs; }));
    ASSERT_TRUE(center.registerHotKey(19, kCommandShift, [&] { ++marker; }));
    // Held while the server repeats it, then released; a second press still runs. A press of a
    // key already down is the server's auto-repeat, so the repeats come without relying on its
    // timer keeping up on a busy machine.
    ASSERT_EQ(QProcess::execute("xset", { "r", "on", "r", "rate", "200", "40" }), 0);
    ASSERT_EQ(QProcess::execute("xdotool", { "keydown", "super+shift+1" }), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, test::kPatience));
    for (int repeat = 0; repeat < 3; ++repeat)
        ASSERT_EQ(QProcess::execute("xdotool", { "keydown", "1" }), 0);
    ASSERT_EQ(QProcess::execute("xdotool", { "keyup", "super+shift+1" }), 0);
    sendKeys({ "super+shift+2" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker == 1; }, test::kPatience));
    EXPECT_EQ(runs, 1);
    sendKeys({ "super+shift+1" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, test::kPatience));
}

TEST(GlobalHotKeysOnX11, AReleaseTakenByOurOwnKeyboardGrabStillEndsTheHold)
{
    // As the selection overlay does: the handler grabs the keyboard while the keys are down,
    // so the release goes to that window rather than to the root.
    HotKeyCenter center(makeGlobalHotKeys());
    QWidget grabber;
    grabber.setGeometry(50, 50, 80, 80);
    int runs = 0;
    ASSERT_TRUE(center.registerHotKey(20, kCommandShift, [&] {
        ++runs;
        grabber.show();
        grabber.grabKeyboard();
    }));
    ASSERT_EQ(QProcess::execute("xdotool", { "keydown", "super+shift+3" }), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, test::kPatience));
    ASSERT_TRUE(syncApplicationDisplay()) << "the grab is in place before the release";
    ASSERT_EQ(QProcess::execute("xdotool", { "keyup", "super+shift+3" }), 0);
    // xdotool returns once the server has taken the release; our own round trip after it means
    // the release, wherever the grab sent it, is behind us.
    ASSERT_TRUE(syncApplicationDisplay()) << "the release is delivered";
    QCoreApplication::processEvents();
    grabber.releaseKeyboard();
    grabber.hide();
    sendKeys({ "super+shift+3" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, test::kPatience));
}

TEST(GlobalHotKeysOnX11, AnUnregisteredCombinationNoLongerRuns)
{
    HotKeyCenter center(makeGlobalHotKeys());
    int runs = 0;
    int marker = 0;
    const auto id = center.registerHotKey(14, kCommandShift, [&] { ++runs; });
    ASSERT_TRUE(id);
    ASSERT_TRUE(center.registerHotKey(19, kCommandShift, [&] { ++marker; }));
    center.unregisterHotKey(*id);
    // The marker's press comes after; once it has run, the first press has been handled too.
    sendKeys({ "super+shift+e", "super+shift+2" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker == 1; }, test::kPatience));
    EXPECT_EQ(runs, 0);
}

TEST(GlobalHotKeysOnX11, ACombinationAnotherProgramHoldsIsRefused)
{
    OtherClient other;
    ASSERT_TRUE(other.grab('2', kXSuperShift));

    HotKeyCenter center(makeGlobalHotKeys());
    EXPECT_EQ(center.registerHotKey(19, kCommandShift, [] {}), std::nullopt);

    // The same key with other modifiers is still free.
    EXPECT_TRUE(center.registerHotKey(19, 0x900, [] {}));
}

TEST(GlobalHotKeysOnX11, ACombinationHeldOnlyWithCapsLockByAnotherProgramIsRefusedWhole)
{
    OtherClient other;
    ASSERT_TRUE(other.grab('3', kXSuperShift | (1 << 1)));

    HotKeyCenter center(makeGlobalHotKeys());
    EXPECT_EQ(center.registerHotKey(20, kCommandShift, [] {}), std::nullopt);
    // What was granted of it was given back: the other program can take the plain variant.
    EXPECT_TRUE(other.grab('3', kXSuperShift));
}

TEST(GlobalHotKeysOnX11, KeysWithoutAnXCounterpartAreRefused)
{
    HotKeyCenter center(makeGlobalHotKeys());
    EXPECT_EQ(center.registerHotKey(0x34, kCommandShift, [] {}), std::nullopt);
    EXPECT_EQ(center.registerHotKey(18, std::int64_t { 1 } << 40, [] {}), std::nullopt);
    EXPECT_EQ(center.registerHotKey(-1, kCommandShift, [] {}), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
