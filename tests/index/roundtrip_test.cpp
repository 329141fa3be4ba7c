// Round trip: packages built with rpmbuild → ovelyn-index → the CGI. What the pages show is
// compared with what rpm itself reports for the same package files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "database.h"
#include "display.h"
#include "escape.h"
#include "file_contents.h"
#include "generations.h"
#include "index_site.h"
#include "layout_version.h"
#include "page_reply.h"

namespace fs = std::filesystem;

namespace {

// Each entry names a folder (RPMS.i586), a database (devel-i586.db) and the arch parameter of a
// page, so the loops build all three from it.
const char* const ARCHS[] = {"i586", "x86_64"};

// Returns the escaped text by value, so that it can stand inside an expected string and be handed
// to joined as a function.
std::string html(const std::string& text) {
    std::string out;
    escape::appendHtml(out, text);
    return out;
}

// rpm's "name op version" as the pages write a dependency: name, signs and version together.
std::string pageDependency(const std::string& rpmLine) {
    // A line holding only a name leaves sign and version empty, so the result is the name alone;
    // "rtcore = 2.4-3" becomes "rtcore=2.4-3". The result must hold no space, because pageList
    // splits the page's list at white space.
    std::istringstream words(rpmLine);
    std::string name, sign, version;
    words >> name >> sign >> version;
    return html(name) + html(sign) + version;
}

// A dependency list ("Provides", ...) of a package page as text, a space before each entry:
// without the links and the "(and N more)" after a capability several packages provide; empty
// when the page has no such list.
std::string listText(const std::string& body, const std::string& label) {
    const std::string head = "<br><br>" + label + ":";
    const auto start = body.find(head);
    if (start == std::string::npos) return {};
    // The text starts after the colon, so a list that is there keeps the space before its first
    // entry, and joined has to produce the same leading space.
    const auto from = start + head.size();
    // The first alternative removes the note together with its words. Stripping tags alone would
    // leave "(and 2 more)" behind, which pageList would count as three entries.
    static const std::regex markup(R"( \(<a [^>]*>and \d+ more</a>\)|<[^>]*>)");
    // The list ends at the next line break. Without one, find gives npos, the length becomes huge
    // and substr stops at the end of the body.
    return std::regex_replace(body.substr(from, body.find("<br>", from) - from), markup, "");
}

// The entries of a dependency list of a binary package page (listText), sorted.
std::multiset<std::string> pageList(const std::string& body, const std::string& label) {
    // A multiset ignores the order of the entries but counts repeated ones, so a dependency shown
    // twice where rpm reports it once is a difference.
    std::multiset<std::string> entries;
    const std::string list = listText(body, label);
    std::istringstream words(list);
    for (std::string word; words >> word;)
        entries.insert(word);
    return entries;
}

// The same form as pageList, built from what rpm prints for an option such as --provides. A
// package without such dependencies should give an empty set on both sides, as listText is empty
// when the page has no list.
std::multiset<std::string> rpmList(const fs::path& file, const std::string& option) {
    std::multiset<std::string> entries;
    for (const std::string& line : rpmQuery(file, {option}))
        entries.insert(pageDependency(line));
    return entries;
}

// One line of `rpm -qp --dump`: path size mtime digest mode owner group config doc rdev link.
struct DumpEntry {
    std::string path, mode, owner, group;
    // The mode is octal with a leading zero: "040755" is a directory, "0120777" a symbolic link
    // and "0100644" a regular file, so the leading characters are enough to tell them apart.
    bool directory() const { return mode.compare(0, 2, "04") == 0; }
    // How the search names the kind of the node.
    std::string kind() const {
        // Whatever is neither a directory nor a symbolic link counts as a file. The words have to
        // match the search page's text exactly, as they are compared with it.
        return directory()                      ? "directory"
               : mode.compare(0, 3, "012") == 0 ? "symbolic link"
                                                : "file";
    }
};

// Keeps rpm's order, which the package page test relies on to pair entry i with line i of a second
// query. Paths must hold no white space, since >> would shift the later fields.
std::vector<DumpEntry> dump(const fs::path& file) {
    std::vector<DumpEntry> entries;
    for (const std::string& line : rpmQuery(file, {"--dump"})) {
        std::istringstream words(line);
        DumpEntry entry;
        // Read only to step over these columns and reach the mode.
        std::string size, mtime, digest;
        words >> entry.path >> size >> mtime >> digest >> entry.mode >> entry.owner >> entry.group;
        entries.push_back(entry);
    }
    return entries;
}

// Takes an absolute path: "/usr/bin" gives "/usr", and "/usr" gives "/". The root is its own
// parent, so a loop that climbs must stop at "/". A path without a slash would come back unchanged
// and such a loop would not end.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "/usr/bin" gives "bin"; the root gives an empty string, so callers leave it out.
std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The binary package files of the fixture in a folder, without the damaged one.
std::vector<fs::path> binaryPackages(const fs::path& repository, const std::string& arch) {
    // The damaged file has no readable header, hence no row in the database and no page to
    // compare.
    std::vector<fs::path> files = packageFiles(repository / ("RPMS." + arch), false);
    std::erase_if(files,
                  [](const fs::path& f) { return f.filename().string().starts_with("rtbroken"); });
    return files;
}

// Passes itself to its base as the template argument, which lets the base reach packages() and
// prepare() without virtual calls. The tests only read the repository, so they do not depend on
// each other's order.
class RoundTrip : public IndexedOnce<RoundTrip> {
  public:
    static fs::path packages() { return OVELYN_INDEX_PACKAGES; }
    // Files named otherwise than name-version-release: the links must name the files.
    static void prepare(IndexSite& site) {
        // Only the file names change; the headers still say rtbare 1-1. A link put together from
        // the header would name rtbare-1-1.i586.rpm, which is no longer there, and the download
        // link checks would fail.
        const fs::path repo = site.repository();
        fs::rename(repo / "SRPMS.base/rtbare-1-1.src.rpm",
                   repo / "SRPMS.base/rtbare-1-1.ov.src.rpm");
        fs::rename(repo / "RPMS.i586/rtbare-1-1.i586.rpm",
                   repo / "RPMS.i586/rtbare-1-1.ov.i586.rpm");
    }
};

TEST_F(RoundTrip, WritesEveryDatabaseAndSkipsTheDamagedFileWithTheModelsWarning) {
    // A damaged package is worth a warning but does not fail the run, so the status stays 0.
    EXPECT_EQ(indexed.status, 0) << indexed.err;
    EXPECT_NE(indexed.err.find("rtbroken-1-1.i586.rpm: unable to read header"), std::string::npos)
        << indexed.err;
    // Each file is marked as written whole (renamed into place, never changed there), so that
    // the pages open it immutable, stamped with its run's generation, and carries the layout
    // version of the schema.
    for (const char* file : {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                             "devel-i586-files.db", "devel-x86_64-files.db"}) {
        EXPECT_TRUE(fs::is_regular_file(site->repository() / file)) << file;
        Connection db(openReadOnly((site->repository() / file).string()));
        // This one integer carries both the mark of a file written whole and the generation, so
        // the checks below look at different parts of the same value.
        Statement applicationId(db.get(), "PRAGMA application_id");
        ASSERT_TRUE(applicationId.step()) << file;
        EXPECT_TRUE(isWrittenWhole(applicationId.integer(0))) << file;
        EXPECT_NE(generationOf(db.get(), "main"), 0) << file;
        EXPECT_EQ(layoutVersionOf(db.get(), "main"), SCHEMA_LAYOUT_VERSION) << file;
    }
    // The writer's temporary files end in .new, so one found here was never renamed into place or
    // removed.
    for (const auto& entry : fs::recursive_directory_iterator(site->repository()))
        EXPECT_FALSE(entry.path().string().ends_with(".new")) << entry.path();
}

// The checksum of a file as sha256sum computes it.
std::string sha256sum(const fs::path& file) {
    // The program gets just the environment listed here, so PATH has to be given for its bare name
    // to be found.
    RunningProgram program({"sha256sum", file.string()}, file.parent_path(),
                           {"PATH=/usr/bin:/bin"});
    const ProgramResult result = program.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    // The output is the digest, then spaces and the file name; the cut at the first space keeps
    // the digest. If the program fails with no output, the result is empty and the comparison of
    // rows fails too.
    return result.out.substr(0, result.out.find(' '));
}

// Every package row carries its file's SHA-256, so that the pages can show it beside the link.
TEST_F(RoundTrip, EveryPackageRowHoldsItsFilesSha256) {
    // Builds rows in the form databaseRows gives, the columns joined by a space. Being sets, they
    // compare without regard to order, yet a missing or an extra row shows.
    const auto expected = [](const fs::path& dir, bool sources, bool skipBroken) {
        std::set<std::string> rows;
        for (const fs::path& file : packageFiles(dir, sources))
            if (!skipBroken || !file.filename().string().starts_with("rtbroken"))
                rows.insert(file.filename().string() + " " + sha256sum(file));
        return rows;
    };
    // Copied into a std::string so that + can join it to the literals. The damaged file is skipped
    // here because it gets no row.
    for (const std::string arch : ARCHS)
        EXPECT_EQ(databaseRows(*site, ("devel-" + arch + ".db").c_str(),
                               "SELECT filename, sha256 FROM packages"),
                  expected(site->repository() / ("RPMS." + arch), false, true))
            << arch;
    // Nothing is skipped among the sources: every file in the folder must have its row.
    EXPECT_EQ(databaseRows(*site, "devel-sources.db", "SELECT filename, sha256 FROM sources"),
              expected(site->repository() / "SRPMS.base", true, false));
}

TEST_F(RoundTrip, BinaryPackagePagesShowWhatRpmReports) {
    for (const char* arch : ARCHS)
        for (const fs::path& file : binaryPackages(site->repository(), arch)) {
            SCOPED_TRACE(file.string());
            // The doubled backslash hands rpm a literal \n, which it turns into a line break
            // itself, so each tag comes back as one line.
            const auto values = rpmQuery(
                file, {"--qf", "%{NAME}\\n%{VERSION}\\n%{RELEASE}\\n%{SUMMARY}\\n%{SIZE}\\n"});
            // Guards the indexing below. A failed ASSERT ends the whole test, so the remaining
            // packages are not checked.
            ASSERT_EQ(values.size(), 5u);
            const std::string& name = values[0];
            const CgiResult reply =
                site->page("repository=devel&package=" + name + "&arch=" + std::string(arch));
            EXPECT_TRUE(isWellFormedXml(reply.body));
            const std::string& body = reply.body;
            sizeString size;
            // Name and summary are compared escaped, version and release as they are.
            EXPECT_NE(body.find("&nbsp;" + html(name) + " - " + html(values[3]) +
                                "</h1>Version: " + values[1] + "-" + values[2] + "<br>"),
                      std::string::npos)
                << body;
            EXPECT_NE(
                body.find("<br>Size: " + std::string(humanSize(std::stoll(values[4]), &size))),
                std::string::npos);
            EXPECT_EQ(pageList(body, "Provides"), rpmList(file, "--provides"));
            EXPECT_EQ(pageList(body, "Requires"), rpmList(file, "--requires"));
            EXPECT_EQ(pageList(body, "Obsoletes"), rpmList(file, "--obsoletes"));

            // The brackets make rpm repeat the format for each file. --dump gives the mode in
            // octal only, while the page shows it as letters, hence the second query; both list
            // the files in the same order, so index i is the same file in each.
            const auto perms = rpmQuery(file, {"--qf", "[%{FILEMODES:perms}\\n]"});
            const auto entries = dump(file);
            ASSERT_EQ(perms.size(), entries.size());
            for (std::size_t i = 0; i < entries.size(); i++)
                EXPECT_NE(body.find("<tr><td style=\"font-family:courier\">" + entries[i].owner +
                                    "</td><td style=\"font-family:courier\">" + entries[i].group +
                                    "</td><td style=\"font-family:courier\">" + perms[i] +
                                    "</td><td>" + html(entries[i].path) + "</td></tr>"),
                          std::string::npos)
                    << entries[i].path;
            // The loop above finds each expected row; the count shows that there are no others.
            // Counting starts at the heading to leave out tables earlier in the page. Without the
            // heading, substr throws and the test fails.
            EXPECT_EQ(countOf(body.substr(body.find("Files list:")), "<tr>"), entries.size());

            // The download link names the file in the folder it lies in, whatever its header's
            // architecture (the noarch rtcore-doc lies in both folders).
            EXPECT_NE(body.find("href=\"http://download.example/devel/RPMS." + std::string(arch) +
                                "/" + file.filename().string() + "\""),
                      std::string::npos);
            // The link uses the binary package's own name, not its source's.
            // EveryBinaryPackageFindsTheSpecFileOfItsSource checks the contents of the file by
            // that name.
            EXPECT_NE(body.find("Specfile: <a href=\"http://show.example/devel/specs/" + name +
                                ".spec\""),
                      std::string::npos);
        }
}

TEST_F(RoundTrip, SourcePackagePagesShowWhatRpmReports) {
    for (const fs::path& file : packageFiles(site->repository() / "SRPMS.base", true)) {
        SCOPED_TRACE(file.string());
        const auto values =
            rpmQuery(file, {"--qf", "%{NAME}\\n%{VERSION}\\n%{RELEASE}\\n%{SUMMARY}\\n%{SIZE}\\n"});
        ASSERT_EQ(values.size(), 5u);
        // Without an arch parameter the request is for the source package.
        const CgiResult reply = site->page("repository=devel&package=" + values[0]);
        EXPECT_TRUE(isWellFormedXml(reply.body));
        const std::string& body = reply.body;
        sizeString size;
        EXPECT_NE(body.find("&nbsp;" + html(values[0]) + " - " + html(values[3]) +
                            "</h1>Version: " + values[1] + "-" + values[2] + "<br>"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("<br>Size: " + std::string(humanSize(std::stoll(values[4]), &size))),
                  std::string::npos);
        EXPECT_NE(body.find("SRPMS.base/" + file.filename().string() + "\""), std::string::npos);

        // Puts a space before each entry, so two lines a and b give " a b" and no lines give an
        // empty string. The second argument is html or pageDependency, as the list needs.
        auto joined = [](const std::vector<std::string>& lines, auto shown) {
            std::string text;
            for (const std::string& line : lines)
                text += " " + shown(line);
            return text;
        };
        // The searched text runs through both lists up to the next heading, so an entry that is
        // missing, added or out of order breaks the match.
        EXPECT_NE(
            body.find(
                "<br><br>Source files:" + joined(rpmQuery(file, {"--qf", "[%{SOURCE}\\n]"}), html) +
                "<br><br>Patches:" + joined(rpmQuery(file, {"--qf", "[%{PATCH}\\n]"}), html) +
                "<br><br>Build requirements:"),
            std::string::npos)
            << body;
        // Compared as text, so unlike on the binary pages the order must be rpm's too.
        EXPECT_EQ(listText(body, "Build requirements"),
                  joined(rpmQuery(file, {"--requires"}), pageDependency));

        // The changelog entries in rpm's order, newest first: each with its date, its author
        // (the name line up to the address's end), its release (the last word, when it stands
        // after the address) and its text.
        const auto heads = rpmQuery(file, {"--qf", "[%{CHANGELOGTIME:day}|%{CHANGELOGNAME}\\n]"});
        // An entry's text may span several lines, so a line of @@ marks where each one ends.
        const auto texts = rpmQuery(file, {"--qf", "[%{CHANGELOGTEXT}\\n@@\\n]"});
        // Starts with one empty text, and each @@ opens the next. The lines "- a", "- b", "@@", "-
        // c", "@@" give "- a\n- b", "- c" and an empty one, which pop_back removes.
        std::vector<std::string> entryTexts(1);
        for (const std::string& line : texts)
            if (line == "@@")
                entryTexts.emplace_back();
            else
                entryTexts.back() += (entryTexts.back().empty() ? "" : "\n") + line;
        entryTexts.pop_back();
        ASSERT_EQ(heads.size(), entryTexts.size());
        std::string changelog = "<br><br>Changelog:<br>";
        for (std::size_t i = 0; i < heads.size(); i++) {
            const std::string date = heads[i].substr(0, heads[i].find('|'));
            const std::string nameLine = heads[i].substr(heads[i].find('|') + 1);
            // "Name <address> 1-2" gives the author "Name <address>" and the release " (1-2)". In
            // "Name <address>" the last space stands before the >, so there is no release. The
            // address is needed: without a > the author would come out empty.
            const std::string author = nameLine.substr(0, nameLine.find('>') + 1);
            const bool released = nameLine.rfind(' ') > nameLine.find('>');
            const std::string release =
                released ? " (" + nameLine.substr(nameLine.rfind(' ') + 1) + ")" : "";
            changelog += date + " - " + html(author) + release + "<br><pre>" + html(entryTexts[i]) +
                         "</pre>";
        }
        // All entries are searched for as one string, which checks their order and that nothing
        // stands between them.
        EXPECT_NE(body.find(changelog), std::string::npos) << changelog << "\n" << body;
    }
}

TEST_F(RoundTrip, SearchFindsEachPackageByAWordOfItsSummaryAndByItsFileNames) {
    for (const fs::path& file : binaryPackages(site->repository(), "i586")) {
        SCOPED_TRACE(file.string());
        const auto values = rpmQuery(file, {"--qf", "%{NAME}\\n%{SUMMARY}\\n"});
        // The last word of the summary; for a summary of one word, rfind gives npos, and npos + 1
        // is 0, so the whole of it is taken.
        const std::string word = values[1].substr(values[1].rfind(' ') + 1);
        const CgiResult bySummary = site->page("query=" + word);
        EXPECT_NE(bySummary.body.find("<b>" + html(values[0]) + "</b>"), std::string::npos)
            << word << "\n"
            << bySummary.body;
        EXPECT_NE(bySummary.body.find("/RPMS.i586/" + file.filename().string() + "\""),
                  std::string::npos)
            << "the download link of the result";
        // Several packages may hold a file of the same name, so the result must show this
        // package's link and also the full path with its kind.
        for (const DumpEntry& entry : dump(file)) {
            if (entry.path == "/") continue; // the root has no name to search for
            const CgiResult byFile =
                site->page("query=" + baseName(entry.path) + "&search_files=true");
            EXPECT_NE(byFile.body.find("package=" + values[0] +
                                       "&arch=i586\")' "
                                       "style=\"color:black;background-color:lightblue\">" +
                                       html(values[0]) + "</a>"),
                      std::string::npos)
                << entry.path;
            EXPECT_NE(
                byFile.body.find(" provides " + entry.kind() + " " + html(entry.path) + "<br>"),
                std::string::npos)
                << entry.path << "\n"
                << byFile.body;
        }
    }
}

TEST_F(RoundTrip, LatestBuildsComeNewestFirst) {
    std::vector<std::pair<long long, std::string>> builds;
    for (const fs::path& file : packageFiles(site->repository() / "SRPMS.base", true)) {
        const auto values = rpmQuery(file, {"--qf", "%{BUILDTIME}\\n%{NAME}\\n"});
        builds.emplace_back(std::stoll(values[0]), values[1]);
    }
    // Sorting through reverse iterators puts the largest pair first: the newest build, and among
    // equal build times the name that sorts last. Builds (5, a), (5, b) and (7, c) come out as c,
    // b, a, and the page has to break ties the same way.
    std::sort(builds.rbegin(), builds.rend());
    std::string expected;
    for (const auto& build : builds)
        expected += build.second + " ";

    const CgiResult reply = site->page("query=$latest$devel");
    std::string listed;
    const std::string before = "&package=", after = "&searchbox=true'";
    // Takes a package name from each link that goes on with the searchbox parameter. For a
    // "&package=" in another kind of link, the next such ending belongs to a later link.
    for (auto at = reply.body.find(before); at != std::string::npos;
         at = reply.body.find(before, at + 1)) {
        const auto end = reply.body.find(after, at);
        // The distance tells the two apart. It includes the 9 characters of "&package=", so names
        // of up to 90 characters are taken.
        if (end != std::string::npos && end - at < 100)
            listed += reply.body.substr(at + before.size(), end - at - before.size()) + " ";
    }
    // Compared as one string, so order, repeats and the number of builds all count.
    EXPECT_EQ(listed, expected) << reply.body;
}

TEST_F(RoundTrip, FileBrowserListsEveryDirectoryOfThePayloads) {
    for (const char* arch : ARCHS) {
        std::set<std::string> directories;
        for (const fs::path& file : binaryPackages(site->repository(), arch))
            for (const DumpEntry& entry : dump(file)) {
                // A package need not own the directories above its files, so every parent is added
                // as well: /usr/share/doc/x brings /usr/share/doc, /usr/share and /usr. The root
                // is left out, as no parent page links to it.
                if (entry.directory() && entry.path != "/") directories.insert(entry.path);
                for (std::string up = parentOf(entry.path); up != "/"; up = parentOf(up))
                    directories.insert(up);
            }
        // With no directories the loop below would check nothing and the test would pass.
        ASSERT_FALSE(directories.empty());
        for (const std::string& directory : directories) {
            // Opens the parent's page, which must link to the directory by its full path and show
            // only its last part.
            const CgiResult reply = site->page("repository=devel&arch=" + std::string(arch) +
                                               "&path=" + parentOf(directory));
            EXPECT_NE(
                reply.body.find("&path=" + directory + "\")'>" + baseName(directory) + "</a>"),
                std::string::npos)
                << arch << " " << directory << "\n"
                << reply.body;
        }
    }
}

TEST_F(RoundTrip, EveryBinaryPackageFindsTheSpecFileOfItsSource) {
    for (const char* arch : ARCHS)
        for (const fs::path& file : binaryPackages(site->repository(), arch)) {
            const auto values = rpmQuery(file, {"--qf", "%{NAME}\\n%{SOURCERPM}\\n"});
            // Cuts the source file's name at its first dash: rtcore-2.4-3.src.rpm gives rtcore.
            // This holds only while the fixture's source names contain no dash themselves.
            const std::string sourceName = values[1].substr(0, values[1].find('-'));
            // The spec file is stored under the binary package's name but holds the spec of its
            // source, so specs/rtcore-doc.spec must equal the fixture's rtcore.spec.
            EXPECT_EQ(readFile(site->repository() / "specs" / (values[0] + ".spec")),
                      readFile(fs::path(OVELYN_SOURCE_DIR) / "tests/fixtures/index/specs" /
                               (sourceName + ".spec")))
                << file;
        }
}

} // namespace
