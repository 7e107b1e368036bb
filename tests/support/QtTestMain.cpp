#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>

#include <string_view>

int main(int argc, char** argv)
{
    // The environment must be isolated before Qt reads HOME or the XDG folders.
    zorv::test::IsolatedEnvironment environment;
    // Test discovery lists the tests without the suite's environment; it needs no screen.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--gtest_list_tests")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
