// Header texts that are not UTF-8: rtlatin, built from a spec in Latin-1 (the "latin1" layout of
// tests/fixtures/index), goes through ovelyn-index; the databases and the pages hold its texts in
// UTF-8, read as Latin-1, with no byte lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database.h"
#include "index_site.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace {

// The package file of the i586 folder under a Latin-1 name, as a directory listing gives it.
const char* const kLatin1FileName = "rtlatin-1-1.\xE9t\xE9.i586.rpm";

const char* const kDatabases[] = {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                                  "devel-i586-files.db", "devel-x86_64-files.db"};

class Latin1Texts : public IndexedOnce<Latin1Texts> {
  public:
    static fs::path packages() { return fs::path(OVELYN_INDEX_PACKAGES) / "latin1"; }
    static void prepare(IndexSite& site) {
        const fs::path folder = site.repository() / "RPMS.i586";
        fs::rename(folder / "rtlatin-1-1.i586.rpm", folder / kLatin1FileName);
        // The maintainer as the configuration names them, in UTF-8: the packager of the header
        // is found under the alias.
        std::ofstream(site.config(), std::ios::app)
            << "\n[maintainers]\nVille Skyttä = \"Ville Skyttä <ville@orvale.example>\"\n";
    }

  protected:
    // The text of the first column of the first row of `sql` in `database`; "(no row)" when
    // there is none.
    static std::string queryText(const char* database, const std::string& sql) {
        Connection db(openReadOnly((site->repository() / database).string()));
        Statement statement(db.get(), sql);
        if (!statement.step()) return "(no row)";
        const char* text = statement.text(0);
        return text ? text : "(null)";
    }
};

TEST_F(Latin1Texts, DatabaseColumnsHoldTheUtf8Form) {
    // What the headers hold: the Latin-1 bytes of rtlatin.spec, as they were written.
    for (const fs::path& file : {site->repository() / "SRPMS.base/rtlatin-1-1.src.rpm",
                                 site->repository() / "RPMS.i586" / kLatin1FileName})
        ASSERT_EQ(rpmQuery(file, {"--qf", "%{SUMMARY}|%{PACKAGER}\\n"}),
                  std::vector<std::string>{
                      "Testing non-\xDCTF-8 content|Ville Skytt\xE4 <ville@orvale.example>"})
            << file;
    const struct {
        const char* database;
        const char* sql;
        const char* expected;
    } cases[] = {
        {"devel-sources.db", "SELECT summary FROM sources", "Testing non-ÜTF-8 content"},
        {"devel-sources.db", "SELECT description FROM sources", "Beschreibung für die Größe."},
        {"devel-sources.db",
         "SELECT packagers.name FROM sources JOIN packagers ON packagers.id = id_packager",
         "Ville Skyttä"},
        {"devel-sources.db",
         "SELECT packagers.name || '|' || text FROM changelog "
         "JOIN packagers ON packagers.id = id_packager",
         "Ville Skyttä|- Résumé of the first build"},
        {"devel-i586.db", "SELECT summary FROM packages", "Testing non-ÜTF-8 content"},
        {"devel-x86_64.db", "SELECT description FROM packages", "Beschreibung für die Größe."},
        // Not from a header: the file name of the directory listing.
        {"devel-i586.db", "SELECT filename FROM packages", "rtlatin-1-1.été.i586.rpm"},
        {"devel-i586-files.db", "SELECT name FROM files WHERE name LIKE 'caf%'", "café.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queryText(c.database, c.sql), c.expected) << c.database << ": " << c.sql;
}

TEST_F(Latin1Texts, EveryTextOfEveryDatabaseIsUtf8) {
    for (const char* database : kDatabases) {
        Connection db(openReadOnly((site->repository() / database).string()));
        ASSERT_TRUE(db) << database;
        std::vector<std::string> tables;
        for (Statement list(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'");
             list.step();)
            tables.emplace_back(list.text(0));
        ASSERT_FALSE(tables.empty()) << database;
        for (const std::string& table : tables) {
            Statement rows(db.get(), "SELECT * FROM " + sqlIdentifier(table));
            ASSERT_TRUE(rows) << database << ": " << table;
            while (rows.step())
                for (int i = 0; i < sqlite3_column_count(rows.get()); i++)
                    if (sqlite3_column_type(rows.get(), i) == SQLITE_TEXT) {
                        EXPECT_TRUE(utf8::isValid(rows.text(i)))
                            << database << ": " << table << "."
                            << sqlite3_column_name(rows.get(), i) << " = " << rows.text(i);
                    }
        }
    }
}

TEST_F(Latin1Texts, PagesShowTheConvertedTexts) {
    const struct {
        const char* query;
        std::vector<std::string> shown;
    } cases[] = {
        {"repository=devel&package=rtlatin&arch=i586",
         {"&nbsp;rtlatin - Testing non-ÜTF-8 content</h1>", ">Beschreibung für die Größe.</div>",
          "Maintainer: <a href=#reply", ">Ville Skyttä</a><br>", "<td>/opt/rtlatin/café.txt</td>",
          "href=\"http://download.example/devel/RPMS.i586/rtlatin-1-1.été.i586.rpm\""}},
        {"repository=devel&package=rtlatin",
         {"&nbsp;rtlatin - Testing non-ÜTF-8 content</h1>", ">Beschreibung für die Größe.</div>",
          "Maintainer: <a href=#reply", ">Ville Skyttä</a><br>",
          "Mon Jan 15 2024 - Ville Skyttä (1-1)<br><pre>- Résumé of the first build</pre>"}},
        {"format=json&repository=devel&package=rtlatin&arch=i586",
         {"\"summary\":\"Testing non-ÜTF-8 content\"",
          "\"description\":\"Beschreibung für die Größe.\"", "\"maintainer\":\"Ville Skyttä\"",
          "\"path\":\"/opt/rtlatin/café.txt\""}},
        {"format=json&repository=devel&package=rtlatin",
         {"\"summary\":\"Testing non-ÜTF-8 content\"",
          "\"description\":\"Beschreibung für die Größe.\"", "\"maintainer\":\"Ville Skyttä\"",
          "\"author\":\"Ville Skyttä\",\"release\":\"1-1\","
          "\"text\":\"- Résumé of the first build\""}},
        // The search's full-text tables hold the UTF-8 form too.
        {"query=non-%C3%9CTF", {"<b>rtlatin</b>", "<br>Testing non-ÜTF-8 content<br>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const CgiResult reply = site->page(c.query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        if (!std::string(c.query).starts_with("format=")) {
            EXPECT_TRUE(isWellFormedXml(reply.body));
        }
        for (const std::string& piece : c.shown)
            EXPECT_NE(reply.body.find(piece), std::string::npos) << piece << "\n" << reply.body;
    }
}

} // namespace
