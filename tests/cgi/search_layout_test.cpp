// A search over files whose search index was written for another layout of the schema: the page
// searches them with the plain statements (the same reply) and says so once per file on standard
// error, naming the file and both layout versions.
#include "cgi_runner.h"
#include "fixture.h"
#include "layout_version.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SearchLayout, AFileOfAnotherLayoutIsSearchedWithoutItsIndexAndNamedOnce) {
    TempDir dir;
    buildFixture("search", dir);
    const std::string query =
        "query=gtk&search_files=true&search_sources=true&search_orvale3=false&limit=20";
    const CgiResult current = runCgi(dir.path(), query);
    ASSERT_EQ(current.status, 0);
    EXPECT_EQ(current.err, "");

    for (const char* file : {"devel-i586.db", "devel-sources.db"})
        runSql(dir, file, "PRAGMA user_version = 7");
    const CgiResult other = runCgi(dir.path(), query);
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.out, current.out);
    const std::string versions = " is of layout 7, this program reads layout " +
                                 std::to_string(SCHEMA_LAYOUT_VERSION) + "; searching without it\n";
    // The packages and the capabilities are both searched in devel-i586.db: one line for it.
    EXPECT_EQ(other.err, "Warning: search index of " + (dir.path() / "devel-i586.db").string() +
                             versions + "Warning: search index of " +
                             (dir.path() / "devel-sources.db").string() + versions);
}

} // namespace
