// Whole requests over hostile databases generated from fixed seeds: every column of every table
// of the three kinds of database may hold markup, "]]>", quotes, control bytes, invalid UTF-8, a
// NUL, a 1 MB string, NULL or a value of the wrong type; tables or columns may be missing, whole
// files absent, ids dangling and file parent links form cycles. Each round builds a
// distribution of two repositories (devel with its parent orvale3) and sends it requests for
// every page. The program must end with status 0, its XML replies must be well-formed and the
// sanitizer build must report nothing.
#include "cgi_runner.h"
#include "fixture.h"
#include "schema.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Column {
    std::string name;
    bool integer; // declared INTEGER in the schema
};

struct Table {
    std::string name;
    std::vector<Column> columns;
};

// The tables of one section of the product schema with their columns, in schema order.
std::vector<Table> tablesOf(const std::string& kind) {
    std::vector<Table> tables;
    std::string schema; // without its comments, which may hold ";"
    std::istringstream schemaLines(schemaSection(kind)->tables);
    for (std::string line; std::getline(schemaLines, line);)
        schema += line.substr(0, line.find("--")) + "\n";
    const std::regex create(R"(CREATE TABLE (\w+) \(([^;]*)\);)");
    for (std::sregex_iterator it(schema.begin(), schema.end(), create), end; it != end; ++it) {
        Table table{(*it)[1], {}};
        std::istringstream lines((*it)[2].str());
        std::string line;
        const std::regex column(R"(^\s*(\w+)\s+(\w+))");
        while (std::getline(lines, line)) {
            std::smatch words;
            // A generated column (and the lines of its expression) takes no value of its own.
            if (!std::regex_search(line, words, column) || line.find("GENERATED") != line.npos)
                continue;
            table.columns.push_back({words[1], words[2].str().rfind("INTEGER", 0) == 0});
        }
        tables.push_back(table);
    }
    return tables;
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A text of exactly these bytes (invalid UTF-8 and NUL included).
std::string textLiteral(const std::string& bytes) {
    return "CAST(X'" + hexOf(bytes) + "' AS TEXT)";
}

// Texts that have broken replies of programs like this one.
const std::vector<std::string> kHostileTexts = {
    "<script>alert(1)</script>",
    "]]>",
    "]]]]>><![CDATA[",
    "\"'&<>",
    "&amp;&#0;&#x1;&lt",
    "a\x01\x02\x08\x0b\x0c\x1b\x7f"
    "b",
    "\xff\xfe\xc3\x28\xc0\xaf",
    "\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82",
    std::string("nul\0inside", 10),
    "line\nfeed\r\ttab",
    "/../..//",
    "%00%3C+&=&",
    "",
    " ",
    "\xe2\x80\xae\xef\xbf\xbe",
    "p1",
    "usr",
};

// Values of the wrong type for either kind of column, and boundary integers.
const std::vector<std::string> kOddValues = {
    "NULL",
    "0",
    "-1",
    "1",
    "2147483648",
    "9223372036854775807",
    "-9223372036854775808",
    "1e308",
    "-0.5",
    "X'003c5d5d3e'",
    "'12abc'",
    "'abc'",
};

// Integers the pages read as sense flags, mode words and times.
const std::vector<std::string> kMeaningfulIntegers = {
    "2", "4", "8", "10", "12", "14", "33188", "16877", "41471", "65535", "1700000000", "-86400",
};

constexpr int kRows = 5;

class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }

    // A value for `column` of row `row` (1 to kRows). Row 1 keeps the names and links that
    // the requests follow, so that the pages get past their first lookups.
    std::string value(const Table& table, const Column& column, int row) {
        const std::string& c = column.name;
        if (c == "id" && column.integer) return std::to_string(row);
        if (row == 1) {
            if (c == "name") return textLiteral(table.name == "files" ? "usr" : "p1");
            if (c == "parent") return "-1";
            if (c == "id_file") return "2";
            if (c.rfind("id_", 0) == 0) return "1";
        }
        if (c == "parent") return parentLink(row);
        if (c.rfind("id_", 0) == 0) return reference();
        if (!longTextUsed_ && chance(3)) {
            longTextUsed_ = true;
            // About 1 MB of text with markup and CDATA ends all through it.
            return "replace(hex(zeroblob(200000)), '00', 'a]]><')";
        }
        if (chance(15)) return kOddValues[pick(kOddValues.size())];
        if (column.integer) return kMeaningfulIntegers[pick(kMeaningfulIntegers.size())];
        return textLiteral(hostileText());
    }

    // One or two hostile texts joined, sometimes around a plain word the searches match.
    std::string hostileText() {
        std::string text = kHostileTexts[pick(kHostileTexts.size())];
        if (chance(50)) text += "p" + kHostileTexts[pick(kHostileTexts.size())];
        return text;
    }

    // The statements of a database of `kind`: tables without types or constraints (so that
    // NULL and any type fit everywhere), sometimes without a table or a column.
    std::string database(const std::string& kind) {
        std::string sql;
        std::vector<Table> tables = tablesOf(kind);
        if (chance(20)) tables.erase(tables.begin() + pick(tables.size()));
        for (Table& table : tables) {
            if (chance(10) && table.columns.size() > 1)
                table.columns.erase(table.columns.begin() + 1 + pick(table.columns.size() - 1));
            sql += create(table) + inserts(table);
        }
        longTextUsed_ = false;
        return sql;
    }

    std::mt19937& random() { return random_; }

  private:
    // The parent of a file row: the root, an earlier row, itself, a later row (cycles), a row
    // that does not exist, or NULL.
    std::string parentLink(int row) {
        switch (pick(6)) {
        case 0:
            return "-1";
        case 1:
            return std::to_string(1 + pick(row));
        case 2:
            return std::to_string(row);
        case 3:
            return std::to_string(1 + pick(kRows));
        case 4:
            return "4242";
        default:
            return "NULL";
        }
    }

    std::string reference() {
        if (chance(70)) return std::to_string(1 + pick(kRows));
        return chance(50) ? "999" : kOddValues[pick(kOddValues.size())];
    }

    static std::string create(const Table& table) {
        std::string sql = "CREATE TABLE " + table.name + " (";
        for (std::size_t i = 0; i < table.columns.size(); i++) {
            const Column& column = table.columns[i];
            sql += (i ? ", " : "") + column.name;
            if (column.name == "id" && column.integer) sql += " INTEGER PRIMARY KEY";
        }
        return sql + ");\n";
    }

    std::string inserts(const Table& table) {
        std::string sql;
        for (int row = 1; row <= kRows; row++) {
            sql += "INSERT INTO " + table.name + " VALUES (";
            for (std::size_t i = 0; i < table.columns.size(); i++)
                sql += (i ? ", " : "") + value(table, table.columns[i], row);
            sql += ");\n";
        }
        return sql;
    }

    std::mt19937 random_;
    bool longTextUsed_ = false;
};

