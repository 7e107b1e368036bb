/*
 * Builds the fixed table of named built-in gradients once and serves it by index or by exact name.
 * makeTable fills the table through three local helpers, for linear, radial and mesh fills, each
 * appending in call order. That order is the index a caller stores, so at() and indexNamed() both
 * rest on it. at() clamps an index instead of failing, so any stored number yields an entry.
 */
#include "core/background/BuiltInGradients.h"

#include <cstdint>
#include <initializer_list>

namespace zorv {

namespace {

// Converts each packed value with RGBA::fromHex, keeping the given order. An empty list gives no
// colors.
std::vector<RGBA> hexColors(std::initializer_list<std::uint32_t> values)
{
    std::vector<RGBA> colors;
    for (std::uint32_t value : values)
        colors.push_back(RGBA::fromHex(value));
    return colors;
}

std::vector<NamedGradient> makeTable()
{
    std::vector<NamedGradient> table;
    // The helpers capture table by reference and push_back, so the order of the calls below is the
    // order of indices: "Dusk" is index 0, "Peach" index 1.
    const auto linear = [&](const char* name, double angle, std::initializer_list<std::uint32_t> colors) {
        table.push_back({ name, GradientFill::linear(hexColors(colors), angle) });
    };
    const auto radial = [&](const char* name, Point center, std::initializer_list<std::uint32_t> colors) {
        table.push_back({ name, GradientFill::radial(hexColors(colors), center) });
    };
    // Every mesh entry below passes (cells + 1) squared colors: 9 colors for 2 cells and 16 for 3.
    // Each move is a GradientFill::MeshMove as that type defines it.
    const auto mesh = [&](const char* name, int cells, std::vector<std::uint32_t> colors,
                          std::vector<GradientFill::MeshMove> moves) {
        table.push_back({ name, GradientFill::meshFill(cells, colors, moves) });
    };

    linear("Dusk", 45, { 0x7F7FD5, 0x91EAE4 });
    linear("Peach", 45, { 0xFFB88C, 0xDE6262 });
    linear("Mint", 45, { 0xA8E063, 0x56AB2F });
    linear("Ocean", 45, { 0x2193B0, 0x6DD5ED });
    linear("Grape", 45, { 0xCC2B5E, 0x753A88 });
    linear("Graphite", 45, { 0x434343, 0x1C1C1E });
    linear("Paper", 45, { 0xF5F5F7, 0xE5E5EA });
    linear("Sunset", 60, { 0xFFC371, 0xFF5F6D, 0x8E2DE2 });
    linear("Aurora", 30, { 0x12C2E9, 0xC471ED, 0xF64F59 });
    linear("Lavender", 90, { 0xE0C3FC, 0x8EC5FC });
    linear("Citrus", 120, { 0xF6D365, 0xFDA085 });
    linear("Deep sea", 90, { 0x0F2027, 0x203A43, 0x2C5364 });

    // The twelve linear entries take indices 0 to 11, so the radial ones take 12 to 16. The second
    // argument is the center Point.
    radial("Spotlight", { 0.5, 0.35 }, { 0x48484A, 0x1C1C1E, 0x0A0A0A });
    radial("Glow", { 0.5, 0.4 }, { 0xFFFFFF, 0xF2F2F7, 0xD8D8DE });
    radial("Bloom", { 0.3, 0.3 }, { 0xFBC2EB, 0xA6C1EE });
    radial("Nebula", { 0.7, 0.3 }, { 0x8E2DE2, 0x4A00E0, 0x120531 });
    radial("Ember", { 0.5, 1 }, { 0xFF9966, 0xC0392B, 0x2C0A0A });

    // The six mesh entries take indices 17 to 22, which gives 23 entries in all.
    mesh("Iris", 2, { 0x1B1464, 0x5B2A86, 0xB33F94, 0x3A2E9A, 0x8E5CF7, 0xF06CA8, 0x6A82FB, 0xC3A6FF, 0xFFC1D9 },
        { { 4, 0.4, 0.45 } });
    mesh("Tropic", 2, { 0x00B4D8, 0x48CAE4, 0xFFD166, 0x06D6A0, 0x90E0EF, 0xFFB4A2, 0x118AB2, 0x7AE582, 0xFF8FAB },
        { { 4, 0.55, 0.4 } });
    mesh("Peach fuzz", 2, { 0xFFE5D9, 0xFFCAD4, 0xF4ACB7, 0xFFD6A5, 0xFFB5A7, 0xD8A7FF, 0xFFF1E6, 0xFFC09F, 0xB8C0FF },
        { { 4, 0.45, 0.55 } });
    mesh("Northern", 3,
        { 0x020617, 0x0B1D3A, 0x102A43, 0x020617, 0x05445E, 0x0FD9A3, 0x2DD4BF, 0x0B1D3A, 0x1E1B4B, 0x7C3AED, 0x22D3EE,
            0x0F172A, 0x020617, 0x1E1B4B, 0x0B1D3A, 0x020617 },
        { { 5, 0.3, 0.38 }, { 6, 0.62, 0.3 }, { 10, 0.7, 0.62 } });
    mesh("Citrine", 2, { 0xFFF3B0, 0xFFD60A, 0xFF9F1C, 0xFFE066, 0xFFB703, 0xFB5607, 0xFFC8DD, 0xFF8FAB, 0xE63946 },
        { { 4, 0.6, 0.55 } });
    mesh("Slate", 2, { 0xF8FAFC, 0xE2E8F0, 0xCBD5E1, 0xE0E7FF, 0xF1F5F9, 0x94A3B8, 0xC7D2FE, 0xCBD5E1, 0x64748B },
        { { 4, 0.35, 0.4 } });
    return table;
}

} // namespace

const std::vector<NamedGradient>& BuiltInGradients::all()
{
    // A function-local static is initialised once even with concurrent first callers.
    static const std::vector<NamedGradient> table = makeTable();
    return table;
}

const NamedGradient& BuiltInGradients::at(std::int64_t index)
{
    const std::vector<NamedGradient>& table = all();
    // The table is never empty, so front() and back() always exist. Worked: with 23 entries, -1
    // gives "Dusk" and 99 gives "Slate".
    if (index < 0)
        return table.front();
    if (static_cast<std::size_t>(index) >= table.size())
        return table.back();
    return table[static_cast<std::size_t>(index)];
}

std::optional<int> BuiltInGradients::indexNamed(std::string_view name)
{
    const std::vector<NamedGradient>& table = all();
    // Exact, case-sensitive comparison. The first match wins, and a name with no match gives
    // nothing.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace zorv
