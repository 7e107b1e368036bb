/*
 * Writes an OrderedJson as text by a recursive walk. Writer::value dispatches on the type of each
 * value; array and object recurse with depth + 1 for indentation, and writeString escapes strings.
 * formatNumber gives the shortest round-trip text of a finite double and throws EncodeError for
 * any other. tryWrite turns that error into nothing. With sortedKeys, object members are written
 * in sorted key order, while the value itself is left as it is.
 */
#include "core/json/JsonWriter.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace zorv::json {

namespace {

void writeString(std::string& out, std::string_view s)
{
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A length of 0 counts as a bad sequence: that single byte becomes U+FFFD (bytes EF BF BD)
        // and the scan moves on by one byte, so a valid sequence after it still passes through.
        if (c >= 0x80) {
            const std::size_t length = text::utf8SequenceLength(s, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                // Every other ASCII byte, '/' included, is copied as it is.
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

class Writer {
public:
    Writer(std::string& out, WriteOptions options)
        : out_(out)
        , options_(options)
    {
    }

    void value(const OrderedJson& v, int depth)
    {
        switch (v.type()) {
        case OrderedJson::value_t::null:
            out_ += "null";
            break;
        case OrderedJson::value_t::boolean:
            out_ += v.get<bool>() ? "true" : "false";
            break;
        case OrderedJson::value_t::number_integer:
            // Integers go through to_string, so they are written exactly and never pass through a
            // double.
            out_ += std::to_string(v.get<std::int64_t>());
            break;
        case OrderedJson::value_t::number_unsigned:
            out_ += std::to_string(v.get<std::uint64_t>());
            break;
        case OrderedJson::value_t::number_float:
            out_ += formatNumber(v.get<double>());
            break;
        case OrderedJson::value_t::string:
            writeString(out_, v.get_ref<const std::string&>());
            break;
        case OrderedJson::value_t::array:
            array(v, depth);
            break;
        case OrderedJson::value_t::object:
            object(v, depth);
            break;
        case OrderedJson::value_t::binary:
        case OrderedJson::value_t::discarded:
            // Binary and discarded values have no JSON text, so the walk stops and the exception
            // leaves write.
            throw EncodeError("Binary and discarded values cannot be written as JSON.");
        }
    }

private:
    void newline(int depth)
    {
        out_ += '\n';
        // Two spaces per level: depth 2 indents by four spaces.
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void array(const OrderedJson& v, int depth)
    {
        // Empty containers are written as [] or {} even when pretty, with no line break inside.
        if (v.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& element : v) {
            if (!first)
                out_ += ',';
            first = false;
            if (options_.pretty)
                newline(depth + 1);
            value(element, depth + 1);
        }
        if (options_.pretty)
            newline(depth);
        out_ += ']';
    }

    void object(const OrderedJson& v, int depth)
    {
        if (v.empty()) {
            out_ += "{}";
            return;
        }
        // Pointers into v avoid copying the keys and values, and they stay valid because v is
        // const for the whole write.
        std::vector<std::pair<const std::string*, const OrderedJson*>> members;
        members.reserve(v.size());
        for (auto it = v.begin(); it != v.end(); ++it)
            members.emplace_back(&it.key(), &it.value());
        // Keys are compared as std::string, which is byte order, and the sort is applied again at
        // each nested object.
        if (options_.sortedKeys)
            std::stable_sort(
                members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first)
                out_ += ',';
            first = false;
            if (options_.pretty)
                newline(depth + 1);
            writeString(out_, *key);
            // Pretty output of {"a":1} is {, a new line with two spaces and "a" : 1, and then } on
            // its own line.
            out_ += options_.pretty ? " : " : ":";
            value(*member, depth + 1);
        }
        if (options_.pretty)
            newline(depth);
        out_ += '}';
    }

    std::string& out_;
    WriteOptions options_;
};

} // namespace

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        throw EncodeError("Unable to encode the non-finite number " + std::to_string(value) + " as JSON.");
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double: 2.0
    // becomes "2", 0.1 stays "0.1" and 1e20 becomes "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string write(const OrderedJson& value, WriteOptions options)
{
    std::string out;
    Writer(out, options).value(value, 0);
    return out;
}

std::optional<std::string> tryWrite(const OrderedJson& value, WriteOptions options)
{
    try {
        // Only EncodeError becomes nothing; any other exception still propagates.
        return write(value, options);
    } catch (const EncodeError&) {
        return std::nullopt;
    }
}

} // namespace zorv::json
