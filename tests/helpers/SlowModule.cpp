// A shared object that takes minutes to load, for putting in an engine module's place: its
// initialiser sleeps as a module on a hung network file system or a thrashing machine would hold
// the loading thread.
#include <unistd.h>

namespace {

__attribute__((constructor)) void loadSlowly()
{
    for (int second = 0; second < 600; ++second)
        sleep(1);
}

} // namespace
