// Whole requests for what the package pages offer beside the package itself, over the "packages"
// fixture: the package file's checksum next to its download link (none where the database holds
// none or lacks the column), the bug tracker link of the site setting, and the maintainer's name
// as a link to the search for that maintainer's source packages, followed to its answer.
#include "cgi_runner.h"
#include "file_contents.h"
#include "fixture.h"
#include "temp_dir.h"
#include "text_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string checksum(const std::string& sha) {
    return "&nbsp;<small>SHA-256: <span style='user-select:all;font-family:monospace;"
           "overflow-wrap:anywhere'>" +
           sha + "</span></small>";
}

const std::string kBinaryPage = "repository=devel&package=foo&arch=i586&replyplain=true";
const std::string kSourcePage = "repository=devel&package=foo&replyplain=true";

class PackageContact : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("packages", dir); }

    std::string body(const std::string& query) {
        const CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        EXPECT_EQ(reply.err, "") << query;
        return reply.body;
    }

    // Adds `line` to the defaults section of the fixture's configuration.
    void addSetting(const std::string& line) {
        std::string text =
            readFile(std::string(OVELYN_SOURCE_DIR) + "/tests/fixtures/packages/tarnwick.conf");
        text.replace(text.find("[defaults]\n"), 11, "[defaults]\n" + line + "\n");
        writeConfiguration(dir, text);
    }

    TempDir dir;
};

TEST_F(PackageContact, ChecksumFollowsTheDownloadLinkOfBothPages) {
    runSql(dir, "devel-i586.db", "UPDATE packages SET sha256 = '" + kSha + "' WHERE name = 'foo'");
    runSql(dir, "devel-sources.db",
           "UPDATE sources SET sha256 = '" + kSha + "' WHERE name = 'foo'");
    EXPECT_NE(body(kBinaryPage)
                  .find("foo-1.2-3.i586.rpm\" style=\"color:white\">Download</a>"
                        "&nbsp;</div>" +
                        checksum(kSha) + "<hr>"),
              std::string::npos);
    EXPECT_NE(body(kSourcePage)
                  .find("foo-1.2-3.src.rpm\" style=\"color:white\">Download</a>"
                        "&nbsp;</div>" +
                        checksum(kSha) + "<hr>"),
              std::string::npos);
    const std::string json = body("repository=devel&package=foo&arch=i586&format=json");
    EXPECT_NE(json.find(".i586.rpm\",\"sha256\":\"" + kSha + "\""), std::string::npos) << json;
}

// No checksum recorded, or a database written before the column: the pages as they were.
TEST_F(PackageContact, WithoutAChecksumThePagesShowNone) {
    const std::string binary = body(kBinaryPage), source = body(kSourcePage);
    EXPECT_EQ(binary.find("SHA-256"), std::string::npos);
    EXPECT_EQ(source.find("SHA-256"), std::string::npos);
    const std::string json = body("repository=devel&package=foo&format=json");
    EXPECT_NE(json.find(".src.rpm\",\"sha256\":null"), std::string::npos) << json;
    runSql(dir, "devel-i586.db", "ALTER TABLE packages DROP COLUMN sha256");
    runSql(dir, "devel-sources.db", "ALTER TABLE sources DROP COLUMN sha256");
    EXPECT_EQ(body(kBinaryPage), binary);
    EXPECT_EQ(body(kSourcePage), source);
    EXPECT_EQ(body("repository=devel&package=foo&format=json"), json);
}

// The name goes into the address percent-encoded, at every "%s"; the address is then escaped
// for the attribute.
TEST_F(PackageContact, BugReportLinkFillsTheTemplateWithTheEncodedName) {
    EXPECT_EQ(body(kBinaryPage).find("Report a bug"), std::string::npos);
    addSetting("BUG_TRACKER_URL=https://bugs.orvale.example/new?c=%s&t=%s+bug&x=\"");
    runSql(dir, "devel-sources.db", "UPDATE sources SET name = 'a&b c+d' WHERE name = 'lonely'");
    const std::string link =
        "<br><a href=\"https://bugs.orvale.example/new?c=foo&amp;t=foo+bug&amp;x=&quot;\" "
        "target=_blank>Report a bug</a>";
    const std::string binary = body(kBinaryPage);
    EXPECT_NE(binary.find("Tilda Marrow</a>" + link + "<br>Build date"), std::string::npos)
        << binary;
    EXPECT_NE(body(kSourcePage).find(link), std::string::npos);
    EXPECT_NE(body("repository=devel&package=a%26b%20c%2Bd&replyplain=true")
                  .find("?c=a%26b%20c%2bd&amp;t=a%26b%20c%2bd+bug"),
              std::string::npos);
}

// The link of the maintainer's name, as the page's script runs it, leads to that maintainer's
// source packages in the repositories searched, and no other package: even for a name that
// the query syntax would otherwise break.
TEST_F(PackageContact, MaintainerLinkFindsTheMaintainersSourcePackages) {
    const std::string name = "Ben \"B&Q\" 100%+";
    runSql(dir, "devel-sources.db",
           "UPDATE packagers SET name = '" + name + "' WHERE name = 'Ben Quarry'");
    const std::string page = body("repository=devel&package=lonely&replyplain=true");
    const std::string open = "Maintainer: <a href=#reply onclick='ovelyn_request(\"";
    const auto at = page.find(open);
    ASSERT_NE(at, std::string::npos) << page;
    const auto from = at + open.size();
    std::string request = page.substr(from, page.find("\")'>", from) - from);
    request = replacedAll(request, "\\x25", "%");
    EXPECT_NE(page.find("\")'>Ben &quot;B&amp;Q&quot; 100%+</a>", from), std::string::npos);

    const std::string found = body(request + "&search_orvale3=false&replyplain=true");
    std::vector<std::string> names;
    for (auto b = found.find("<b>"); b != std::string::npos; b = found.find("<b>", b + 1))
        names.push_back(found.substr(b + 3, found.find("</b>", b) - b - 3));
    EXPECT_EQ(names, (std::vector<std::string>{"bar", "lonely"})) << found;
    EXPECT_NE(found.find("2 result(s) found."), std::string::npos) << found;
    EXPECT_EQ(found.find("i586"), std::string::npos) << "no binary package list";
}

} // namespace