constexpr char kConfiguration[] = "[defaults]\n"
                                  "DISTRIBUTION_NAME = Orvale\n"
                                  "URL_SEARCH_PREFIX = /\n"
                                  "URL_DIR = /images\n"
                                  "ARCHS = i586\n"
                                  "[orvale3]\n"
                                  "REPOSITORY_DIR = @DIR@/\n"
                                  "DOWNLOAD_PREFIX = http://download.orvale.example/\n"
                                  "DOWNLOAD_DIR = orvale3\n"
                                  "SHOWFILE_PREFIX = http://show.orvale.example/\n"
                                  "[devel]\n"
                                  "PARENT = orvale3\n"
                                  "REPOSITORY_DIR = @DIR@/\n"
                                  "DOWNLOAD_PREFIX = http://download.orvale.example/\n"
                                  "DOWNLOAD_DIR = devel\n"
                                  "SHOWFILE_PREFIX = http://show.orvale.example/\n";

// A name the parser reads back unchanged when it stands raw in a query string.
bool isRawRequestText(const std::string& text) {
    return text.find_first_of(std::string("&=%+\0", 5)) == std::string::npos;
}

std::string urlEncoded(const std::string& text) {
    std::string encoded;
    for (unsigned char c : text)
        encoded += "%" + hexOf(std::string(1, static_cast<char>(c)));
    return encoded;
}

class HostileDatabase : public ::testing::TestWithParam<int> {};

TEST_P(HostileDatabase, EveryPageGivesWellFormedXml) {
    Generator generate(20261222u + static_cast<unsigned>(GetParam()));
    TempDir dir;
    writeConfiguration(dir, kConfiguration);
    for (const std::string tag : {"orvale3", "devel"}) {
        for (const auto& [suffix, kind] : std::map<std::string, std::string>{
                 {"-i586.db", "binary"}, {"-sources.db", "sources"}, {"-i586-files.db", "files"}}) {
            if (generate.chance(5)) continue; // the file is missing
            writeBareDatabase(dir, tag + suffix, generate.database(kind));
        }
    }

    const std::string name = generate.hostileText();
    std::vector<std::string> requests = {
        "query=p",
        "query=p1&searchbox=true&query_compact=true",
        "query=p&search_files=true&search_sources=true&search_orvale3=true&limit=20",
        "query=%3C%5D%5D%3E&search_files=true&search_sources=true",
        "query=" + urlEncoded(name) + "&search_files=true",
        "query=$latest$devel",
        "query=$latest$orvale3",
        "package=p1",
        "package=p1&arch=i586&searchbox=true",
        "repository=orvale3&package=p1&arch=i586",
        "path=/&arch=i586",
        "path=/usr/&arch=i586",
        "path=/usr/p1/x&arch=i586&repository=orvale3",
    };
    if (isRawRequestText(name)) {
        requests.push_back("package=" + name);
        requests.push_back("package=" + name + "&arch=i586");
        requests.push_back("path=/usr/" + name + "&arch=i586");
    }
    for (const std::string& request : requests) {
        SCOPED_TRACE("QUERY_STRING=" + request.substr(0, 200));
        const CgiResult r = runCgi(dir.path(), request);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(r.header, "Content-Type: text/xml;charset=utf-8");
        EXPECT_TRUE(isWellFormedXml(r.body));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostileDatabase, ::testing::Range(0, 16));

} // namespace
