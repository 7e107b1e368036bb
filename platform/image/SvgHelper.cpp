#include "platform/image/SvgHelper.h"

#include "core/annotation/CanvasLimits.h"
#include "core/util/Log.h"
#include "platform/process/ProgramFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorv {
namespace {

using Clock = std::chrono::steady_clock;
using Error = SvgHelper::Error;

// How often a wait looks at the cancel flag and the deadline.
constexpr int kPollMs = 20;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The helper, killed and reaped when it goes unless it ended by itself: nothing outlives the call.
class Child {
public:
    explicit Child(pid_t pid)
        : pid_(pid)
    {
    }
    ~Child()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once it ended; nothing while it runs.
    std::optional<int> poll()
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return std::nullopt;
        pid_ = -1;
        return ended < 0 ? -1 : status;
    }

private:
    pid_t pid_;
};

struct Wait {
    const SvgHelper::Request& request;
    Clock::time_point deadline;

    // Why to stop waiting, if there is a reason.
    std::optional<Error> stop() const
    {
        if (request.cancel && request.cancel->load())
            return Error::cancelled;
        if (Clock::now() >= deadline)
            return Error::tooSlow;
        return std::nullopt;
    }

    // Reads exactly `size` bytes; false at the end of the stream, or the reason it stopped.
    Expected<bool, Error> read(int fd, char* data, qint64 size) const
    {
        while (size > 0) {
            if (const auto why = stop())
                return Unexpected(*why);
            pollfd watched { fd, POLLIN, 0 };
            const int ready = ::poll(&watched, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                return Unexpected(Error::unreadable);
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0)
                return Unexpected(Error::unreadable);
            if (n == 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // The helper's exit status, once it ends.
    Expected<int, Error> end(Child& child) const
    {
        for (;;) {
            if (const auto status = child.poll())
                return *status;
            if (const auto why = stop())
                return Unexpected(*why);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
};

Error failure(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == SvgHelper::kExitTooLarge)
        return Error::tooLarge;
    if (WIFEXITED(status) && WEXITSTATUS(status) == SvgHelper::kExitUnreadable)
        return Error::unreadable;
    // Out of processor time; out of memory ends it with an abort or a kill.
    if (WIFSIGNALED(status)
        && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGABRT))
        return Error::tooSlow;
    return Error::unreadable;
}

// Puts `text` where the helper reads it as its standard input, all of it at once, so neither
// side waits for the other to write.
Descriptor inputOf(const QByteArray& text)
{
    Descriptor input(::memfd_create("zorv-svg", MFD_CLOEXEC));
    if (input.get() < 0)
        return input;
    const char* data = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(input.get(), data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            input.reset();
            return input;
        }
        data += n;
        left -= n;
    }
    if (::lseek(input.get(), 0, SEEK_SET) != 0)
        input.reset();
    return input;
}

// Of the program's environment, what drawing needs: the locale, where fonts, their settings and
// caches are, the user's runtime folder (without it Qt warns on standard error and makes one of
// its own in /tmp), where the libraries are, and the sanitizers' options in the builds that have
// them. Nothing else (tokens, session addresses) goes to a process that reads untrusted files.
std::vector<std::string> helperEnvironment()
{
    static constexpr const char* kKept[] = { "HOME", "LANG", "LC_ALL", "LC_CTYPE", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
        "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
        "QT_PLUGIN_PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" };
    std::vector<std::string> kept;
    for (const char* name : kKept)
        if (const char* value = std::getenv(name))
            kept.push_back(std::string(name) + "=" + value);
    return kept;
}

Expected<pid_t, Error> spawn(const std::string& path, int input, int output, const SvgHelper::Request& request)
{
    const std::string budget = std::to_string(request.budgetBytes);
    const std::string cpu = std::to_string(request.cpuSeconds);
    char* const arguments[] = { const_cast<char*>(path.c_str()), const_cast<char*>(budget.c_str()),
        const_cast<char*>(cpu.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, input, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output, 1);
    // Its pipes and standard error, and nothing else of ours: libraries open descriptors without
    // close-on-exec (an eventfd), and the helper reads untrusted files.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Whatever this thread blocks or the program ignores, the helper starts plain.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : { SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGXCPU })
        sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    std::vector<std::string> environment = helperEnvironment();
    std::vector<char*> variables;
    for (std::string& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, variables.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        logText("couldn't start " + path + ": " + std::strerror(failed));
        return Unexpected(Error::unavailable);
    }
    return pid;
}

} // namespace

Expected<QImage, SvgHelper::Error> SvgHelper::draw(const QByteArray& text, const Request& request)
{
    const Wait wait { request, Clock::now() + std::chrono::seconds(request.wallSeconds) };
    if (const auto why = wait.stop())
        return Unexpected(*why);
    std::string path = request.executable;
    if (path.empty()) {
        const std::string folder = programFolder();
        path = folder.empty() ? std::string(kExecutable) : folder + "/" + kExecutable;
    }
    if (path.front() != '/' || ::access(path.c_str(), X_OK) != 0) {
        logText("can't draw SVG files: " + path + " is missing");
        return Unexpected(Error::unavailable);
    }
    const Descriptor input = inputOf(text);
    int ends[2];
    if (input.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        return Unexpected(Error::unreadable);
    const Descriptor output(ends[0]);
    Descriptor helperEnd(ends[1]);
    const auto pid = spawn(path, input.get(), helperEnd.get(), request);
    if (!pid)
        return Unexpected(pid.error());
    Child child(*pid);
    // Only the helper holds the writing end now: its end is the end of the stream.
    helperEnd.reset();

    Header header;
    const auto gotHeader = wait.read(output.get(), reinterpret_cast<char*>(&header), sizeof header);
    if (!gotHeader)
        return Unexpected(gotHeader.error());
    if (!*gotHeader) {
        const auto status = wait.end(child);
        if (!status)
            return Unexpected(status.error());
        return Unexpected(failure(*status));
    }
    if (header.magic != kMagic || !CanvasLimits::allows(header.width, header.height))
        return Unexpected(Error::unreadable);
    const qint64 row = static_cast<qint64>(header.width) * 4;
    if (row * header.height > request.budgetBytes)
        return Unexpected(Error::tooLarge);
    if (request.reserve && !request.reserve(row * header.height))
        return Unexpected(Error::cancelled);
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Unexpected(Error::tooLarge);
    for (int y = 0; y < image.height(); ++y) {
        const auto got = wait.read(output.get(), reinterpret_cast<char*>(image.scanLine(y)), row);
        if (!got)
            return Unexpected(got.error());
        if (!*got)
            return Unexpected(Error::unreadable);
    }
    const auto status = wait.end(child);
    if (!status)
        return Unexpected(status.error());
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != kExitDrawn)
        return Unexpected(Error::unreadable);
    return image;
}

} // namespace zorv
