// Writes the sqlite3 shell script that runs the plain statements of one package search request
// (those the page runs on a database without the search index) on the same database files, in
// the order and number the search page runs them: per architecture the
// package list with one source lookup per row, the capability list, the file list with the path
// lookups of each row; then the source package list. For a path search (FILES and a QUERY that
// begins with "/") per architecture the walk down the directory part, the names in range, the
// directory check and its entries with the owners of each. The statement texts are the page's
// own (search_statements.h, path_search_statements.h, filebrowser_records.h); the rows that
// decide the lookups are found by running the lists here.
//
//   bench_search_script DIR TAG QUERY ARCHS FILES SOURCES LIMIT OFFSET > script.sql
//     DIR      the distribution directory;  TAG  the repository
//     QUERY    the query text as decoded;   ARCHS  comma-separated architecture names
//     FILES, SOURCES  0 or 1;               LIMIT, OFFSET  as in the request
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "filebrowser_records.h"
#include "path_search_statements.h"
#include "search_statements.h"

namespace {

// The path lookup of the database layer (resolveFilePath), one statement per level.
constexpr char FILE_ROW[] = "SELECT * FROM files WHERE id=?";

struct SearchRequest {
    std::string dir, tag, query;
    std::vector<std::string> archs;
    bool files = false, sources = false;
    long limit = 10, offset = 0;
};

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

class Connection {
  public:
    explicit Connection(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "search_script: cannot open %s\n", file.c_str());
            std::exit(1);
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The integer column `column` of every row of `sql` with the request's parameters bound.
    std::vector<long long> column(const char* sql, const SearchRequest& r, const char* columnName,
                                  long long id = 0) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "search_script: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        const search_sql::Patterns patterns = search_sql::patternsOf(r.query);
        auto bindText = [&](const char* name, const std::string& v) {
            if (int i = sqlite3_bind_parameter_index(s, name))
                sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
        };
        bindText(":exact", patterns.exact);
        bindText(":prefix", patterns.prefix);
        bindText(":contains", patterns.contains);
        if (int i = sqlite3_bind_parameter_index(s, ":limit")) sqlite3_bind_int64(s, i, r.limit);
        if (int i = sqlite3_bind_parameter_index(s, ":offset")) sqlite3_bind_int64(s, i, r.offset);
        if (sqlite3_bind_parameter_count(s) == 1 && !sqlite3_bind_parameter_name(s, 1))
            sqlite3_bind_int64(s, 1, id);
        int index = -1;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            if (std::string(sqlite3_column_name(s, c)) == columnName) index = c;
        std::vector<long long> values;
        while (sqlite3_step(s) == SQLITE_ROW)
            values.push_back(sqlite3_column_int64(s, index));
        sqlite3_finalize(s);
        return values;
    }

    // The first column of every row of `sql` with `values` bound: an integer where it is one.
    struct Value {
        std::string parameter; // "?1", ":name"
        std::string text;
        bool integer;
    };
    std::vector<std::string> firstColumn(const std::string& sql,
                                         const std::vector<Value>& values) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "search_script: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        for (const Value& v : values) {
            const int i = sqlite3_bind_parameter_index(s, v.parameter.c_str());
            if (v.integer)
                sqlite3_bind_int64(s, i, std::atoll(v.text.c_str()));
            else
                sqlite3_bind_text(s, i, v.text.c_str(), -1, SQLITE_TRANSIENT);
        }
        std::vector<std::string> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(s);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Writes `sql` with `values` set as the shell's parameters, and returns its first column as
// `files` gives it.
std::vector<std::string> statement(std::ostringstream& out, const Connection& files,
                                   const std::string& sql,
                                   const std::vector<Connection::Value>& values) {
    out << ".parameter clear\n";
    for (const Connection::Value& v : values)
        out << ".parameter set " << v.parameter << " " << (v.integer ? v.text : quoted(v.text))
            << "\n";
    out << sql << ";\n";
    return files.firstColumn(sql, values);
}

