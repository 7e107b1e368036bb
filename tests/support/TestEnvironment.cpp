#include "support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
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

} // namespace

IsolatedEnvironment::IsolatedEnvironment()
{
    if (const char* inherited = std::getenv("ZORV_TEST_ROOT"); inherited && *inherited) {
        root_ = inherited;
        return;
    }
    root_ = makeTempFolder("zorv-test-");
    owned_ = true;
    const std::pair<const char*, const char*> folders[] = {
        { "HOME", "home" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_RUNTIME_DIR", "runtime" },
        { "TMPDIR", "tmp" },
    };
    for (const auto& [variable, folder] : folders) {
        const fs::path path = root_ / folder;
        fs::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
    chmod((root_ / "runtime").c_str(), 0700);
    setenv("ZORV_TEST_ROOT", root_.c_str(), 1);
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
