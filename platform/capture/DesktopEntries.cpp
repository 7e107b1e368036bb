/*
 * Gathers the installed desktop files once per process: the user's applications folder comes
 * first, then each folder of the system's data directories, and a file's name without its
 * extension is its id, so an id met earlier hides any later file of that id. Each readable file is
 * handed whole to ApplicationName::parseDesktopEntry, and only the entries it accepts are kept.
 */
#include "platform/capture/DesktopEntries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace zorv {

namespace {

// Order matters: the user's folder is listed first so that its files win over the system's of the
// same name in readEntries.
std::vector<std::filesystem::path> applicationFolders()
{
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the two usual system folders; empty pieces
    // such as the gap in "a::b" are skipped below.
    std::stringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty())
            folders.emplace_back(std::filesystem::path(dir) / "applications");
    return folders;
}

std::vector<DesktopEntry> readEntries()
{
    // A desktop file is a few kilobytes; anything far bigger is not one.
    constexpr std::uintmax_t kMaxBytes = 256 * 1024;
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const std::filesystem::path& folder : applicationFolders()) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error) || it->file_size(error) > kMaxBytes)
                continue;
            // The id is the file name without ".desktop", e.g. "editor.desktop" gives "editor".
            const std::string id = path.stem().string();
            // An id already seen in an earlier folder is skipped, so the user's copy hides the
            // system's.
            if (!seen.insert(id).second)
                continue;
            std::ifstream file(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (auto entry = ApplicationName::parseDesktopEntry(id, text))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

} // namespace

const std::vector<DesktopEntry>& installedDesktopEntries()
{
    // Built on the first call and kept; the language makes this one-time initialisation
    // thread-safe, so any thread may call.
    static const std::vector<DesktopEntry> entries = readEntries();
    return entries;
}

} // namespace zorv
