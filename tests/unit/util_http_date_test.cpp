// HTTP dates: Last-Modified as written, If-Modified-Since as read.
#include <gtest/gtest.h>

#include "http_date.h"

namespace {

TEST(HttpDate, WrittenInTheFixedFormOfGreenwichTime) {
    EXPECT_EQ(httpdate::format(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(httpdate::format(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(httpdate::format(4102444800), "Fri, 01 Jan 2100 00:00:00 GMT"); // after 2038
}

TEST(HttpDate, ReadInItsThreeForms) {
    const struct {
        const char* text;
        std::time_t time;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Tue Nov 14 22:13:20 2023", 1700000000},
        {"Saturday, 01-Jan-05 00:00:00 GMT", 1104537600},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Fri, 01 Jan 2100 00:00:00 GMT", 4102444800},
        {"Thu, 29 Feb 2024 12:00:00 GMT", 1709208000},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},   // a century divisible by 400 leaps
        {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228800},  // a leap second
        {"Wed, 28 Feb 1900 00:00:00 GMT", -2203977600}, // before 1970
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(httpdate::parse(c.text), c.time);
    }
}

// Each text is refused as a whole: a date with a field out of range, a weekday that is not the
// date's, or anything outside the three forms.
TEST(HttpDate, RefusedWhenInvalid) {
    const char* const invalid[] = {
        "Sun, 06 Nov 1994 -1:-1:-1 GMT",
        "Sun, -6 Nov 1994 08:49:37 GMT",
        "Sat, 31 Feb 2024 00:00:00 GMT",
        "Thu, 29 Feb 2023 00:00:00 GMT",
        "Thu, 29 Feb 1900 00:00:00 GMT", // a century not divisible by 400 does not leap
        "Wed, 31 Apr 2024 00:00:00 GMT",
        "Sat, 00 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:60:37 GMT",
        "Sun, 06 Nov 1994 08:49:61 GMT",
        "Mon, 06 Nov 1994 08:49:37 GMT",
        "Monday, 06-Nov-94 08:49:37 GMT",
        "Mon Nov  6 08:49:37 1994",
        "Xyz, 06 Nov 1994 08:49:37 GMT",
        "Sunday, 06 Nov 1994 08:49:37 GMT",
        "Sun, 06-Nov-94 08:49:37 GMT",
        "sun, 06 nov 1994 08:49:37 GMT",
        "Sun, 6 Nov 1994 8:49:37 GMT",
        "Sun,  06 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 CET",
        "Sunday, 06-Nov-94 08:49:37 UTC",
        "Sun, 06 Foo 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 GMT trailing",
        "Sun Nov  6 08:49:37 1994 GMT",
        "Sun, 06 Nov 1994 08:49:37",
        "784111777",
        "",
        nullptr,
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text ? text : "(null)");
        EXPECT_EQ(httpdate::parse(text), std::nullopt);
    }
}

} // namespace
