/*
 * Turns the text of an HTTP date header into a system clock time. The text is cut after its first
 * GMT, matched against one fixed 29-character form, its day and month names are looked up, and the
 * fields are then converted as UTC.
 */
#include "startup/network_time.h"

#include <ctime>
#include <string>

namespace game {

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view header) {
    std::string text(header);
    if (const auto gmt = text.find("GMT"); gmt != std::string::npos) text.resize(gmt + 3);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[4] = {}, month[4] = {};
    int dd = 0, yyyy = 0, hh = 0, mm = 0, ss = 0, used = 0;
    // %n stores how many characters were read and is not counted in the 7 fields. It is reached
    // only after the literal GMT has matched; otherwise `used` stays 0 and fails the length
    // comparison.
    if (std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d GMT%n", day, &dd, month, &yyyy, &hh, &mm, &ss,
                    &used) != 7 ||
        used != static_cast<int>(text.size()) || text.size() != 29 || text[3] != ',') {
        // The fixed form only: "ddd, dd MMM yyyy HH:mm:ss 'GMT'".
        return std::nullopt;
    }
    std::string dayName(day);
    if (!dayName.empty() && dayName.back() == ',') dayName.pop_back();
    int wday = -1, mon = -1;
    for (int i = 0; i < 7; ++i)
        if (dayName == kDays[i]) wday = i;
    for (int i = 0; i < 12; ++i)
        if (std::string_view(month) == kMonths[i]) mon = i;
    if (wday < 0 || mon < 0 || dd < 1 || dd > 31 || hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 06 Nov 1994 is stored as 94 and 10.
    tm.tm_year = yyyy - 1900;
    tm.tm_mon = mon;
    tm.tm_mday = dd;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    // timegm reads the fields as UTC, where mktime would apply the local zone. It also normalises
    // them in place: 31 Apr becomes 1 May, tm_mday turns from 31 to 1, and the comparison below
    // rejects the date.
    const std::time_t t = timegm(&tm);
    if (tm.tm_mday != dd) return std::nullopt;  // a day the month does not have
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace game
