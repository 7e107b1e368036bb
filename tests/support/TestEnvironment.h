#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace zorv::test {

// How long a test waits for an event (a file, a window, a log line, a worker's answer), in
// milliseconds. Each wait ends as soon as its event comes, so this costs a passing run nothing; it
// is minutes so that a machine loaded five times over still passes. How soon the program does
// something is measured by the benchmarks (bench/, scripts/bench-*.sh), never by a test's wait.
inline constexpr int kPatience = 3 * 60 * 1000;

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

    // After every test of this process: runs the steps given to settleAfterEachTest, then
    // empties HOME and the XDG config, data and cache folders, so that a test sees nothing an
    // earlier test of the same process stored. The runtime folder and TMPDIR stay as they are:
    // a session bus started once may live there. An inherited tree, whose owner decides, is
    // settled but not emptied.
    void cleanUpAfterEachTest();

private:
    std::filesystem::path root_;
    bool owned_ = false;
};

// Adds a step that brings the process back to where a fresh one starts, run at the end of every
// test (after its fixture is gone) and before its folders are emptied: waiting for the work the
// test left running, which may still be writing into them, and forgetting what process-wide
// stores remember of it. Steps run in the order given. Call before the tests run.
void settleAfterEachTest(std::function<void()> step);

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
