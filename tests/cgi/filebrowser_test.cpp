// Whole requests for the file browser over the "filebrowser" fixture: the walk down the request
// path with its breadcrumbs, the listing in byte order with owned, unowned, linked and unlinked
// entries and their providers, the default architecture, the early ends, and hostile text.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Checks file browser pages against HTML put together from small row and link builders. The
// fixture class builds the database before each test; page() sends a request through get(), which
// checks status and well-formedness, and cuts the page out of its XML frame. Tests that need
// unusual names add rows with runSql before they ask for the page. The page constants build on one
// another and are shared by several tests, so a change to the fixture data has to be matched in
// them.
const std::string kFrameEnd = "]]></queryreply><querystatus><![CDATA[ ]]></querystatus>";

// The path is inserted as it stands. A name with special characters must be passed in the encoded
// form that the link is expected to carry.
std::string request(const std::string& path) {
    return "javascript:ovelyn_request(\"repository=devel&arch=i586&path=" + path + "\")";
}

// The heading naming the repository and architecture, then the first breadcrumb.
const std::string kRoot = "<h2>Files of devel (i586)</h2>[<a href='" + request("/") + "'>ROOT</a>]";

// The path is the full path up to this component, while the name is only the text shown and must
// already be escaped.
std::string crumb(const std::string& path, const std::string& name) {
    return "/<a href='" + request(path) + "'>" + name + "</a>";
}

// Opens a table row that it doesn't close. The caller adds the name cell, and providers() then
// closes the row.
std::string owner(const std::string& user, const std::string& group, const std::string& mode) {
    return "<tr><td style=\"font-family:courier\">" + user +
           "</td><td style=\"font-family:courier\">" + group +
           "</td><td style=\"font-family:courier\">" + mode + "</td>";
}

// A provider linked to its package page; `package` as the link writes it.
std::string providerLink(const std::string& package, const std::string& shown) {
    return " <a href=#reply onclick='ovelyn_request(\"repository=devel&package=" + package +
           "&arch=i586\")'>" + shown + "</a>";
}

// The providers cell of the packages `names` (separated by spaces), each linked.
std::string providers(const std::string& names) {
    std::string links;
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t space = std::min(names.find(' ', from), names.size());
        const std::string name = names.substr(from, space - from);
        links += providerLink(name, name);
        from = space + 1;
    }
    return "<td nowrap>Provider(s):" + links + "</td></tr>";
}

// A directory row, linked; `providerNames` empty for a directory no package ships.
std::string directory(const std::string& dir, const std::string& name,
                      const std::string& providerNames) {
    // The parent directory comes without a trailing slash, so the root is passed as an empty
    // string: "" and "bin" give /bin, where "/" would give //bin.
    const std::string link = "<td width=50% style=\"font-family:courier\"><a href='" +
                             request(dir + "/" + name) + "'>" + name + "</a></td>";
    // A directory without providers still fills five cells, so the columns stay aligned with the
    // owned rows.
    if (providerNames.empty()) return "<tr><td></td><td></td><td></td>" + link + "<td></td></tr>";
    return owner("root", "root", "drwxr-xr-x") + link + providers(providerNames);
}

// Unlike a directory, a file is shown as plain text without a link, and so is the symbolic link
// sh.
std::string file(const std::string& user, const std::string& group, const std::string& mode,
                 const std::string& name, const std::string& providerNames) {
    return owner(user, group, mode) + "<td width=50% style=\"font-family:courier\">" + name +
           "</td>" + providers(providerNames);
}

const std::string kRootPage = kRoot + "<table>" + directory("", "bin", "filesystem") +
                              directory("", "etc", "filesystem") + directory("", "usr", "") +
                              "</table>";

const std::string kUsrPage = kRoot + crumb("/usr", "usr") + "<table>" +
                             directory("/usr", "bin", "filesystem") +
                             directory("/usr", "share", "") + "</table>";

// Byte order puts capitals before small letters, so Zeta comes before bash. The breadcrumbs are
// cumulative: usr links to /usr and bin to /usr/bin.
const std::string kUsrBinPage = kRoot + crumb("/usr", "usr") + crumb("/usr/bin", "bin") +
                                "<table>" + file("bin", "wheel", "-rw-r--r--", "Zeta", "zeta") +
                                file("root", "root", "-rwxr-xr-x", "bash", "bash") +
                                file("root", "root", "lrwxrwxrwx", "sh", "bash") +
                                file("root", "root", "-rwxr-xr-x", "zsh", "zsh") + "</table>";

class FileBrowser : public ::testing::Test {
  protected:
    // The fixture is rebuilt for each test, so rows that one test inserts are not seen by the
    // others.
    void SetUp() override { buildFixture("filebrowser", dir); }

    // Suits framed replies only. Plain replies are HTML with unquoted attributes, which is not
    // well-formed XML, so the plain test calls runCgi directly.
    CgiResult get(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        EXPECT_TRUE(isWellFormedXml(reply.body)) << reply.body;
        return reply;
    }

