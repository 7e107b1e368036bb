#include "platform/hotkeys/GlobalHotKeys.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Without an X11 session there is nothing to grab keys in: every grab is refused, never
// reported as done.
TEST(GlobalHotKeys, WithoutX11EveryGrabIsRefused)
{
    const std::unique_ptr<GlobalHotKeys> keys = makeGlobalHotKeys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->grab(1, 18, 0x300), GlobalHotKeys::unavailable);
    keys->ungrab(1);
    keys->ungrab(99);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