// The path search of one architecture, as path_search.cpp runs it.
void pathSearch(std::ostringstream& out, const SearchRequest& r, const std::string& fileList) {
    out << ".open --readonly " << fileList << "\n";
    const Connection files(fileList);
    const std::size_t last = r.query.rfind('/');
    const std::string name = r.query.substr(last + 1);
    std::vector<std::string> directory;
    for (std::size_t from = 1; from < last + 1;) {
        const std::size_t slash = r.query.find('/', from);
        if (slash > from) directory.push_back(r.query.substr(from, slash - from));
        from = slash + 1;
    }
    // The walk down the components from the root: the node of `components`, or "" when one is
    // missing.
    const auto walk = [&](const std::vector<std::string>& components) {
        std::string id = "-1";
        for (const std::string& component : components) {
            const std::vector<std::string> child = statement(
                out, files, path_sql::CHILD, {{"?1", id, true}, {"?2", component, false}});
            if (child.empty()) return std::string();
            id = child[0];
        }
        return id;
    };
    const std::string limit = std::to_string(r.limit), offset = std::to_string(r.offset);
    const std::string parent = walk(directory);
    if (!parent.empty()) {
        std::string end = name;
        while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff)
            end.pop_back();
        if (!end.empty()) end.back() = static_cast<char>(end.back() + 1);
        std::vector<Connection::Value> values = {{":parent", parent, true},
                                                 {":name", name, false},
                                                 {":limit", limit, true},
                                                 {":offset", offset, true}};
        if (!end.empty()) values.push_back({":end", end, false});
        statement(out, files, path_sql::namesInRange(!end.empty()), values);
    }
    if (!name.empty()) directory.push_back(name);
    const std::string named = walk(directory);
    if (named.empty()) return;
    if (named != "-1" &&
        statement(out, files, path_sql::IS_DIRECTORY, {{"?1", named, true}}).at(0) != "1")
        return;
    for (const std::string& entry :
         statement(out, files, path_sql::ENTRIES,
                   {{"?1", named, true}, {"?2", limit, true}, {"?3", offset, true}}))
        statement(out, files, ENTRY_OWNERS, {{"?1", entry, true}});
}

void setParameters(std::ostringstream& out, const SearchRequest& r) {
    const search_sql::Patterns patterns = search_sql::patternsOf(r.query);
    out << ".parameter set :exact " << quoted(patterns.exact) << "\n"
        << ".parameter set :prefix " << quoted(patterns.prefix) << "\n"
        << ".parameter set :contains " << quoted(patterns.contains) << "\n"
        << ".parameter set :limit " << r.limit << "\n"
        << ".parameter set :offset " << r.offset << "\n";
}

void architecture(std::ostringstream& out, const SearchRequest& r, const std::string& arch) {
    const std::string base = r.dir + "/" + r.tag;
    out << ".open --readonly " << base << "-" << arch << ".db\n"
        << "ATTACH " << quoted(base + "-sources.db") << " AS sources_db;\n";
    setParameters(out, r);
    const std::string packages = search_sql::plainStatement(search_sql::PACKAGES);
    out << packages << ";\n";
    const Connection binary(base + "-" + arch + ".db");
    for (long long id : binary.column(packages.c_str(), r, "id_source"))
        out << ".parameter set :id " << id << "\n" << search_sql::SOURCE_OF_PACKAGE << ";\n";
    out << search_sql::plainStatement(search_sql::PROVIDES) << ";\n";
    if (!r.files) return;
    const std::string fileList = base + "-" + arch + "-files.db";
    const std::string filesList = search_sql::plainStatement(search_sql::FILES);
    out << "ATTACH " << quoted(fileList) << " AS files_db;\n" << filesList << ";\n";
    const Connection files(fileList);
    for (long long id : files.column(filesList.c_str(), r, "id_file")) {
        for (long long level = id; level >= 0;) {
            out << ".parameter set ?1 " << level << "\n" << FILE_ROW << ";\n";
            const std::vector<long long> parent = files.column(FILE_ROW, r, "parent", level);
            level = parent.empty() ? -1 : parent[0];
        }
    }
    out << "DETACH files_db;\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: bench_search_script DIR TAG QUERY ARCHS FILES SOURCES LIMIT "
                             "OFFSET\n");
        return 2;
    }
    SearchRequest r;
    r.dir = argv[1];
    r.tag = argv[2];
    r.query = argv[3];
    std::stringstream archs(argv[4]);
    for (std::string arch; std::getline(archs, arch, ',');)
        r.archs.push_back(arch);
    r.files = std::atoi(argv[5]) != 0;
    r.sources = std::atoi(argv[6]) != 0;
    r.limit = std::atol(argv[7]);
    r.offset = std::atol(argv[8]);

    std::ostringstream out;
    if (r.files && r.query.starts_with('/')) {
        for (const std::string& arch : r.archs)
            pathSearch(out, r, r.dir + "/" + r.tag + "-" + arch + "-files.db");
        std::fputs(out.str().c_str(), stdout);
        return 0;
    }
    for (const std::string& arch : r.archs)
        architecture(out, r, arch);
    if (r.sources) {
        out << ".open --readonly " << r.dir << "/" << r.tag << "-sources.db\n";
        setParameters(out, r);
        out << search_sql::plainStatement(search_sql::SOURCES) << ";\n";
    }
    std::fputs(out.str().c_str(), stdout);
    return 0;
}
