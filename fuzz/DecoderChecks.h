#pragma once

// What every decoder of stored documents must hold for any input at all: no crash, no
// exception escaping, and a value that decodes writes back to bytes that decode to the same
// value. Shared by the libFuzzer target and the seeded test driver in core_tests.

#include "core/background/BackgroundLibrary.h"
#include "core/history/HistoryMeta.h"
#include "core/history/ZorvProject.h"
#include "core/json/JsonWriter.h"
#include "core/presentation/Presentation.h"
#include "core/presentation/PresentationPresetLibrary.h"
#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingPresetLibrary.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorv::fuzz {

// A document type whose encoded() gives nothing for a value it can't write.
template <class Document> std::optional<std::string> checkRoundTrip(const char* name, std::string_view bytes)
{
    const auto decoded = Document::decode(bytes);
    if (!decoded)
        return std::nullopt;
    const std::optional<std::string> written = decoded->encoded();
    if (!written)
        return std::string(name) + " decoded but does not encode";
    const auto again = Document::decode(*written);
    if (!again || again.value() != decoded.value())
        return std::string(name) + " does not survive a round trip: " + *written;
    return std::nullopt;
}

// Nothing when the input behaved; otherwise what went wrong.
inline std::optional<std::string> checkDecoders(std::string_view bytes)
{
    for (const auto& failure : { checkRoundTrip<BackgroundLibrary>("BackgroundLibrary", bytes),
             checkRoundTrip<RecordingEdits>("RecordingEdits", bytes), checkRoundTrip<CursorTrack>("CursorTrack", bytes),
             checkRoundTrip<RecordingPresetLibrary>("RecordingPresetLibrary", bytes) }) {
        if (failure)
            return failure;
    }

    if (const auto meta = HistoryMeta::decode(bytes)) {
        const auto written = meta->encoded();
        if (!written)
            return "HistoryMeta decoded but does not encode: " + written.error();
        const auto again = HistoryMeta::decode(*written);
        if (!again || again.value() != meta.value())
            return "HistoryMeta does not survive a round trip: " + *written;
    }

    if (const auto project = ZorvProject::decode(bytes)) {
        const auto written = project->encoded();
        if (!written)
            return "ZorvProject decoded but does not encode: " + written.error();
        const auto again = ZorvProject::decode(*written);
        if (!again || again.value() != project.value())
            return "ZorvProject does not survive a round trip: " + *written;
    }

    if (const auto failure = checkRoundTrip<PresentationPresetLibrary>("PresentationPresetLibrary", bytes))
        return failure;

    if (const auto parsed = json::parse(bytes)) {
        std::optional<Presentation> look;
        try {
            look = Presentation::fromJson(*parsed);
        } catch (const json::DecodeError&) {
        }
        if (look) {
            const auto written = json::tryWrite(look->toJson());
            if (!written)
                return std::string("Presentation decoded but does not encode");
            const auto reparsed = json::parse(*written);
            if (!reparsed)
                return "Presentation wrote text that is not JSON: " + *written;
            try {
                if (Presentation::fromJson(*reparsed) != *look)
                    return "Presentation does not survive a round trip: " + *written;
            } catch (const json::DecodeError& error) {
                return "Presentation does not read its own output: " + std::string(error.what()) + " " + *written;
            }
        }
    }
    return std::nullopt;
}

} // namespace zorv::fuzz
