/*
 * Runs every test inside an isolated environment that cleans up after each test.
 */
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    zorv::test::IsolatedEnvironment environment;
    testing::InitGoogleMock(&argc, argv);
    environment.cleanUpAfterEachTest();
    return RUN_ALL_TESTS();
}
