/*
 * Decides which item "open the newest" reopens by comparing two optional dates. It reads a
 * recording's creation date from its info file, and any failure to open, size-check, parse or find
 * a string "created" field gives no date.
 */
#include "ZorvApp/shell/ReopenRule.h"

#include <QFile>
#include <nlohmann/json.hpp>

namespace zorv {

ReopenRule::Choice ReopenRule::choose(
    std::optional<Date> newestCapture, bool hasRecording, std::optional<Date> recordingCreated)
{
    const Date distantPast = Date::min();
    // Both missing dates become Date::min, and the comparison is strict. With a dated recording
    // and no capture, the result is recording. With an undated recording, the capture wins if
    // there is one, otherwise nothing.
    if (hasRecording && recordingCreated.value_or(distantPast) > newestCapture.value_or(distantPast))
        return Choice::recording;
    return newestCapture ? Choice::capture : Choice::nothing;
}

std::optional<Date> ReopenRule::recordingCreated(const QString& infoFile)
{
    QFile file(infoFile);
    // info.json is a few hundred bytes; anything far larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Parses without exceptions: malformed text gives a discarded value, which fails the object
    // check below instead of throwing.
    const auto document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto created = document.find("created");
    if (created == document.end() || !created->is_string())
        return std::nullopt;
    return json::parseISO8601(created->get<std::string>());
}

} // namespace zorv
