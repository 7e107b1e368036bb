/*
 * Tests SvgHelper::draw, which draws SVG text in a separate helper process under a Request that
 * carries a memory budget, processor and wall-clock limits, an optional cancel flag and an
 * optional executable. The helpers() scan of /proc finds this process's children named zorvik-svg.
 * The first two tests use it to check that no helper outlives a drawing, a refusal or a
 * cancellation. The later tests replace the executable with a probe that reports its inherited
 * descriptors and environment, capture standard error during a drawing, or point at an executable
 * that doesn't exist to check the log line and the unavailable error.
 */
#include "platform/image/SvgHelper.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// One wide stroke zigzagging 300 times across an 8192 x 8192 canvas: a few hundred bytes that
// take minutes to draw, yet priced as cheap.
QByteArray costlyStroke()
{
    // Each repeat adds three full-canvas segments, so the path has 900 wide strokes after its
    // first move.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="8192" height="8192">)"
           R"(<path stroke="black" stroke-width="4" fill="none" d="M0 0)"
        + QByteArray(" L8192 8192 L0 8192 L8192 0").repeated(300) + R"("/></svg>)";
}

// This process's children running the helper.
std::vector<pid_t> helpers()
{
    // Scans every /proc entry. Entries whose stat can't be opened are skipped, such as processes
    // that ended between listing and reading.
    std::vector<pid_t> found;
    const QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath(entry + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // A stat line reads "pid (name) state ppid …". The name may hold spaces or parentheses, so
        // its end is found from the last ')'.
        const qsizetype close = line.lastIndexOf(')');
        // Skips ") " so that rest[0] is the state and rest[1] the parent's pid.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // The name in stat is cut to 15 characters by the kernel, and zorvik-svg fits whole.
        if (line.contains("(zorvik-svg)") && rest.size() > 1 && rest[1].toLongLong() == ::getpid())
            found.push_back(entry.toInt());
    }
    return found;
}

TEST(SvgHelper, DrawsOrSaysWhyNot)
{
    struct Row {
        const char* name;
        QByteArray text;
        std::optional<SvgHelper::Error> expected;
        // Defaults used by every row that doesn't set its own limits.
        int cpuSeconds = 8;
        int wallSeconds = 60;
    };
    // The two slow rows each leave one limit generous: 1 processor second against 600 wall
    // seconds, then the reverse. Each can only end through the limit under test.
    const std::vector<Row> rows {
        { "small_drawing",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"><rect width="6" height="8" fill="red"/></svg>)",
            std::nullopt },
        { "canvas_beyond_the_limits", R"(<svg xmlns="http://www.w3.org/2000/svg" width="60000" height="60000"/>)",
            SvgHelper::Error::tooLarge },
        { "no_svg", "<html/>", SvgHelper::Error::unreadable },
        { "out_of_processor_time", costlyStroke(), SvgHelper::Error::tooSlow, 1, 600 },
        { "past_the_deadline", costlyStroke(), SvgHelper::Error::tooSlow, 600, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SvgHelper::Request request;
        // 1 << 30 bytes, one gibibyte.
        request.budgetBytes = 1LL << 30;
        request.cpuSeconds = row.cpuSeconds;
        request.wallSeconds = row.wallSeconds;
        const auto image = SvgHelper::draw(row.text, request);
        if (row.expected) {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error(), *row.expected);
        } else {
            ASSERT_TRUE(image);
            // The red rect covers x 0–5 of the 12-pixel width. Pixel (2, 2) is inside it, and (9,
            // 2) lies outside and must stay fully transparent, with no background filled in.
            ASSERT_EQ(image->size(), QSize(12, 8));
            EXPECT_EQ(image->pixel(2, 2), qRgb(255, 0, 0));
            EXPECT_EQ(qAlpha(image->pixel(9, 2)), 0);
        }
        // Checked after every row, refusals and timeouts included.
        EXPECT_TRUE(helpers().empty()) << "a helper outlived its drawing";
    }
}

