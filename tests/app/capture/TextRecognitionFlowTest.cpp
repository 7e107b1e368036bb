/*
 * Runs the text-recognition path end to end against scripted readers. The coordinator opens the
 * overlay, a drag in its SelectionView picks an area, and the backend's recognizeImage hook hands
 * the image to a TextRecognitionService. The answer ends up in the copied clipboard list and in a
 * toast. The service makes its readers through factories that the tests count, reads on a worker
 * pool, and posts each answer back to the main thread. Further tests cover a separate background
 * path with its own pool, readers and lowered priority, failures on both paths, cancelling running
 * and waiting readings, and answers dropped once the service is gone.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/SelectionView.h"
#include "ZorvApp/capture/TextRecognitionService.h"
#include "ZorvApp/kit/Toast.h"
#include "platform/engines/TextRecognizer.h"

#include "support/TestEnvironment.h"
#include "support/app/CoordinatorFixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Reads what it is told, notes the image and the thread it ran on.
class ScriptedText final : public TextRecognizer {
public:
    std::string_view backendName() const override { return "scripted"; }
    // Records the nice value of the thread the engine is prepared on, so a test can tell whether
    // that thread was already lowered.
    void prepareThisThread() override { preparedAtNice = getpriority(PRIO_PROCESS, 0); }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image, const std::atomic<bool>*) override
    {
        // The image width shows which picture was read: the selected area or a whole screen.
        seenWidth = image.width;
        onMainThread = QThread::currentThread() == qApp->thread();
        // A yielding share, yet never starved by a busy machine.
        yields = getpriority(PRIO_PROCESS, 0) == 10 && sched_getscheduler(0) == SCHED_BATCH;
        // A failure returns before any line is read and before readings is counted, so readings
        // counts only successful reads.
        if (failure)
            return Unexpected(RecognitionFailure { "engine broke" });
        TextReading reading;
        // Lines are placed at falling mid heights of 0.9, 0.82, 0.74 and so on, one distinct
        // height per line in list order.
        double midY = 0.9;
        for (const std::string& line : lines) {
            reading.lines.push_back({ line, 0.1, midY, 0.05 });
            midY -= 0.08;
        }
        ++readings;
        return reading;
    }
    // lines and failure are plain fields that the test sets before a reading starts; the fields
    // below are atomic because a worker thread writes them while the test thread reads them.
    std::vector<std::string> lines;
    bool failure = false;
    std::atomic<int> seenWidth = 0;
    std::atomic<int> readings = 0;
    std::atomic<bool> onMainThread = true;
    std::atomic<bool> yields = false;
    // The priority the engine was started at, which a quit may have to wait for.
    std::atomic<int> preparedAtNice = -100;
};

// Reports one code per payload, each with the box (0, 0, 1, 1); repeated payloads are kept, as the
// duplicate-code row needs.
class ScriptedCodes final : public BarcodeReader {
public:
    std::string_view backendName() const override { return "scripted"; }
    Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage&) override
    {
        std::vector<CodeReading> found;
        for (const std::string& payload : payloads)
            found.push_back({ payload, { 0, 0, 1, 1 } });
        return found;
    }
    std::vector<std::string> payloads;
};

// Reads until its reading is cancelled (or, should that never come, a long while), noting what it saw.
class UntilCancelled final : public TextRecognizer {
public:
    std::string_view backendName() const override { return "until cancelled"; }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage&, const std::atomic<bool>* cancel) override
    {
        // begun is counted before waiting, so a test can tell when a reading has started on the
        // worker.
        ++begun;
        // The wait is capped at test::kPatience, so a reading that is never cancelled still ends,
        // answering "read to the end".
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
        // Polls the flag every 2 ms; with a null flag only the time limit ends the loop.
        while (!(cancel && *cancel) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (cancel && *cancel) {
            ++cancelled;
            return Unexpected(RecognitionFailure { "cancelled" });
        }
        TextReading reading;
        reading.lines.push_back({ "read to the end", 0.1, 0.5, 0.05 });
        return reading;
    }
    std::atomic<int> begun = 0;
    std::atomic<int> cancelled = 0;
};

// A background reading's picture, counting how often it is asked for.
TextRecognitionService::Source sourceOf(const QImage& image, std::atomic<int>* asked = nullptr)
{
    // The image is captured by value, so the source does not depend on the caller's copy; the
    // cancel flag passed in is ignored.
    return [image, asked](const std::atomic<bool>&) {
        // asked counts how often the service fetched the picture, which shows whether a waiting
        // reading ever reached its source.
        if (asked)
            ++*asked;
        return image;
    };
}

class TextRecognitionFlow : public test::CoordinatorFixture {
protected:
    void SetUp() override
    {
        // Uses a settings file of its own in the temporary directory, filled with the defaults.
        Settings::useFile(QDir::temp().filePath("text-flow.conf"));
        Settings::registerDefaults();
        prepareBackend();
        text = std::make_shared<ScriptedText>();
        codes = std::make_shared<ScriptedCodes>();
        service = std::make_unique<TextRecognitionService>(
            [this] {
                ++textsMade;
                return text;
            },
            [this] { return codes; }, WorkerPools::current().recognition());
        backend.prepareRecognition = [this] { service->prepare(); };
        backend.recognizeImage = [this](const QImage& image, TextRecognitionService::Completion done) {
            // Records whether the coordinator still counts as busy at the moment the image is
            // handed over.
            busyWhileRecognising.push_back(coordinator->isBusy());
            service->recognize(image, std::move(done));
        };
        backend.playSound = [this] { ++sounds; };
        startCoordinator();
        // A toast left from earlier must be closed, or the wait in chooseArea could succeed on it
        // at once.
        if (ToastPanel* toast = Toast::panel())
            toast->close();
    }

    // Selects 200 × 100 points and waits for the toast of the result.
    void recognise()
    {
        openOverlay();
        chooseArea();
    }

    void openOverlay()
    {
        if (ToastPanel* toast = Toast::panel())
            toast->close();
        coordinator->recognizeText();
        // The overlay is awaited for up to test::kPatience rather than checked immediately after
        // recognizeText.
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->overlay().isShown(); }, test::kPatience));
    }

    void chooseArea()
    {
        SelectionView* view = coordinator->overlay().view();
        // A drag of 200 × 100 points from (50, 50) to (250, 150), sent as a press, a move and a
        // release with the left button, as in a real drag.
        const QPointF from(50, 50), to(250, 150);
        QMouseEvent down(
            QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &down);
        QMouseEvent drag(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drag);
        QMouseEvent up(
            QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &up);
        // A closed toast stays the current one until it is deleted; the answer's toast is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Toast::panel() && Toast::panel()->isVisible(); }, test::kPatience));
    }

    // text and codes are shared with the service, so a test changes their script between readings
    // through these pointers.
    std::shared_ptr<ScriptedText> text;
    std::shared_ptr<ScriptedCodes> codes;
    std::unique_ptr<TextRecognitionService> service;
    // Holds one entry per recognizeImage call.
    std::vector<bool> busyWhileRecognising;
    int sounds = 0;
    std::atomic<int> textsMade = 0;
};

TEST_F(TextRecognitionFlow, FoundTextGoesToTheClipboardWithItsCount)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> payloads;
        QString copied;
        QString toast;
    };
    // Counts are in characters. Two lines and a code are joined as line, newline, line, blank
    // line, code: 10 + 1 + 11 + 2 + 21 = 45. The same code found twice gives "AB\nAB", which is 5,
    // and a single character takes the singular word. The row with combining and paired characters
    // counts 6, fewer than its bytes.
    const Row rows[] = {
        { "one_line", { "Invoice total 42.50" }, {}, "Invoice total 42.50", "Copied 19 characters of text" },
        { "one_character", { "A" }, {}, "A", "Copied 1 character of text" },
        { "characters_not_bytes", { "Cafe\xCC\x81 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" }, {},
            QString::fromUtf8("Cafe\xCC\x81 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"), "Copied 6 characters of text" },
        { "two_lines_and_a_code", { "First line", "Second line" }, { "https://example.org/x" },
            "First line\nSecond line\n\nhttps://example.org/x", "Copied 45 characters of text" },
        { "a_code_alone", {}, { "PAYLOAD-1" }, "PAYLOAD-1", "Copied 9 characters of text" },
        { "the_same_code_twice", {}, { "AB", "AB" }, "AB\nAB", "Copied 5 characters of text" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // copied is cleared for each row so that each row sees only its own answer.
        copied.clear();
        text->lines = row.lines;
        codes->payloads = row.payloads;
        recognise();
        EXPECT_EQ(copied, QStringList { row.copied });
        EXPECT_EQ(Toast::panel()->message(), row.toast);
        EXPECT_FALSE(Toast::panel()->isError());
    }
    // The last reading was 200 pixels across, the width of the 200-point drag.
    EXPECT_EQ(text->seenWidth, 200) << "the selected area is read";
    EXPECT_FALSE(text->onMainThread);
    // One false per row: the coordinator was never busy when the image was handed over.
    EXPECT_EQ(busyWhileRecognising, std::vector<bool>(std::size(rows), false)) << "busy clears before reading";
    EXPECT_EQ(sounds, static_cast<int>(std::size(rows)));
    // delivered is the fixture's record of captures passed on to history.
    EXPECT_TRUE(delivered.empty()) << "text captures don't go to history";
    ASSERT_TRUE(coordinator->lastArea());
    // The area chosen for text recognition becomes the last area, so repeating the area reuses it.
    EXPECT_EQ(coordinator->lastArea()->rect, (Rect { 50, 50, 200, 100 })) << "repeat area takes it";
}

TEST_F(TextRecognitionFlow, NothingFoundOrNothingReadLeavesTheClipboardAlone)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> payloads;
        bool failure;
        QString toast;
    };
    // A blank area and whitespace-only lines both give "No text found". An engine failure wins
    // over a found code, so nothing is copied even when a code was read.
    const Row rows[] = {
        { "blank_area", {}, {}, false, "No text found" },
        { "only_spaces", { "   ", "\n" }, {}, false, "No text found" },
        // The area may well hold text: the user is told it couldn't be read, and why.
        { "engine_failure", { "never read" }, {}, true, "Couldn't read text: engine broke" },
        { "engine_failure_beside_a_code", { "never read" }, { "PAYLOAD-1" }, true, "Couldn't read text: engine broke" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        text->lines = row.lines;
        text->failure = row.failure;
        codes->payloads = row.payloads;
        recognise();
        EXPECT_EQ(Toast::panel()->message(), row.toast);
        EXPECT_TRUE(Toast::panel()->isError());
    }
    // Across all rows nothing reaches the clipboard and no sound plays.
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(sounds, 0);
    EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(TextRecognitionFlow, TheSoundFollowsItsSetting)
{
    text->lines = { "quiet" };
    // The sound is off for this one reading; the setting is put back to true at the end.
    Settings::setBool(SettingsKey::playSound, false);
    recognise();
    EXPECT_EQ(Toast::panel()->message(), "Copied 5 characters of text");
    EXPECT_EQ(sounds, 0);
    Settings::setBool(SettingsKey::playSound, true);
}

TEST_F(TextRecognitionFlow, TheReadersStartWhileTheAreaIsChosenAndOnlyOnce)
{
    // startCoordinator has run, yet the text factory has not been called.
    EXPECT_EQ(textsMade, 0) << "nothing is started with the application";
    text->lines = { "ready" };
    openOverlay();
    // Opening the overlay prepares the service, which makes the readers before any area is chosen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return textsMade == 1; }, test::kPatience)) << "made before the mouse goes up";
    // The memory of a whole screen's reading is readied too, by reading a blank screen; what it
    // finds goes nowhere.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen width in device pixels, which is the width of the blank warm-up picture.
    const int screenWidth = static_cast<int>(screen->size().width() * screen->devicePixelRatio());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->readings == 1; }, test::kPatience));
    // The first reading is the warm-up over a whole screen, read while the script still says
    // "ready".
    EXPECT_EQ(text->seenWidth, screenWidth);
    text->lines = { "chosen" };
    chooseArea();
    // An answer of the blank reading would have been queued before the chosen area's.
    EXPECT_EQ(Toast::panel()->message(), "Copied 6 characters of text");
    EXPECT_EQ(copied, QStringList { "chosen" });
    EXPECT_LT(text->seenWidth, screenWidth) << "the chosen area is read";
    recognise();
    EXPECT_EQ(Toast::panel()->message(), "Copied 6 characters of text");
    EXPECT_EQ(textsMade, 1);
    // The warm-up plus two chosen areas make 3 readings, and the readers were still made just
    // once.
    EXPECT_EQ(text->readings, 3) << "the memory is readied once";
}

TEST_F(TextRecognitionFlow, TheReadersAreMadeOnceOnTheFirstRecognitionOffTheMainThread)
{
    std::atomic<int> made = 0;
    std::atomic<bool> madeOnMainThread = false;
    TextRecognitionService lazy(
        [&] {
            ++made;
            madeOnMainThread = QThread::currentThread() == qApp->thread();
            return text;
        },
        [&] { return codes; }, WorkerPools::current().recognition());
    EXPECT_EQ(made, 0) << "nothing is started with the application";
    text->lines = { "overlapping" };
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<std::string> answers;
    // Four readings are started at once, before the readers exist, so they overlap the first
    // making of the readers.
    for (int i = 0; i < 4; ++i)
        lazy.recognize(
            image, [&](TextRecognitionService::Result found) { answers.push_back(found.valueOr("failed")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 4; }, test::kPatience));
    // The factory ran once for all four readings, and on a worker thread.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(madeOnMainThread);
    EXPECT_EQ(answers, std::vector<std::string>(4, "overlapping"));
}

TEST_F(TextRecognitionFlow, BackgroundReadingsTakeTheirOwnIdleThreadAndReaders)
{
    QThreadPool background;
    // One thread, so the two background readings run one after the other on the same thread.
    background.setMaxThreadCount(1);
    auto quiet = std::make_shared<ScriptedText>();
    quiet->lines = { "searchable" };
    text->lines = { "asked for" };
    std::atomic<int> madeQuiet = 0;
    // Background readings get their own text factory and pool, while the code reader is shared by
    // both paths.
    TextRecognitionService both([this] { return text; }, [this] { return codes; }, WorkerPools::current().recognition(),
        [&] {
            ++madeQuiet;
            return quiet;
        },
        background);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<std::string> answers;
    both.recognizeInBackground(sourceOf(image), nullptr,
        [&](TextRecognitionService::Result found) { answers.push_back(found.valueOr("failed")); });
    both.recognizeInBackground(sourceOf(image), nullptr,
        [&](TextRecognitionService::Result found) { answers.push_back(found.valueOr("failed")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, test::kPatience));
    EXPECT_EQ(answers, std::vector<std::string>(2, "searchable"));
    // Both background readings used one reader, made once.
    EXPECT_EQ(madeQuiet, 1);
    EXPECT_TRUE(quiet->yields) << "background readings yield to everything else";
    // The engine was prepared at the same nice value the test thread reports, not at the lowered
    // background priority.
    EXPECT_EQ(quiet->preparedAtNice, getpriority(PRIO_PROCESS, 0)) << "the engine starts at the usual priority";
    EXPECT_FALSE(quiet->onMainThread);

    // What the user asks for reads on its own path, at the usual priority.
    both.recognize(image, [&](TextRecognitionService::Result found) { answers.push_back(found.valueOr("failed")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, test::kPatience));
    EXPECT_EQ(answers.back(), "asked for");
    EXPECT_FALSE(text->yields);
    // Waits for the pool's thread to finish before the pool goes out of scope.
    background.waitForDone();

    // Without a background path, background readings take the ordinary one.
    answers.clear();
    // The fixture's service was built without a background factory or pool.
    service->recognizeInBackground(sourceOf(image), nullptr,
        [&](TextRecognitionService::Result found) { answers.push_back(found.valueOr("failed")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, test::kPatience));
    EXPECT_EQ(answers.front(), "asked for");
}

// The history keeps what a background reading answers for good: a reading that failed says so.
TEST_F(TextRecognitionFlow, AReadingThatFailsAnswersWhyOnEitherPath)
{
    struct Row {
        const char* name;
        bool background;
        bool readers;
        QString reason;
    };
    const Row rows[] = {
        { "asked_for", false, true, "engine broke" },
        { "in_the_background", true, true, "engine broke" },
        { "without_readers", true, false, "text recognition isn't available" },
    };
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh single-thread pool and service, since each row uses its own
        // readers.
        QThreadPool background;
        background.setMaxThreadCount(1);
        auto broken = std::make_shared<ScriptedText>();
        broken->lines = { "never read" };
        broken->failure = true;
        // A code is found every time, yet the answer must still be the failure.
        codes->payloads = { "PAYLOAD-1" };
        const TextRecognitionService::TextFactory make
            = [&] { return row.readers ? broken : std::shared_ptr<ScriptedText>(); };
        TextRecognitionService reading(
            make, [this] { return codes; }, WorkerPools::current().recognition(), make, background);
        std::optional<TextRecognitionService::Result> answer;
        const auto done = [&](TextRecognitionService::Result found) { answer = std::move(found); };
        if (row.background)
            reading.recognizeInBackground(sourceOf(image), nullptr, done);
        else
            reading.recognize(image, done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, test::kPatience));
        // A Result tests false when it holds an error; on an unexpected success, the message shows
        // the text that was read.
        ASSERT_FALSE(*answer) << "answered \"" << **answer << "\"";
        EXPECT_EQ(answer->error(), row.reason);
        // The pool is drained before it and the service go out of scope.
        background.waitForDone();
    }
}

TEST_F(TextRecognitionFlow, AnswersThatArriveAfterTheServiceIsGoneAreDropped)
{
    text->lines = { "late" };
    bool answered = false;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The answer is requested and the service destroyed right away, while the reading may still be
    // under way.
    service->recognize(image, [&](TextRecognitionService::Result) { answered = true; });
    service.reset();
    // Once the pool is done, the worker has finished and posted whatever it had.
    WorkerPools::current().recognition().waitForDone();
    QCoreApplication::sendPostedEvents(); // the answer, posted by the worker, gets its turn
    EXPECT_FALSE(answered);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST_F(TextRecognitionFlow, CancellingStopsTheReadingUnderWayAndDropsTheWaitingOnesUnread)
{
    struct Row {
        const char* name;
        bool quit; // all readings at once; otherwise the first reading's own flag
    };
    // Each Row is copied from the initializer list. The quitting row cancels through cancelAll;
    // the other row sets each reading's own flag.
    for (const Row row : { Row { "quitting", true }, Row { "its_entry_went", false } }) {
        SCOPED_TRACE(row.name);
        QThreadPool background;
        // One thread, so the second reading waits in the queue while the first one runs.
        background.setMaxThreadCount(1);
        auto slow = std::make_shared<UntilCancelled>();
        // This local service hides the fixture's service; its background path uses the slow
        // reader.
        auto service = std::make_unique<TextRecognitionService>([this] { return text; }, [this] { return codes; },
            WorkerPools::current().recognition(), [slow] { return slow; }, background);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        std::atomic<int> asked = 0;
        int answers = 0;
        // Each reading gets its own cancel flag, shared with the service.
        const auto first = std::make_shared<std::atomic<bool>>(false);
        service->recognizeInBackground(
            sourceOf(image, &asked), first, [&](TextRecognitionService::Result) { ++answers; });
        const auto waiting = std::make_shared<std::atomic<bool>>(false);
        service->recognizeInBackground(
            sourceOf(image, &asked), waiting, [&](TextRecognitionService::Result) { ++answers; });
        // The first reading has started on the slow reader and is polling its flag.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow->begun == 1; }, test::kPatience));
        EXPECT_EQ(asked, 1) << "a waiting reading holds no picture yet";

        if (row.quit) {
            service->cancelAll();
            // cancelAll also sets the flag of the reading that is still waiting.
            EXPECT_TRUE(*waiting);
        } else {
            *first = true;
            *waiting = true;
        }
        // Waiting for the pool gives the slow reader time to notice its flag and return.
        background.waitForDone();
        EXPECT_EQ(slow->cancelled, 1) << "the reading under way stops";
        EXPECT_EQ(asked, 1) << "the cancelled waiting reading never reads its picture";
        QCoreApplication::sendPostedEvents();
        // Neither reading answers: both the stopped one and the unread one are dropped.
        EXPECT_EQ(answers, 0);

        // The service goes on: a reading asked for later runs as usual, on a reader to the end.
        if (row.quit) {
            // begun is reset so the wait below sees the new reading start.
            slow->begun = 0;
            service->recognizeInBackground(
                sourceOf(image), nullptr, [&](TextRecognitionService::Result) { ++answers; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return slow->begun == 1; }, test::kPatience));
            // Destroying the service cancels the reading it started, so the slow reader stops
            // instead of running until test::kPatience.
            service.reset();
            background.waitForDone();
            EXPECT_EQ(slow->cancelled, 2) << "a service that goes cancels what it started";
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
