// Whole requests for the path search over the file browser's fixture (its file tree, with a
// binary package database beside it): a search text that begins with "/" finds files by their
// full path, the one equal to it first, and lists the directory it names with the entries'
// owners; a path that is not there finds nothing; without file search the text is searched as
// any other.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The query string of a path search of devel for i586 alone, as a plain reply.
std::string pathQuery(const std::string& path) {
    return "query=" + path + "&search_x86_64=false&search_files=true&replyplain=true";
}

// A file row of devel for i586.
std::string fileRow(const std::string& package, const std::string& evr, const std::string& kind,
                    const std::string& path) {
    return "<a href=#reply onclick='ovelyn_request(\"repository=devel&package=" + package +
           "&arch=i586\")' style=\"color:black;background-color:lightblue\">" + package + "</a> (" +
           evr + ") provides " + kind + " " + path + "<br>";
}

const std::string kBash = "bash", kBashEvr = "5.2.15-1";

// The head of a directory a path search names.
std::string directoryHead(const std::string& path) {
    return "<p><b>Directory</b> <a href='javascript:ovelyn_request(\"repository=devel&arch=i586"
           "&path=" +
           path + "\")'>" + path + "</a></p><table>";
}

class PathSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        buildFixture("filebrowser", dir);
        writeDatabase(dir, "devel-i586.db",
                      "INSERT INTO packages (id, name, version, release, summary) VALUES"
                      " (1, 'bash', '5.2.15', '1', 'The shell'),"
                      " (2, 'filesystem', '3.18', '1', 'The directories');");
        writeDatabase(dir, "devel-sources.db", "");
    }

    // The page of the search, between its frame and the status line.
    std::string page(const std::string& query) {
        const CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        EXPECT_EQ(reply.err, "");
        const std::size_t end = reply.body.rfind("<hr>");
        return end == std::string::npos ? reply.body : reply.body.substr(0, end);
    }

    TempDir dir;
};

struct PathCase {
    const char* path;
    std::vector<std::string> rows; // the file rows, in page order
};

TEST_F(PathSearch, FindsFilesWhosePathBeginsWithTheTextEqualOneFirst) {
    const PathCase cases[] = {
        // A file: itself alone.
        {"/usr/bin/bash", {fileRow(kBash, kBashEvr, "file", "/usr/bin/bash")}},
        // A prefix of names: every name of the directory that begins with it, byte for byte
        // (so not "Zeta").
        {"/usr/bin/z", {fileRow("zsh", "5.9-1", "file", "/usr/bin/zsh")}},
        {"/usr/bin/s", {fileRow(kBash, kBashEvr, "symbolic link", "/usr/bin/sh")}},
        {"/bin", {fileRow("filesystem", "3.18-1", "directory", "/bin")}},
        // Empty components are dropped, as the file browser drops them.
        {"//usr///bin/zs", {fileRow("zsh", "5.9-1", "file", "/usr/bin/zsh")}},
        // Every shipped entry of a directory named with its "/"; none of a directory nobody
        // ships (/usr/share).
        {"/usr/", {fileRow("filesystem", "3.18-1", "directory", "/usr/bin")}},
        // Not there: nothing, also below a file.
        {"/usr/nosuch/bash", {}},
        {"/usr/bin/bash/x", {}},
        {"/nosuch", {}},
    };
    for (const PathCase& c : cases) {
        const std::string body = page(pathQuery(c.path));
        std::string rows;
        for (const std::string& row : c.rows)
            rows += row;
        if (c.rows.empty())
            EXPECT_EQ(body.find("provides "), std::string::npos) << c.path << "\n" << body;
        else
            EXPECT_NE(body.find(rows), std::string::npos) << c.path << "\n" << body;
    }
}

// In byte order of the names, so the one equal to the text first, though its row comes later.
TEST_F(PathSearch, EqualNameComesFirst) {
    runSql(dir, "devel-i586-files.db",
           "INSERT INTO files (id, name, size, mtime, parent) VALUES (20, 'bas', 1, 0, 4);"
           "INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, name, version,"
           " release) VALUES (20, 1, 1, 33261, 'bas', '1', '1');");
    const std::string body = page(pathQuery("/usr/bin/bas"));
    EXPECT_NE(body.find(fileRow("bas", "1-1", "file", "/usr/bin/bas") +
                        fileRow(kBash, kBashEvr, "file", "/usr/bin/bash")),
              std::string::npos)
        << body;
}

