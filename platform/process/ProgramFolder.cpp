/*
 * Reads the executable's path from /proc/self/exe and returns everything before its last slash.
 */
#include "platform/process/ProgramFolder.h"

#include <unistd.h>

#include <climits>

namespace zorv {

std::string programFolder()
{
    char buffer[PATH_MAX];
    // readlink doesn't end the text with a null; the length it returns bounds the text.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace zorv
