#include "core/agent/LineReader.h"

#include <algorithm>
#include <cstdint>

namespace zorv {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it isn't one.
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else
        return 0;
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string LineReader::repairUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

void LineReader::append(std::string_view bytes)
{
    // Drop the lines already handed out before growing, so the buffer holds only pending input.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<std::string> LineReader::next()
{
    const std::size_t feed = buffer_.find('\n', std::max(scanned_, start_));
    if (feed == std::string::npos) {
        scanned_ = buffer_.size();
        return std::nullopt;
    }
    std::size_t end = feed;
    if (end > start_ && buffer_[end - 1] == '\r')
        --end;
    std::string line = repairUTF8(std::string_view(buffer_).substr(start_, end - start_));
    start_ = feed + 1;
    scanned_ = start_;
    return line;
}

std::optional<std::string> LineReader::finish()
{
    if (start_ >= buffer_.size()) {
        buffer_.clear();
        start_ = scanned_ = 0;
        return std::nullopt;
    }
    std::string line = repairUTF8(std::string_view(buffer_).substr(start_));
    buffer_.clear();
    start_ = scanned_ = 0;
    return line;
}

} // namespace zorv