TEST_F(PathSearch, DirectoryListsItsEntriesWithOwnersAndLinksToTheBrowser) {
    const std::string body = page(pathQuery("/usr/share"));
    EXPECT_NE(body.find(directoryHead("/usr/share") +
                        "<tr><td style=\"font-family:courier\">root</td><td "
                        "style=\"font-family:courier\">root</td><td "
                        "style=\"font-family:courier\">drwxr-xr-x</td><td width=50% "
                        "style=\"font-family:courier\"><a href='javascript:ovelyn_request("
                        "\"repository=devel&arch=i586&path=/usr/share/doc\")'>doc</a></td><td "
                        "nowrap>Provider(s): <a href=#reply "
                        "onclick='ovelyn_request(\"repository=devel&package=bash-doc&arch=i586\")'>"
                        "bash-doc</a> <a href=#reply "
                        "onclick='ovelyn_request(\"repository=devel&package=nano&arch=i586\")'>"
                        "nano</a></td></tr></table>"),
              std::string::npos)
        << body;
    // The root, named by "/" alone; a file names no directory.
    EXPECT_NE(page(pathQuery("/")).find(directoryHead("/")), std::string::npos);
    EXPECT_EQ(page(pathQuery("/usr/bin/bash")).find("<b>Directory</b>"), std::string::npos);
}

TEST_F(PathSearch, PagesTheDirectoryAndTheFilesLikeEveryList) {
    // The files and the entries both in byte order of their names.
    const CgiResult first = runCgi(dir.path(), pathQuery("/usr/bin/") + "&limit=2");
    EXPECT_NE(first.body.find(fileRow("zeta", "1.0-1", "file", "/usr/bin/Zeta") +
                              fileRow(kBash, kBashEvr, "file", "/usr/bin/bash") + "<p>"),
              std::string::npos)
        << first.body;
    EXPECT_NE(first.body.find(">Zeta</td>"), std::string::npos);
    EXPECT_NE(first.body.find("4 result(s) shown"), std::string::npos) << first.body;
    const CgiResult second = runCgi(dir.path(), pathQuery("/usr/bin/") + "&limit=2&offset=2");
    EXPECT_NE(second.body.find(fileRow(kBash, kBashEvr, "symbolic link", "/usr/bin/sh") +
                               fileRow("zsh", "5.9-1", "file", "/usr/bin/zsh") + "<p>"),
              std::string::npos)
        << second.body;
    EXPECT_NE(second.body.find(">sh</td>"), std::string::npos);
    EXPECT_EQ(second.body.find(">Zeta</td>"), std::string::npos);
}

// The file lists alone: no package matches its text, though bash's summary holds "/usr/bin/bash".
TEST_F(PathSearch, SearchesTheFileListsAlone) {
    runSql(dir, "devel-i586.db", "UPDATE packages SET summary = 'See /usr/bin/bash' WHERE id = 1");
    writeDatabase(dir, "devel-sources.db",
                  "INSERT INTO sources (id, name, summary) VALUES (1, 'bash', '/usr/bin/bash');");
    const std::string body = page(pathQuery("/usr/bin/bash") + "&search_sources=true");
    EXPECT_EQ(body.find("See /usr/bin/bash"), std::string::npos) << body;
    EXPECT_EQ(body.find("<b>bash</b>"), std::string::npos) << body;
    EXPECT_NE(body.find("<b>Results in devel for arch  i586:</b><br>" +
                        fileRow(kBash, kBashEvr, "file", "/usr/bin/bash") + "</div>"),
              std::string::npos)
        << body;
    // Without file search, as any text.
    EXPECT_NE(page("query=/usr/bin/bash&search_x86_64=false&search_files=false&replyplain=true")
                  .find("See /usr/bin/bash"),
              std::string::npos);
}

TEST_F(PathSearch, WithoutFileSearchOrLeadingSlashTheTextIsSearchedAsBefore) {
    // Base names containing the text: "sh" is in bash, sh and zsh, wherever they are.
    const std::string byName =
        page("query=sh&search_x86_64=false&search_files=true&replyplain=true");
    EXPECT_NE(byName.find(fileRow(kBash, kBashEvr, "symbolic link", "/usr/bin/sh")),
              std::string::npos)
        << byName;
    EXPECT_NE(byName.find("/usr/bin/zsh"), std::string::npos);
    EXPECT_EQ(page(pathQuery("/usr/bin/") + "&search_files=false").find("provides"),
              std::string::npos);
}

TEST_F(PathSearch, JsonHasTheFilesAndTheDirectoryList) {
    const CgiResult reply =
        runCgi(dir.path(), "query=/usr/share&search_x86_64=false&search_files=true&format=json");
    EXPECT_EQ(reply.body.find("\"list\":\"packages\""), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("{\"list\":\"directory\",\"repository\":\"devel\",\"arch\":\"i586\","
                              "\"path\":\"/usr/share\",\"rows\":[{\"name\":\"doc\",\"path\":"
                              "\"/usr/share/doc\",\"kind\":\"directory\""),
              std::string::npos)
        << reply.body;
}

} // namespace
