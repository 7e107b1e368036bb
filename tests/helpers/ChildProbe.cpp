// Stands in for a helper program and tells what it was given: standard input names a file, into
// which it writes a line "fd N" for each descriptor it holds and "env NAME" for each variable of
// its environment; then it answers as the SVG helper does, with a drawing of one pixel.
#include "platform/image/SvgHelper.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

int main()
{
    // Listed first: nothing of the probe's own is open yet but the listing itself.
    std::vector<int> held;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 1;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(folder))
            held.push_back(fd);
    }
    closedir(folder);

    std::string path;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        path.append(chunk, static_cast<std::size_t>(n));
    }
    FILE* report = std::fopen(path.c_str(), "w");
    if (!report)
        return 1;
    for (const int fd : held)
        std::fprintf(report, "fd %d\n", fd);
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        std::fprintf(report, "env %s\n", entry.substr(0, entry.find('=')).c_str());
    }
    if (std::fclose(report) != 0)
        return 1;

    const zorv::SvgHelper::Header header { zorv::SvgHelper::kMagic, 1, 1, 0 };
    const unsigned char pixel[4] = { 0, 0, 0xff, 0xff };
    if (::write(1, &header, sizeof header) != static_cast<ssize_t>(sizeof header)
        || ::write(1, pixel, sizeof pixel) != static_cast<ssize_t>(sizeof pixel))
        return 1;
    return zorv::SvgHelper::kExitDrawn;
}
