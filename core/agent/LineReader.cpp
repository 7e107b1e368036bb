#include "core/agent/LineReader.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace zorv {

std::string LineReader::repairUTF8(std::string_view bytes)
{
    return text::repairedUtf8(bytes);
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
