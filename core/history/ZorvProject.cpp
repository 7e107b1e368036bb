/*
 * Packs one history entry and its PNG bytes into a single JSON document, with the image as Base64
 * text. Decoding checks the byte limits first, then parses, then reads the fields, turning each
 * kind of failure into one alternative of Failure; the version is checked last.
 */
#include "core/history/ZorvProject.h"

#include "core/json/Base64.h"
#include "core/json/JsonWriter.h"

namespace zorv {

// A project built from parts always gets the current version.
ZorvProject::ZorvProject(HistoryMeta meta, std::string imagePNG)
    : version(currentVersion)
    , meta(std::move(meta))
    , imagePNG(std::move(imagePNG))
{
}

json::OrderedJson ZorvProject::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["version"] = version;
    out["meta"] = meta.toJson();
    out["imagePNG"] = json::base64Encode(imagePNG);
    return out;
}

Expected<std::string, std::string> ZorvProject::encoded() const
{
    try {
        return json::write(toJson(), { .pretty = false, .sortedKeys = true });
    } catch (const json::EncodeError& error) {
        return Unexpected { std::string(error.what()) };
    }
}

Expected<ZorvProject, ZorvProject::Failure> ZorvProject::decode(std::string_view bytes)
{
    // The limits are checked on the raw bytes, so an oversized file is refused before any parsing
    // work.
    if (!limits.allow(bytes))
        return Unexpected { Failure { TooLarge {} } };
    const auto parsed = json::parse(bytes);
    if (!parsed)
        return Unexpected { Failure { std::string(json::kNotJson) } };
    ZorvProject project;
    // Decode errors raised by the readers and exceptions raised by the JSON library both become a
    // plain message failure.
    try {
        const json::ObjectReader object(*parsed, "project");
        project.version = object.required<std::int64_t>("version");
        project.meta = HistoryMeta::fromJson(object.require("meta"));
        auto image = json::base64Decode(object.required<std::string>("imagePNG"));
        if (!image)
            throw json::DecodeError("Encountered Data is not valid Base64.");
        project.imagePNG = std::move(*image);
    } catch (const json::DecodeError& error) {
        return Unexpected { Failure { std::string(error.what()) } };
    } catch (const json::Json::exception& error) {
        return Unexpected { Failure { std::string(error.what()) } };
    }
    // A newer file that also fails to decode reports the decode message; only a fully read file
    // yields ReadError, for example version 2 gives ReadError { 2 }.
    if (project.version > currentVersion)
        return Unexpected { Failure { ReadError { project.version } } };
    return project;
}

} // namespace zorv