    // The page element and the status element of the reply; the search form follows them.
    std::string page(const std::string& query) {
        const CgiResult reply = get(query);
        const std::string open = "<ovelyn><queryreply><![CDATA[";
        // With start position 0, rfind can match only at the very beginning, which makes this a
        // prefix test.
        EXPECT_EQ(reply.body.rfind(open, 0), 0u) << reply.body;
        const std::size_t end = reply.body.find(kFrameEnd);
        if (end == std::string::npos) {
            ADD_FAILURE() << "no status element: " << reply.body;
            // Hands back the whole body, so the caller's comparison has something to show besides
            // the failure already recorded.
            return reply.body;
        }
        // For an empty page the status element starts right after the opening text, so the length
        // is 0 and the result is an empty string.
        return reply.body.substr(open.size(), end - open.size());
    }

    TempDir dir;
};

// Holds a pointer to the expected page, so the string it points to must outlive the table of
// cases.
struct PathCase {
    const char* path;
    const std::string* expected;
};

// The sentence of a path that the file list does not hold (`shownPath` as the page escapes it),
// with the way back to the root.
std::string notFound(const std::string& shownPath) {
    return "<p class=\"ovelyn-not-found\">No such directory in the file list: " + shownPath +
           ". <a href=#reply onclick='ovelyn_request(\"repository=devel&arch=i586&path=/\")'>"
           "Back to the root directory</a></p>";
}

