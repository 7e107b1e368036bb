#pragma once

#include <filesystem>
#include <string>

namespace zorv::test {

// Points HOME, TMPDIR and the XDG folders of this process at a fresh temporary tree, so no
// test can reach the real user's files. The test mains make one before anything else runs.
// A process started by scripts/with-display.sh inherits that script's private tree instead.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment&) = delete;
    IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Empties HOME and the XDG config, data and cache folders after every test of this process,
    // so that a test sees nothing an earlier test of the same process stored. The runtime folder
    // and TMPDIR stay as they are: a session bus started once may live there. Does nothing in an
    // inherited tree, whose owner decides.
    void emptyHomeForEachTest();

private:
    std::filesystem::path root_;
    bool owned_ = false;
};

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

} // namespace zorv::test