TEST(SvgHelper, CancelEndsTheDrawingAndItsProcess)
{
    std::atomic<bool> cancel { false };
    SvgHelper::Request request;
    request.budgetBytes = 1LL << 30;
    request.cancel = &cancel;
    auto drawing = std::async(std::launch::async, [&] { return SvgHelper::draw(costlyStroke(), request); });
    // Set from any exit, an early ASSERT return included. Declared after drawing, it is destroyed
    // first, so the future's destructor, which waits for the async call, doesn't wait on an
    // endless drawing.
    struct CancelAtEnd {
        std::atomic<bool>& flag;
        ~CancelAtEnd() { flag = true; }
    } cancelAtEnd { cancel };
    const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
    std::vector<pid_t> running;
    // Polls every 10 ms until a helper appears or kPatience milliseconds pass.
    while ((running = helpers()).empty() && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(running.size(), 1U);
    cancel = true;
    const auto image = drawing.get();
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), SvgHelper::Error::cancelled);
    // Signal 0 only tests whether the pid exists, so a nonzero result means the helper has gone.
    EXPECT_NE(::kill(running.front(), 0), 0) << "the helper is still there";
}

// The helper reads untrusted files: it gets its two pipes and standard error, and of the
// program's environment only what drawing needs. A probe stands in for it and reports.
TEST(SvgHelper, TheHelperGetsOnlyItsPipesAndWhatDrawingNeeds)
{
    const test::TempDir folder;
    // The probe is handed this path in place of SVG text and writes its report there.
    const std::string report = (folder / "report").string();
    // As an eventfd that a library opened without close-on-exec.
    const int leftOpen = ::eventfd(0, 0);
    ASSERT_GE(leftOpen, 0);
    // Set in this process only to check that it isn't passed on. It is unset right after the
    // drawing so later tests don't see it.
    qputenv("ZORV_PROBE_TOKEN", "secret");
    const QByteArray home = qgetenv("HOME");
    SvgHelper::Request request;
    request.budgetBytes = 1 << 20;
    request.executable = ZORV_CHILD_PROBE;
    const auto image = SvgHelper::draw(QByteArray::fromStdString(report), request);
    qunsetenv("ZORV_PROBE_TOKEN");
    ::close(leftOpen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1, 1));

    std::set<int> descriptors;
    std::set<std::string> environment;
    std::istringstream lines(test::readFile(report));
    // Each report entry is a pair: "fd" and a descriptor number, or a kind other than "fd" and an
    // environment variable's name.
    for (std::string kind, value; lines >> kind >> value;) {
        if (kind == "fd")
            descriptors.insert(std::stoi(value));
        else
            environment.insert(value);
    }
    // Only standard input, output and error; the eventfd opened above must not be among them.
    EXPECT_EQ(descriptors, (std::set<int> { 0, 1, 2 }));
    EXPECT_FALSE(environment.contains("ZORV_PROBE_TOKEN"));
    // Fonts are found where the user keeps them.
    EXPECT_EQ(environment.contains("HOME"), !home.isEmpty());
}

// The helper has what Qt wants at its start: it draws without a word on standard error, where
// the program's log goes.
TEST(SvgHelper, TheHelperDrawsWithoutAWordOnStandardError)
{
    // The helper is expected to inherit this variable, so the test needs it set.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) << "the program's session has a runtime folder";
    SvgHelper::Request request;
    request.budgetBytes = 1 << 20;
    // Captures this process's descriptor 2, which the helper inherits, so anything the helper
    // writes there shows up in said.
    testing::internal::CaptureStderr();
    const auto image = SvgHelper::draw(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)", request);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image);
    EXPECT_EQ(said, "");
}

// Without its helper, SVG files are refused with a line in the program's log that names it.
TEST(SvgHelper, AMissingHelperIsNamedInTheProgramsLog)
{
    const test::TempDir folder;
    // A path in a fresh, empty folder, so no such executable exists.
    const std::string absent = (folder / "zorvik-svg").string();
    // Collects the program's log lines for as long as it lives.
    test::LogLines log;
    SvgHelper::Request request;
    request.budgetBytes = 1 << 20;
    request.executable = absent;
    const auto image = SvgHelper::draw(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)", request);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), SvgHelper::Error::unavailable);
    EXPECT_TRUE(log.lines.contains(QString::fromStdString("Zorvik: can't draw SVG files: " + absent + " is missing")))
        << log.lines.join('\n').toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
