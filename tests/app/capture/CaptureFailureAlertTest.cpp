/*
 * Checks the wording that CaptureFailureAlert::text builds from the permission state, the error
 * text, the app path and the app ID. The troubleshooting details are shared by both rows, while
 * only the row without permission adds instructions and a second button.
 */
#include "ZorvApp/capture/CaptureFailureAlert.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(CaptureFailureAlert, WordsDependOnWhetherCaptureIsPossible)
{
    struct Row {
        const char* name;
        bool granted;
        QString appID;
        CaptureFailureAlert::Text expected;
    };
    // %1 takes the permission wording and %2 the app ID; the not_granted row passes an empty ID,
    // which is expected to appear as "none".
    const QString details = "Details for troubleshooting:\n• Permission reported by Linux: %1\n• Error: noDisplay\n"
                            "• App: /usr/bin/zorvik\n• App ID: %2";
    const Row rows[] = {
        { "granted", true, "zorvik", { "Capture failed", details.arg("granted", "zorvik"), { "OK" } } },
        { "not_granted", false, "",
            { "Screen Recording permission needed",
                "Allow Zorvik under Settings → Privacy & Security → Screen Recording, then quit and reopen the app.\n\n"
                    + details.arg("not granted", "none"),
                { "Show Permissions", "Cancel" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the message, the informative text and the buttons are compared.
        const auto text = CaptureFailureAlert::text(row.granted, "noDisplay", "/usr/bin/zorvik", row.appID);
        EXPECT_EQ(text.message, row.expected.message);
        EXPECT_EQ(text.informative, row.expected.informative);
        EXPECT_EQ(text.buttons, row.expected.buttons);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
