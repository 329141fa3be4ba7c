// HTTP dates of the reply framing: Last-Modified as written, If-Modified-Since as read.
#include <gtest/gtest.h>

#include "reply.h"

namespace {

TEST(HttpDate, WrittenInTheFixedFormOfGreenwichTime) {
    EXPECT_EQ(reply::httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(reply::httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // 4102444800 is larger than 2147483647, the highest value of a signed 32-bit time.
    EXPECT_EQ(reply::httpDate(4102444800), "Fri, 01 Jan 2100 00:00:00 GMT"); // after 2038
}

TEST(HttpDate, ReadInItsThreeFormsAndRefusedOtherwise) {
    // In the second form the two-digit year 94 is read as 1994, and in the third the day is padded
    // with a space. Another zone, an unknown month, hour 25 or text after the date refuses the
    // whole value.
    const struct {
        const char* text;
        // An empty optional marks a refused text, since 0 is itself a valid time, the epoch.
        std::optional<std::time_t> time;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Fri, 01 Jan 2100 00:00:00 GMT", 4102444800},
        {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"784111777", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(reply::parseHttpDate(c.text), c.time);
    }
}

} // namespace