TEST_F(FileBrowser, WalksThePathOrSaysWhatTheFileListDoesNotHold) {
    const std::string usrNosuchBin = notFound("/usr/nosuch/bin");
    const std::string nosuch = notFound("/nosuch");
    const std::string usrBin = notFound("usr/bin");
    const PathCase cases[] = {
        {"/", &kRootPage},
        {"x", &kRootPage}, // nothing after the skipped first character: as an empty path
        {"/usr", &kUsrPage},
        {"/usr/", &kUsrPage},
        {"/usr/bin", &kUsrBinPage},
        {"/usr/nosuch/bin", &usrNosuchBin},
        {"/usr//bin", &kUsrBinPage},
        {"/nosuch", &nosuch},
        {"usr/bin", &usrBin}, // the first character is skipped: "sr" is not found
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(page(std::string("repository=devel&arch=i586&path=") + c.path), *c.expected)
            << "path " << c.path;
}

// An empty component ("//") is skipped without a lookup, so a path of many slashes costs no
// database work: even a row with an empty name is never taken for one.
TEST_F(FileBrowser, EmptyComponentsAreSkippedWithoutALookup) {
    // Row 41 has an empty name and lies under /usr, whose id is 1, so a lookup for the second "//"
    // of the path would find it. Row 40 does the same for the "//" at the start.
    runSql(dir, "devel-i586-files.db",
           "INSERT INTO files (id, name, size, mtime, parent) VALUES (40, '', 0, 0, -1), "
           "(41, '', 0, 0, 1);");
    EXPECT_EQ(page("repository=devel&arch=i586&path=//usr//bin"), kUsrBinPage);
    // The first slash is skipped as the first character, which leaves 99,999 empty components
    // before usr.
    EXPECT_EQ(page("repository=devel&arch=i586&path=" + std::string(100000, '/') + "usr/bin"),
              kUsrBinPage);
}

TEST_F(FileBrowser, ListsEveryProviderAndTakesOwnerFromTheFirstRow) {
    // hosts has two providers but appears in one row with a single owner, root and wheel.
    EXPECT_EQ(page("repository=devel&arch=i586&path=/etc"),
              kRoot + crumb("/etc", "etc") + "<table>" +
                  file("root", "wheel", "-rw-r--r--", "hosts", "setup netcfg") + "</table>");
    EXPECT_EQ(page("repository=devel&arch=i586&path=/usr/share"),
              kRoot + crumb("/usr", "usr") + crumb("/usr/share", "share") + "<table>" +
                  directory("/usr/share", "doc", "bash-doc nano") + "</table>");
}

TEST_F(FileBrowser, DefaultsToI586InEveryLink) {
    // The expected page contains arch=i586 in its links although the request names no
    // architecture.
    EXPECT_EQ(page("repository=devel&path=/usr"), kUsrPage);
}

// The sentence names the architecture and leads back to the search form.
TEST_F(FileBrowser, ArchitectureWithoutDatabaseOrNotConfiguredSaysSo) {
    for (const auto& [arch, shown] :
         {std::pair{"x86_64", "x86_64"}, std::pair{"arm", "arm"},
          std::pair{"../devel-i586", "../devel-i586"}, std::pair{"<b>\"", "&lt;b&gt;&quot;"}})
        EXPECT_EQ(page(std::string("repository=devel&arch=") + arch + "&path=/"),
                  std::string("<p class=\"ovelyn-not-found\">No file list for the architecture: ") +
                      shown +
                      ". <a href=#reply onclick='ovelyn_request(\"\")'>Back to the search "
                      "form</a></p>")
            << arch;
}

TEST_F(FileBrowser, UnknownRepositoryGetsTheMessage) {
    EXPECT_EQ(page("repository=nosuch&arch=i586&path=/"), "<p>Unknown repository: nosuch</p>");
    EXPECT_EQ(page("repository=<b>\"'&arch=i586&path=/"),
              "<p>Unknown repository: &lt;b&gt;&quot;'</p>");
}

TEST_F(FileBrowser, PlainReplyHasNoFrame) {
    const CgiResult reply = runCgi(dir.path(), "repository=devel&arch=i586&path=/&replyplain=true");
    EXPECT_EQ(reply.status, 0) << reply.err;
    EXPECT_EQ(reply.header, "Content-Type: text/html;charset=utf-8");
    // Tests only the start of the body, because the reply may continue after the page.
    EXPECT_EQ(reply.body.rfind(kRootPage, 0), 0u) << reply.body;
    EXPECT_EQ(reply.body.find("querystatus"), std::string::npos);
}

TEST_F(FileBrowser, HostileNamesAndPathAreEscaped) {
    runSql(dir, "devel-i586-files.db",
           "INSERT INTO files (id, name, size, mtime, parent) VALUES "
           "(20, 'x]]>y<script>''\"', 1, 0, 4), (21, 'd''\"<>]]>', 0, 0, 4);"
           "INSERT INTO fileusers (id, name) VALUES (3, 'u<i>]]>');"
           "INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, name) VALUES "
           "(20, 3, 1, 33261, 'p\"<b>''&]]>'), (21, 1, 1, 16877, 'filesystem');");
    EXPECT_EQ(page("repository=devel&arch=i586&path=/usr/<script>\"'/bin"),
              notFound("/usr/&lt;script&gt;&quot;'/bin"));
    const std::string body = page("repository=devel&arch=i586&path=/usr/bin");
    EXPECT_EQ(body, kRoot + crumb("/usr", "usr") + crumb("/usr/bin", "bin") + "<table>" +
                        file("bin", "wheel", "-rw-r--r--", "Zeta", "zeta") +
                        file("root", "root", "-rwxr-xr-x", "bash", "bash") +
                        owner("root", "root", "drwxr-xr-x") +
                        "<td width=50% style=\"font-family:courier\"><a href='" +
                        request("/usr/bin/d\\x2527\\x2522\\x253c\\x253e\\x255d\\x255d\\x253e") +
                        "'>d'&quot;&lt;&gt;]]&gt;</a></td>" + providers("filesystem") +
                        file("root", "root", "lrwxrwxrwx", "sh", "bash") +
                        owner("u&lt;i&gt;]]&gt;", "root", "-rwxr-xr-x") +
                        "<td width=50% style=\"font-family:courier\">x]]&gt;y&lt;script&gt;'&quot;"
                        "</td><td nowrap>Provider(s):" +
                        providerLink("p\\x2522\\x253cb\\x253e\\x2527\\x2526\\x255d\\x255d\\x253e",
                                     "p&quot;&lt;b&gt;'&amp;]]&gt;") +
                        "</td></tr>" + file("root", "root", "-rwxr-xr-x", "zsh", "zsh") +
                        "</table>");
}

// Names in the path links are percent-encoded (with '%' as \x25 for the script string), and
// the path of a link leads back to the directory it names.
TEST_F(FileBrowser, NamesInPathLinksKeepTheLinksKeys) {
    runSql(dir, "devel-i586-files.db",
           "INSERT INTO files (id, name, size, mtime, parent) VALUES "
           "(30, 'a&arch=x86_64#', 0, 0, 1), (31, 'in side', 0, 0, 30);");
    // The script string turns \x25 into a percent sign, so \x2526 becomes %26 and then & once the
    // request is decoded. Unencoded, the & would start a second arch key and the # would cut off
    // the rest.
    const std::string linked = "/usr/a\\x2526arch\\x253dx86_64\\x2523";
    const std::string shown = "a&amp;arch=x86_64#";
    EXPECT_NE(page("repository=devel&arch=i586&path=/usr")
                  .find("<a href='" + request(linked) + "'>" + shown + "</a>"),
              std::string::npos);
    // Asks with the path as it stands after the script has read the link, with %26 in place of
    // \x2526. The breadcrumb must encode it again in full, and the space in the child's name
    // becomes \x2520.
    EXPECT_EQ(page("repository=devel&arch=i586&path=/usr/a%26arch%3dx86_64%23"),
              kRoot + crumb("/usr", "usr") + crumb(linked, shown) +
                  "<table><tr><td></td><td></td><td></td><td width=50% "
                  "style=\"font-family:courier\"><a href='" +
                  request(linked + "/in\\x2520side") + "'>in side</a></td><td></td></tr></table>");
}

} // namespace
