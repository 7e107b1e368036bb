#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Sizes, encoder choices and texts shared by the recorder, the exporters and the history.
namespace RecordingMath {

// round(length × scale) made even (an odd count loses 1 towards zero), at least 2. Values
// beyond the integer range give the largest even int; NaN gives 2.
int evenPixels(double length, double scale);
// H.264 can't take sides above 4096 or more than 4096 × 2304 pixels.
bool needsHEVC(int width, int height);
// 0.08 bit per pixel and frame, within 2 to 50 Mbit/s.
int bitRate(int width, int height, int fps);
// "0:05", "12:34", "1:00:00"; whole seconds, never negative.
std::string elapsed(double seconds);
// "Screenshot …" becomes "Recording …"; any other template stays as it is.
std::string filenameTemplate(std::string_view screenshotTemplate);

} // namespace RecordingMath

} // namespace zorv
