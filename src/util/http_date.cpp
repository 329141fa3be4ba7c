// Writing and reading HTTP dates, with the calendar arithmetic done here rather than through
// the C library's normalising conversions, which would turn 31 February into 2 March.
#include "http_date.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace httpdate {
namespace {

const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const DAY_NAMES[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The fields of a date as read; month from 0, weekday from 0 for Sunday.
struct Fields {
    int weekday = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Takes the pieces of a date off the front of a text; each step fails when its piece is not
// there.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    bool literal(std::string_view piece) {
        if (!rest_.starts_with(piece)) return false;
        rest_.remove_prefix(piece.size());
        return true;
    }

    // Exactly `count` decimal digits.
    bool digits(int count, int& value) {
        if (rest_.size() < static_cast<std::size_t>(count)) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (rest_[i] < '0' || rest_[i] > '9') return false;
            value = value * 10 + (rest_[i] - '0');
        }
        rest_.remove_prefix(count);
        return true;
    }

    // One of `names`, as its index.
    bool oneOf(std::span<const char* const> names, int& index) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (literal(names[i])) {
                index = static_cast<int>(i);
                return true;
            }
        }
        return false;
    }

    bool atEnd() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

bool readTimeOfDay(Cursor& c, Fields& f) {
    return c.digits(2, f.hour) && c.literal(":") && c.digits(2, f.minute) && c.literal(":") &&
           c.digits(2, f.second);
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
bool readFixedForm(std::string_view text, Fields& f) {
    Cursor c(text);
    return c.oneOf(DAYS, f.weekday) && c.literal(", ") && c.digits(2, f.day) && c.literal(" ") &&
           c.oneOf(MONTHS, f.month) && c.literal(" ") && c.digits(4, f.year) && c.literal(" ") &&
           readTimeOfDay(c, f) && c.literal(" GMT") && c.atEnd();
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
bool readTwoDigitYearForm(std::string_view text, Fields& f) {
    Cursor c(text);
    if (!(c.oneOf(DAY_NAMES, f.weekday) && c.literal(", ") && c.digits(2, f.day) &&
          c.literal("-") && c.oneOf(MONTHS, f.month) && c.literal("-") && c.digits(2, f.year) &&
          c.literal(" ") && readTimeOfDay(c, f) && c.literal(" GMT") && c.atEnd()))
        return false;
    f.year += f.year < 70 ? 2000 : 1900; // "94" is 1994, "05" is 2005
    return true;
}

// "Sun Nov  6 08:49:37 1994": a day below 10 after a second space, or of two digits.
bool readAsctimeForm(std::string_view text, Fields& f) {
    Cursor c(text);
    return c.oneOf(DAYS, f.weekday) && c.literal(" ") && c.oneOf(MONTHS, f.month) &&
           c.literal(" ") && (c.literal(" ") ? c.digits(1, f.day) : c.digits(2, f.day)) &&
           c.literal(" ") && readTimeOfDay(c, f) && c.literal(" ") && c.digits(4, f.year) &&
           c.atEnd();
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int year) {
    static const int DAYS_IN_MONTH[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && isLeapYear(year) ? 29 : DAYS_IN_MONTH[month];
}

// Days from 1 January 1970 to the given day of the Gregorian calendar (month from 0), counting
// in eras of 400 years that begin on 1 March.
std::int64_t daysSinceEpoch(int year, int month, int day) {
    const int y = month < 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int monthFromMarch = (month + 10) % 12;
    const int dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

int weekdayOf(std::int64_t days) {
    return static_cast<int>(((days + 4) % 7 + 7) % 7); // 1 January 1970 was a Thursday
}

} // namespace

std::string format(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday],
                  tm.tm_mday, MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

std::optional<std::time_t> parse(const char* text) {
    if (!text) return std::nullopt;
    Fields f;
    if (!readFixedForm(text, f) && !readTwoDigitYearForm(text, f) && !readAsctimeForm(text, f))
        return std::nullopt;
    if (f.day < 1 || f.day > daysInMonth(f.month, f.year) || f.hour > 23 || f.minute > 59 ||
        f.second > 60)
        return std::nullopt;
    const std::int64_t days = daysSinceEpoch(f.year, f.month, f.day);
    if (weekdayOf(days) != f.weekday) return std::nullopt;
    return static_cast<std::time_t>(days * 86400 + f.hour * 3600 + f.minute * 60 + f.second);
}

} // namespace httpdate
