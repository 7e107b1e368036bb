/*
 * Tests LineReader, which takes input in arbitrary chunks through append, returns each complete
 * line from next as soon as its line feed arrives, and returns a final line without a feed from
 * finish. A CR is dropped only when it directly precedes the feed, invalid or cut-off UTF-8 is
 * replaced, NUL bytes are kept, and a line longer than kMaxLineBytes is discarded as it arrives
 * and then reported once with overlong set.
 */
#include "core/agent/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Drains next after every chunk, as a host reading a stream would, then calls finish for any text
// left without a feed; overlong lines are recorded as the marker "(overlong)".
std::vector<std::string> linesOf(const std::vector<std::string>& chunks)
{
    LineReader reader;
    std::vector<std::string> lines;
    for (const auto& chunk : chunks) {
        reader.append(chunk);
        while (auto line = reader.next())
            lines.push_back(line->overlong ? "(overlong)" : line->text);
    }
    if (auto last = reader.finish())
        lines.push_back(last->overlong ? "(overlong)" : last->text);
    return lines;
}

TEST(LineReader, SplitsInputAsTheHostReadsIt)
{
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // The CR cases show that a CR is removed even when its feed comes in the next chunk, but stays
    // when a character other than a feed follows it or when input ends.
    const std::vector<Case> cases = {
        { "nothing", {}, {} },
        { "one_line", { "a\n" }, { "a" } },
        { "last_line_without_feed", { "a\nb" }, { "a", "b" } },
        { "crlf", { "a\r\nb\r\n" }, { "a", "b" } },
        { "cr_split_from_its_feed", { "a\r", "\nb\n" }, { "a", "b" } },
        { "lone_cr_stays", { "a\rb\n" }, { "a\rb" } },
        { "trailing_cr_at_end_of_input_stays", { "a\r" }, { "a\r" } },
        { "blank_lines_are_lines", { "\n\n\r\n" }, { "", "", "" } },
        { "line_split_over_chunks", { "{\"id\"", ":1,", "\"method\":\"ping\"}\n" },
            { "{\"id\":1,\"method\":\"ping\"}" } },
        { "many_lines_in_one_chunk", { "1\n2\n3\n4" }, { "1", "2", "3", "4" } },
        { "invalid_byte_becomes_replacement",
            { "a\xFF"
              "b\n" },
            { "a\xEF\xBF\xBD"
              "b" } },
        { "split_utf8_sequence_survives", { "\xC3", "\xA9\n" }, { "\xC3\xA9" } },
        { "truncated_sequence_at_end", { "x\xE2\x82" }, { "x\xEF\xBF\xBD\xEF\xBF\xBD" } },
        { "overlong_encoding_rejected", { "\xC0\xAF\n" }, { "\xEF\xBF\xBD\xEF\xBF\xBD" } },
        { "surrogate_rejected", { "\xED\xA0\x80\n" }, { "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" } },
        { "nul_byte_kept", { std::string("a\0b\n", 4) }, { std::string("a\0b", 3) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.chunks), c.lines);
    }
}

TEST(LineReader, DeliversEachLineAsSoonAsItsFeedArrives)
{
    LineReader reader;
    reader.append("first\nsec");
    EXPECT_EQ(reader.next()->text, "first");
    EXPECT_FALSE(reader.next());
    reader.append("ond\n");
    EXPECT_EQ(reader.next()->text, "second");
    EXPECT_FALSE(reader.next());
    // Once the last line has ended with a feed, nothing is pending, so finish returns no line
    // instead of an empty one.
    EXPECT_FALSE(reader.finish());
}

TEST(LineReader, AnOverlongLineIsDroppedAsItComesAndReportedOnce)
{
    const std::string limit(LineReader::kMaxLineBytes, 'x');
    // A 1 MiB chunk of a single byte value, with no feed.
    const std::string chunk(1 << 20, 'y');
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    std::vector<std::string> manyChunks = { "before\n" };
    // The loop runs while sent is at most the limit, so the chunks always total more than
    // kMaxLineBytes.
    for (std::size_t sent = 0; sent <= LineReader::kMaxLineBytes; sent += chunk.size())
        manyChunks.push_back(chunk);
    manyChunks.push_back("\nafter\n");
    const std::vector<Case> cases = {
        { "exactly_the_limit_is_a_line", { limit + "\n" }, { limit } },
        { "one_more_is_overlong", { limit + "z\nnext\n" }, { "(overlong)", "next" } },
        { "over_many_chunks", manyChunks, { "before", "(overlong)", "after" } },
        { "overlong_last_line_without_feed", { "a\n", limit, "z" }, { "a", "(overlong)" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.chunks), c.lines);
    }

    // What is held stays within the limit however much of one line arrives.
    LineReader reader;
    // 64 MiB of one line arrive without a feed and next reports nothing; the feed then yields the
    // overlong marker once, followed by the next real line.
    for (int i = 0; i < 64; ++i) {
        reader.append(chunk);
        EXPECT_FALSE(reader.next());
    }
    reader.append("\n{}\n");
    EXPECT_TRUE(reader.next()->overlong);
    EXPECT_EQ(reader.next()->text, "{}");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
