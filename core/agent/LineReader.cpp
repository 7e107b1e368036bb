/*
 * Splits incoming bytes into lines. Append cuts the input at line feeds and queues each finished
 * line, keeping an unterminated tail in partial_ across calls. Next pops queued lines in arrival
 * order, and finish hands back the tail once input has ended.
 */
#include "core/agent/LineReader.h"

#include "core/text/Utf8.h"

namespace zorv {

std::string LineReader::repairUTF8(std::string_view bytes)
{
    return text::repairedUtf8(bytes);
}

void LineReader::complete(std::string_view line)
{
    // The line feed that ends an overlong line queues one empty overlong marker and clears
    // discarding_, so the line after it is read normally.
    if (discarding_) {
        discarding_ = false;
        ready_.push_back({ {}, true });
        return;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    ready_.push_back({ repairUTF8(line), false });
}

void LineReader::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        // The held tail and the new piece are measured together: a tail of kMaxLineBytes - 2 bytes
        // plus a 3-byte piece passes the limit, so a line can't grow past it over several appends.
        if (!discarding_ && partial_.size() + piece.size() > kMaxLineBytes) {
            discarding_ = true;
            // Swapping with an empty string gives the buffer's memory back, which clear() may
            // keep.
            std::string().swap(partial_);
        }
        if (feed == std::string_view::npos) {
            if (!discarding_)
                partial_.append(piece);
            return;
        }
        // With nothing held, the piece is completed straight from the input view, with no copy
        // into partial_.
        if (partial_.empty()) {
            complete(piece);
        } else {
            partial_.append(piece);
            complete(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(feed + 1);
    }
}

std::optional<LineReader::Line> LineReader::next()
{
    if (ready_.empty())
        return std::nullopt;
    Line line = std::move(ready_.front());
    ready_.pop_front();
    return line;
}

std::optional<LineReader::Line> LineReader::finish()
{
    if (!discarding_ && partial_.empty())
        return std::nullopt;
    // A carriage return at the very end belongs to the line, as it would without a line feed.
    std::optional<Line> last;
    if (discarding_)
        last = Line { {}, true };
    else
        last = Line { repairUTF8(partial_), false };
    discarding_ = false;
    std::string().swap(partial_);
    return last;
}

} // namespace zorv
