#include "platform/process/ThreadScheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zorv {

namespace {

// The kernel's struct sched_attr in its first form, which every kernel since 3.14 takes.
struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = SCHED_OTHER;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0; // for SCHED_OTHER: the slice asked for, in nanoseconds
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
};
static_assert(sizeof(SchedulingAttributes) == 48);

// Short enough to be served ahead of threads that run for the kernel's usual few milliseconds,
// long enough for a frame's grab to need few slices; the kernel keeps it within 0.1 to 100 ms.
constexpr std::uint64_t kPromptSliceNs = 500'000;

} // namespace

bool preferPromptWakeUps()
{
#ifdef SYS_sched_setattr
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    // The thread's own niceness is kept: an unprivileged thread may not lower it.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno != 0 || sched_getscheduler(0) != SCHED_OTHER)
        return false;
    SchedulingAttributes attributes;
    attributes.nice = nice;
    attributes.runtime = kPromptSliceNs;
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
#else
    return false;
#endif
}

} // namespace zorv
