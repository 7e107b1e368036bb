/*
 * One seeded 64-bit Mersenne Twister drives every choice through pick, so the same seed and keys
 * give the same inputs as long as the calls come in the same order. mutateText works on raw bytes
 * and may leave text that is no longer JSON, while mutateValue and randomValue build parsed
 * json::Json values. Key names given at construction become object members and string values.
 */
#pragma once

// Seeded random inputs for decoder robustness tests: mutated copies of valid documents and
// structurally random JSON built from the documents' own key names.

#include "core/json/Json.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zorv::test {

class JsonFuzz {
public:
    JsonFuzz(std::uint64_t seed, std::vector<std::string> keys)
        : engine_(seed)
        , keys_(std::move(keys))
    {
    }

    // A copy of `text` with a few byte-level edits: flips, deletions, insertions of bytes,
    // punctuation, JSON fragments and random values, values replaced after a colon, repeats.
    std::string mutateText(const std::string& text)
    {
        std::string out = text;
        // One to four edits per copy.
        const int edits = 1 + pick(4);
        for (int i = 0; i < edits; ++i) {
            // Drawn anew for each edit because earlier edits change the length; it stays inside
            // the text, or is 0 once the text is empty.
            const std::size_t at = out.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(out.size())));
            // Eight equally likely cases; the default case is 7, which inserts a random JSON value
            // at most two levels deep.
            switch (pick(8)) {
            case 0:
                if (!out.empty())
                    out[at] = static_cast<char>(pick(256));
                break;
            case 1:
                if (!out.empty())
                    out.erase(at, 1 + static_cast<std::size_t>(pick(16)));
                break;
            case 2:
                // Subtracting one from sizeof leaves out the literal's terminating null.
                out.insert(at, 1, kPunctuation[static_cast<std::size_t>(pick(sizeof kPunctuation - 1))]);
                break;
            case 3: {
                const std::size_t length = 1 + static_cast<std::size_t>(pick(48));
                // Copies up to 48 bytes from at (substr stops at the end) and inserts them
                // anywhere, the very end included.
                out.insert(static_cast<std::size_t>(pick(static_cast<int>(out.size()) + 1)), out.substr(at, length));
                break;
            }
            case 4:
                out.insert(at, kFragments[static_cast<std::size_t>(pick(std::size(kFragments)))]);
                break;
            case 5: {
                // Replaces the value after the first colon at or after at, up to the next comma or
                // closing brace or the end; in {"a":12,"b":3} with at 0, the 12 becomes a
                // fragment.
                const std::size_t colon = out.find(':', at);
                if (colon != std::string::npos) {
                    const std::size_t stop = out.find_first_of(",}", colon + 1);
                    out.replace(colon + 1, (stop == std::string::npos ? out.size() : stop) - colon - 1,
                        kFragments[static_cast<std::size_t>(pick(std::size(kFragments)))]);
                }
                break;
            }
            case 6:
                out.insert(at, 1, static_cast<char>(pick(256)));
                break;
            default:
                out.insert(at, randomValue(2).dump());
                break;
            }
        }
        return out;
    }

    // A document with one value replaced, removed or added somewhere inside it.
    json::Json mutateValue(json::Json value)
    {
        mutateIn(value, 0);
        return value;
    }

    // At depth 0 only the seven scalar cases (0 to 6) can come, which ends the nesting. Otherwise
    // cases 8 and 9 both build objects, so objects are twice as likely as arrays. Arrays get up to
    // three elements and objects up to five members, each one level shallower. Repeated keys
    // overwrite each other, so an object may hold fewer members.
    json::Json randomValue(int depth)
    {
        switch (pick(depth > 0 ? 10 : 7)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            // Integers from -1000 to 1000.
            return pick(2001) - 1000;
        case 3:
            return kNumbers[static_cast<std::size_t>(pick(std::size(kNumbers)))];
        case 4:
            return std::uniform_real_distribution<double>(-1e4, 1e4)(engine_);
        case 5:
            return keys_[static_cast<std::size_t>(pick(static_cast<int>(keys_.size())))];
        case 6:
            return "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
        case 7: {
            json::Json array = json::Json::array();
            for (int i = pick(4); i > 0; --i)
                array.push_back(randomValue(depth - 1));
            return array;
        }
        default: {
            json::Json object = json::Json::object();
            for (int i = pick(6); i > 0; --i)
                object[keys_[static_cast<std::size_t>(pick(static_cast<int>(keys_.size())))]] = randomValue(depth - 1);
            return object;
        }
        }
    }

    // Uniform over 0 … bound − 1; bound must be at least 1.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(engine_); }

private:
    static constexpr char kPunctuation[] = "{}[]:,\"\\-.eE0123456789 nul";
    // Pieces of JSON text. Some are invalid on their own (unbalanced brackets, lone separators, a
    // lone surrogate escape, bytes that are not UTF-8), and others sit at the edges of the number
    // ranges.
    static constexpr const char* kFragments[] = {
        "null",
        "true",
        "-1",
        "0",
        "1e308",
        "-1e308",
        "1.5",
        "9223372036854775807",
        "9223372036854775808",
        "\"\"",
        "{}",
        "[]",
        "[[[[[[[[",
        "}}}}",
        "\"\\u0000\"",
        "\"\\ud800\"",
        "\"\xff\xfe\"",
        ",",
        ":",
        "\"auto\"",
        "\"star\"",
        "{\"gradient\":{\"_0\":1},\"solid\":{}}",
        "\"2026-02-30T00:00:00Z\"",
        "\"9999-12-31T23:59:59Z\"",
    };
    // Signed zero, doubles near the limits of their range, and integers beyond 32- and 64-bit
    // range, alongside ordinary values.
    static constexpr double kNumbers[]
        = { 0, -0.0, 1, -1, 0.5, 1e300, -1e300, 1e-300, 2147483648.0, 9.3e18, 3.5, 1920, 1080, 720, 2160, 1440 };

    // In an object it deletes one member, replaces it, sets a random key (adding or overwriting),
    // or descends into it, each a quarter of the time. In an array it replaces one element a third
    // of the time and otherwise descends. Anything else, an empty container, or depth six is
    // replaced whole.
    void mutateIn(json::Json& value, int depth)
    {
        if (value.is_object() && !value.empty() && depth < 6) {
            auto it = value.begin();
            std::advance(it, pick(static_cast<int>(value.size())));
            switch (pick(4)) {
            case 0:
                // Returns at once, since the erased iterator no longer points at a member.
                value.erase(it);
                return;
            case 1:
                *it = randomValue(2);
                return;
            case 2:
                value[keys_[static_cast<std::size_t>(pick(static_cast<int>(keys_.size())))]] = randomValue(2);
                return;
            default:
                mutateIn(*it, depth + 1);
                return;
            }
        }
        if (value.is_array() && !value.empty() && depth < 6) {
            auto& element = value[static_cast<std::size_t>(pick(static_cast<int>(value.size())))];
            if (pick(3) == 0)
                element = randomValue(2);
            else
                mutateIn(element, depth + 1);
            return;
        }
        value = randomValue(2);
    }

    std::mt19937_64 engine_;
    std::vector<std::string> keys_;
};

} // namespace zorv::test
