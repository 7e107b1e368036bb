/*
 * Makes random version-4 identifiers and converts them to and from the 36-character hyphenated
 * hexadecimal text. text writes upper case and parse accepts either case, so text followed by
 * parse gives back the same bytes.
 */
#include "core/recording/Uuid.h"

#include <random>

namespace zorv {

namespace {

// The value 0–15 of a hexadecimal digit in either case, or -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Character offsets of the four hyphens in the 8-4-4-4-12 layout.
bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

Uuid Uuid::generate()
{
    // One engine per thread, seeded from the system's entropy source once.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        // Eight draws from the device feed seed_seq, which spreads them over the 64-bit engine's
        // state; thread_local gives each thread its own engine, so generate needs no lock.
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    Uuid id;
    // Two engine draws fill the 16 bytes, the low byte of each word first.
    for (std::size_t i = 0; i < id.bytes.size(); i += 8) {
        std::uint64_t word = engine();
        for (std::size_t j = 0; j < 8; ++j, word >>= 8)
            id.bytes[i + j] = static_cast<std::uint8_t>(word & 0xFF);
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid id;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        // A digit pair must not run into a hyphen position; with the length fixed at 36, this
        // check and the hyphen checks together force exactly 32 digits in the right groups.
        if (high < 0 || low < 0 || isHyphenPosition(i + 1))
            return std::nullopt;
        id.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return id;
}

std::string Uuid::text() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 groups.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

} // namespace zorv
