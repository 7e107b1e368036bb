/*
 * Writes a Date as UTC ISO 8601 text in whole seconds, and reads that form back, also accepting a
 * ±hh:mm offset. Parsing checks characters at fixed positions, validates the time ranges and the
 * calendar date, and folds the offset into UTC. It refuses any moment the nanosecond Date cannot
 * hold.
 */
#include "core/json/Iso8601.h"

#include <cstdio>

namespace zorv::json {

using namespace std::chrono;

std::string formatISO8601(Date date)
{
    // floor rounds towards the past, so a moment before 1970 with a fraction still falls in the
    // right second and day.
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto days = floor<std::chrono::days>(seconds);
    const year_month_day ymd { days };
    const hh_mm_ss time { seconds - days };
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<Date> parseISO8601(std::string_view text)
{
    // Reads exactly `count` decimal digits starting at `at`, and gives nothing when the text is
    // too short or holds a non-digit.
    const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        if (at + count > text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto expect = [&](std::size_t at, char c) { return at < text.size() && text[at] == c; };

    // The layout is fixed: the year at 0–3, month at 5–6, day at 8–9, hour at 11–12, minute at
    // 14–15 and second at 17–18.
    const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
               s = digits(17, 2);
    if (!y || !mo || !d || !h || !mi || !s || !expect(4, '-') || !expect(7, '-') || !expect(10, 'T') || !expect(13, ':')
        || !expect(16, ':'))
        return std::nullopt;
    if (*h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    const year_month_day ymd { year { *y }, month { static_cast<unsigned>(*mo) }, day { static_cast<unsigned>(*d) } };
    // ok() refuses dates that do not exist, such as month 13 or 2025-02-29.
    if (!ymd.ok())
        return std::nullopt;

    int offsetMinutes = 0;
    // The length picks the form: 20 characters end in 'Z', and 25 characters carry an offset at
    // 19–24.
    if (text.size() == 20 && text[19] == 'Z') {
        // UTC
    } else if (text.size() == 25 && (text[19] == '+' || text[19] == '-') && expect(22, ':')) {
        const auto oh = digits(20, 2), om = digits(23, 2);
        if (!oh || !om || *oh > 23 || *om > 59)
            return std::nullopt;
        // Subtracting the offset gives UTC: "10:00:00+02:00" gives offsetMinutes 120 and becomes
        // 08:00:00Z.
        offsetMinutes = (*oh * 60 + *om) * (text[19] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const sys_seconds moment
        = sys_days { ymd } + hours { *h } + minutes { *mi } + seconds { *s } - minutes { offsetMinutes };
    // Date counts nanoseconds in 64 bits (about 1678 to 2262); a year beyond that would overflow.
    constexpr auto limit = duration_cast<seconds>(Date::duration::max());
    // The check compares in seconds before the cast, so the conversion to nanoseconds cannot
    // overflow.
    if (moment.time_since_epoch() > limit || moment.time_since_epoch() < -limit)
        return std::nullopt;
    return time_point_cast<Date::duration>(moment);
}

} // namespace zorv::json
