#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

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

// Emptied at the end of each test rather than the start, so that a suite's set-up, which runs
// between two tests, finds the folders there. The paths stay the same: objects that live as
// long as the process keep finding them.
class EmptyHomes : public testing::EmptyTestEventListener {
public:
    explicit EmptyHomes(fs::path root)
        : root_(std::move(root))
    {
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::error_code ignored;
        fs::remove_all(root_ / "home", ignored);
        makeFolders(root_, homeFolders);
    }

private:
    fs::path root_;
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

void IsolatedEnvironment::emptyHomeForEachTest()
{
    if (owned_)
        testing::UnitTest::GetInstance()->listeners().Append(new EmptyHomes(root_));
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
