#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv {

// Where and under which names screenshots are saved: the user's folder and file-name texts
// turned into safe paths.
namespace SaveNaming {

// The longest base name kept: with " 100000", "@1x" and ".heic" after it, a name still fits
// the 255 bytes a Linux file name may have.
inline constexpr std::size_t kMaxBaseBytes = 240;
// Used when the template renders to nothing usable.
inline constexpr std::string_view kFallbackBase = "Screenshot";

// The folder a "saveFolder" text names: "~" and "~/…" start at `home`; any other relative path
// is taken inside `home` too (the working folder of a tray program means nothing to the user);
// an empty or blank text gives `home`/Pictures/Screenshots. The result is cleaned ("a//b/../c"
// gives "a/c").
QString resolveFolder(const QString& setting, const QString& home);

// A rendered template made fit to be a file name: NUL and "/" become "-", a name that is empty
// or only white space becomes "Screenshot", and a name longer than kMaxBaseBytes is cut at the
// last whole character that fits.
std::string safeBaseName(std::string_view rendered);

// The folder as the user reads it in messages: `home` at its start becomes "~".
QString abbreviatedHome(const QString& path, const QString& home);

} // namespace SaveNaming
} // namespace zorv
