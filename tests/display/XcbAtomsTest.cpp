#include "platform/x11/XcbAtoms.h"

#include "platform/x11/XcbReply.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

struct OwnConnection {
    XcbDisplayConnection display;
    ~OwnConnection()
    {
        if (display.connection)
            xcb_disconnect(display.connection);
    }
};

// A set interned at once answers each name with its own atom, whatever the order of the replies.
TEST(XcbAtoms, InternsEveryNameOfASetAtOnce)
{
    std::string failure;
    const auto display = connectToDisplay(&failure);
    ASSERT_TRUE(display) << failure;
    const OwnConnection own { *display };
    xcb_connection_t* c = display->connection;

    const std::string fresh = "_ZORV_TEST_ATOM_" + std::to_string(::getpid());
    const XcbAtoms atoms(c, { "WM_NAME", "STRING", fresh, "WM_CLASS" });
    EXPECT_EQ(atoms["WM_NAME"], std::uint32_t { XCB_ATOM_WM_NAME });
    EXPECT_EQ(atoms["STRING"], std::uint32_t { XCB_ATOM_STRING });
    EXPECT_EQ(atoms["WM_CLASS"], std::uint32_t { XCB_ATOM_WM_CLASS });
    EXPECT_NE(atoms[fresh], std::uint32_t { XCB_ATOM_NONE });
    EXPECT_EQ(atomName(c, atoms[fresh]), fresh);
    EXPECT_EQ(atoms["WM_ICON_NAME"], std::uint32_t { XCB_ATOM_NONE }) << "not one of the set";

    // Only if it exists: a name never interned stays none and is not created.
    const std::string unknown = fresh + "_NEVER";
    EXPECT_EQ(XcbAtoms(c, { unknown }, true)[unknown], std::uint32_t { XCB_ATOM_NONE });
    EXPECT_EQ(XcbAtoms(c, { fresh, unknown }, true)[fresh], atoms[fresh]);
    EXPECT_EQ(atomName(c, 0x7fffffff), "");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
