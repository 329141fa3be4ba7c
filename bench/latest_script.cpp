// Writes the sqlite3 shell script that runs the statements of the "$latest$TAG" page on the same
// database files, in the order and number the page runs them: each file attached once to the
// repository's source package database (the parents' source package databases, then the binary
// package databases of the repository and of its parents); the 100 latest builds; per build one
// lookup by name in each parent, and for each parent that has it a count per architecture; one
// count per own architecture; the latest two changelog entries.
// The statement texts follow src/pages/special.cpp and must be kept in step with it.
//
//   bench_latest_script DIR TAG PARENT... > script.sql   (architectures i586 and x86_64)
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kArchs = {"i586", "x86_64"};

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

class Database {
  public:
    explicit Database(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "latest_script: cannot open %s\n", file.c_str());
            std::exit(1);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Rows of `sql` with `text` bound to ?1 when given, each as its first two columns.
    std::vector<std::pair<long long, std::string>> rows(const std::string& sql,
                                                        const std::string* text = nullptr) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "latest_script: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        if (text) sqlite3_bind_text(s, 1, text->c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::pair<long long, std::string>> result;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* second = sqlite3_column_text(s, 1);
            result.emplace_back(sqlite3_column_int64(s, 0),
                                second ? reinterpret_cast<const char*>(second) : "");
        }
        sqlite3_finalize(s);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_latest_script DIR TAG PARENT...\n");
        return 2;
    }
    const std::string dir = argv[1], tag = argv[2];
    const std::vector<std::string> parents(argv + 3, argv + argc);
    auto sourcesFile = [&](const std::string& t) { return dir + "/" + t + "-sources.db"; };
    auto binaryFile = [&](const std::string& t, const std::string& a) {
        return dir + "/" + t + "-" + a + ".db";
    };

    std::ostringstream out;
    out << ".open --readonly " << sourcesFile(tag) << "\n";
    for (const std::string& t : parents)
        out << "ATTACH " << quoted(sourcesFile(t)) << " AS " << quoted(t + "_sources") << ";\n";
    for (const std::string& a : kArchs)
        out << "ATTACH " << quoted(binaryFile(tag, a)) << " AS " << quoted(tag + "_" + a) << ";\n";
    for (const std::string& t : parents)
        for (const std::string& a : kArchs)
            out << "ATTACH " << quoted(binaryFile(t, a)) << " AS " << quoted(t + "_" + a) << ";\n";

    const std::string list = "SELECT * FROM sources ORDER BY buildtime DESC LIMIT 100";
    out << list << ";\n";
    const Database own(sourcesFile(tag));
    std::vector<std::unique_ptr<Database>> upstream;
    for (const std::string& t : parents)
        upstream.push_back(std::make_unique<Database>(sourcesFile(t)));

    for (const auto& [id, name] : own.rows("SELECT id, name FROM sources ORDER BY buildtime DESC "
                                           "LIMIT 100")) {
        for (std::size_t p = 0; p < parents.size(); ++p) {
            const std::string lookup =
                "SELECT * FROM " + quoted(parents[p] + "_sources") + ".sources WHERE name=?1";
            out << ".parameter set ?1 " << quoted(name) << "\n" << lookup << ";\n";
            const auto found = upstream[p]->rows("SELECT id FROM sources WHERE name=?1", &name);
            if (found.empty()) continue;
            for (const std::string& a : kArchs)
                out << "SELECT count(*) FROM " << quoted(parents[p] + "_" + a)
                    << ".packages WHERE id_source=" << found[0].first << ";\n";
        }
        for (const std::string& a : kArchs)
            out << "SELECT count(*) FROM " << quoted(tag + "_" + a)
                << ".packages WHERE id_source=" << id << ";\n";
        out << ".parameter set ?1 " << id << "\n"
            << "SELECT * FROM changelog,packagers WHERE id_source=?1 AND "
               "changelog.id_packager=packagers.id ORDER BY changelog.time DESC LIMIT 2;\n";
    }
    std::fputs(out.str().c_str(), stdout);
    return 0;
}
