/*
 * Keeps the custom backgrounds in user order and reads and writes them as a JSON object with one
 * "backgrounds" array. load turns absent or undecodable bytes into the empty library, so a damaged
 * file reads as having no backgrounds. encoded writes pretty, key-sorted JSON. Lookups, updates,
 * renames and removals all match entries by id.
 */
#include "core/background/BackgroundLibrary.h"

#include "core/json/JsonWriter.h"

#include <algorithm>

namespace zorv {

Expected<BackgroundLibrary, std::string> BackgroundLibrary::decode(std::string_view bytes)
{
    return json::decodeDocument<BackgroundLibrary>(bytes);
}

BackgroundLibrary BackgroundLibrary::load(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return empty();
    // valueOr replaces any decode error with the empty library.
    return decode(*bytes).valueOr(empty());
}

std::optional<std::string> BackgroundLibrary::encoded() const
{
    return json::tryWrite(toJson(), { .pretty = true, .sortedKeys = true });
}

std::optional<CustomBackground> BackgroundLibrary::background(std::string_view id) const
{
    const auto it = std::find_if(backgrounds.begin(), backgrounds.end(), [&](const auto& b) { return b.id == id; });
    if (it == backgrounds.end())
        return std::nullopt;
    return *it;
}

void BackgroundLibrary::add(CustomBackground background)
{
    backgrounds.push_back(std::move(background));
}

void BackgroundLibrary::update(const CustomBackground& background)
{
    const auto it
        = std::find_if(backgrounds.begin(), backgrounds.end(), [&](const auto& b) { return b.id == background.id; });
    // Only the first entry with that id is replaced; an unknown id changes nothing and adds
    // nothing.
    if (it != backgrounds.end())
        *it = background;
}

void BackgroundLibrary::rename(std::string_view id, std::string name)
{
    const auto it = std::find_if(backgrounds.begin(), backgrounds.end(), [&](const auto& b) { return b.id == id; });
    if (it != backgrounds.end())
        it->name = std::move(name);
}

bool BackgroundLibrary::usesImageFile(std::string_view file) const
{
    return std::any_of(backgrounds.begin(), backgrounds.end(), [&](const CustomBackground& b) {
        // Entries whose content has no image file are skipped, so the result is true only when
        // some entry names exactly this file.
        const std::string* own = b.content.imageFile();
        return own && *own == file;
    });
}

void BackgroundLibrary::remove(std::string_view id)
{
    // Erases every entry with the id, whereas update and rename change only the first match.
    std::erase_if(backgrounds, [&](const auto& b) { return b.id == id; });
}

void BackgroundLibrary::move(int from, int to)
{
    const auto count = static_cast<long long>(backgrounds.size());
    // An out-of-range source index does nothing. The destination, by contrast, is clamped: moving
    // index 0 to 99 in a list of 3 puts that entry last.
    if (from < 0 || from >= count)
        return;
    CustomBackground entry = std::move(backgrounds[static_cast<std::size_t>(from)]);
    backgrounds.erase(backgrounds.begin() + from);
    // count - 1 is the highest valid insert position, since the list holds count - 1 entries after
    // the erase.
    const long long target = std::clamp<long long>(to, 0, count - 1);
    backgrounds.insert(backgrounds.begin() + target, std::move(entry));
}

json::OrderedJson BackgroundLibrary::toJson() const
{
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& background : backgrounds)
        list.push_back(background.toJson());
    json::OrderedJson out = json::OrderedJson::object();
    out["backgrounds"] = std::move(list);
    return out;
}

BackgroundLibrary BackgroundLibrary::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "library");
    const json::Json& list = json::requireArray(reader.require("backgrounds"), "backgrounds");
    BackgroundLibrary library;
    library.backgrounds.reserve(list.size());
    for (const auto& element : list)
        library.backgrounds.push_back(CustomBackground::fromJson(element));
    return library;
}

} // namespace zorv
