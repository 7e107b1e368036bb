#pragma once

#include "core/geometry/Color.h"

#include <QString>

#include <string_view>

namespace zorv {

// The capture and output settings, read through the settings store. Thread-safe.
struct CaptureSettings {
    // ScrollCaptureSettings::kLowestMaxHeight … kHighestMaxHeight.
    static int scrollMaxHeight();
    // 1 … 5.
    static int scrollSpeed();
    // "png", "jpeg" or "heic"; any other text (also "JPEG") reads "png".
    static std::string_view exportFormatRaw();
    // 0.1 … 1.0.
    static double exportQuality();
    // The stored format when it names one, else hex.
    static ColorFormat colorFormat();
    static void setColorFormat(ColorFormat format);
    // "transparent", "solid" or "trimShadow"; anything else reads "transparent".
    static std::string_view windowBackgroundRaw();
    // The opaque colour of "windowSolidHex" (0xRRGGBB).
    static RGBA windowSolidColor();
    static QString filenameTemplate();
    // The template rendered for now in the local time zone; the default template's name when
    // the user's gives an empty or hidden name. No extension.
    static QString filenameForNow();
    // As the user set it; resolve it with SaveNaming before use as a path.
    static QString saveFolder();
};

} // namespace zorv
