#include "support/TestEnvironment.h"

#include <QApplication>
#include <QWidget>
#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <string_view>

namespace {

// Qt's complaints about a timer started where no event loop serves it: a Qt object on a plain
// thread, or one that outlived the application object. Each is a fault of the code under test,
// though only Qt's log would otherwise tell.
std::atomic<int> threadlessTimers = 0;
QtMessageHandler previousHandler = nullptr;

void watchForThreadlessTimers(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("can only be used with threads started with QThread")))
        ++threadlessTimers;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Windows a test leaves open, kept by an object that outlives it, would stand over the screen
// of the tests after it in the same process: hidden when the test ends, after what it deleted
// later is gone.
class HideLeftoverWindows : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->hide();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The environment must be isolated before Qt reads HOME or the XDG folders.
    zorv::test::IsolatedEnvironment environment;
    // Test discovery lists the tests without the suite's environment; it needs no screen.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--gtest_list_tests")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(watchForThreadlessTimers);
    int status = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleMock(&argc, argv);
        environment.cleanUpAfterEachTest();
        testing::UnitTest::GetInstance()->listeners().Append(new HideLeftoverWindows);
        status = RUN_ALL_TESTS();
    }
    // Counted up to the application object's end: what it takes down with it counts too.
    if (threadlessTimers > 0) {
        std::fprintf(
            stderr, "FAILED: %d Qt timer(s) started on a thread without an event loop\n", threadlessTimers.load());
        return 1;
    }
    return status;
}
