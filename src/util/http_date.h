// HTTP dates: a time written in the fixed form (for Last-Modified), and a date read in any of
// the three forms a recipient must accept (for If-Modified-Since).
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace httpdate {

// `time` as "Sun, 06 Nov 1994 08:49:37 GMT".
std::string format(std::time_t time);

// The time of `text` in one of the three forms, "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday,
// 06-Nov-94 08:49:37 GMT" (a two-digit year below 70 is in the 2000s) and "Sun Nov  6 08:49:37
// 1994"; nothing for any other text (null included) and for an invalid date: a day the month
// does not have, an hour, minute or second out of range (a second of 60 is a leap second), or a
// weekday that is not the date's.
std::optional<std::time_t> parse(const char* text);

} // namespace httpdate
