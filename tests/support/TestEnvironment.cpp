#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace zorv::test {
namespace fs = std::filesystem;

namespace {

fs::path makeTempFolder(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}

// The folders a test may fill, emptied after each test.
const std::pair<const char*, const char*> homeFolders[] = {
    { "HOME", "home" },
    { "XDG_CONFIG_HOME", "home/.config" },
    { "XDG_DATA_HOME", "home/.local/share" },
    { "XDG_CACHE_HOME", "home/.cache" },
};

using Folders = std::span<const std::pair<const char*, const char*>>;

void makeFolders(const fs::path& root, Folders folders)
{
    for (const auto& [variable, folder] : folders)
        fs::create_directories(root / folder);
}

void pointAt(const fs::path& root, Folders folders)
{
    makeFolders(root, folders);
    for (const auto& [variable, folder] : folders)
        setenv(variable, (root / folder).c_str(), 1);
}

std::vector<std::function<void()>>& settleSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

// Emptied at the end of each test rather than the start, so that a suite's set-up, which runs
// between two tests, finds the folders there. The paths stay the same: objects that live as
// long as the process keep finding them. Settled first: work still writing into the folders
// would otherwise fill them again for the next test.
class CleanUpAfterTest : public testing::EmptyTestEventListener {
public:
    explicit CleanUpAfterTest(std::optional<fs::path> emptied)
        : emptied_(std::move(emptied))
    {
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const std::function<void()>& step : settleSteps())
            step();
        if (!emptied_)
            return;
        std::error_code ignored;
        fs::remove_all(*emptied_ / "home", ignored);
        makeFolders(*emptied_, homeFolders);
    }

private:
    std::optional<fs::path> emptied_;
};

} // namespace

IsolatedEnvironment::IsolatedEnvironment()
{
    if (const char* inherited = std::getenv("ZORV_TEST_ROOT"); inherited && *inherited) {
        root_ = inherited;
        return;
    }
    root_ = makeTempFolder("zorv-test-");
    owned_ = true;
    const std::pair<const char*, const char*> processFolders[] = {
        { "XDG_RUNTIME_DIR", "runtime" },
        { "TMPDIR", "tmp" },
    };
    pointAt(root_, homeFolders);
    pointAt(root_, processFolders);
    chmod((root_ / "runtime").c_str(), 0700);
    setenv("ZORV_TEST_ROOT", root_.c_str(), 1);
}

void IsolatedEnvironment::cleanUpAfterEachTest()
{
    testing::UnitTest::GetInstance()->listeners().Append(
        new CleanUpAfterTest(owned_ ? std::optional(root_) : std::nullopt));
}

void settleAfterEachTest(std::function<void()> step)
{
    settleSteps().push_back(std::move(step));
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    if (owned_) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

TempDir::TempDir()
    : path_(makeTempFolder("zorv-"))
{
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& contents)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

} // namespace zorv::test
