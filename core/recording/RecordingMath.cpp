#include "core/recording/RecordingMath.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zorv::RecordingMath {

int evenPixels(double length, double scale)
{
    const double n = std::round(length * scale);
    if (!(n > 2)) // also NaN
        return 2;
    // Checked before the conversion: a double beyond int is undefined behaviour to cast.
    constexpr int kLargestEven = std::numeric_limits<int>::max() - 1;
    if (n >= static_cast<double>(kLargestEven))
        return kLargestEven;
    const int whole = static_cast<int>(n);
    const int even = whole - whole % 2;
    return even > 2 ? even : 2;
}

bool needsHEVC(int width, int height)
{
    return width > 4096 || height > 4096 || static_cast<std::int64_t>(width) * height > 9'437'184;
}

int bitRate(int width, int height, int fps)
{
    // In doubles: the product of three ints overflows int long before it reaches the cap.
    const double bits = static_cast<double>(width) * height * fps * 0.08;
    return static_cast<int>(std::clamp(bits, 2'000'000.0, 50'000'000.0));
}

std::string elapsed(double seconds)
{
    // Clamped before the conversion so absurd or non-finite durations stay defined.
    constexpr double kMax = 9.0e18;
    const double whole = std::trunc(seconds);
    const std::int64_t n = whole > 0 ? static_cast<std::int64_t>(std::min(whole, kMax)) : 0;
    char buffer[64];
    if (n < 3600)
        std::snprintf(buffer, sizeof buffer, "%d:%02d", static_cast<int>(n / 60), static_cast<int>(n % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02d:%02d", n / 3600, static_cast<int>(n % 3600 / 60),
            static_cast<int>(n % 60));
    return buffer;
}

std::string filenameTemplate(std::string_view screenshotTemplate)
{
    constexpr std::string_view kScreenshot = "Screenshot";
    if (screenshotTemplate.substr(0, kScreenshot.size()) == kScreenshot)
        return "Recording" + std::string(screenshotTemplate.substr(kScreenshot.size()));
    return std::string(screenshotTemplate);
}

} // namespace zorv::RecordingMath
