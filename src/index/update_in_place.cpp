// Changing a copy of a repository database into the rows a full run writes.
#include "update_in_place.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <vector>

#include "database.h"
#include "generations.h"
#include "layout_version.h"
#include "utf8.h"

namespace {

// The temporary tables of the comparison, beside the row tables (which carry the main names),
// by the prefixes of their names: for each row table the rowids of main's rows to delete and
// of the temporary rows to insert, for each full-text table the texts of the rows that changed
// and the vocabularies of both.
constexpr char GONE_PREFIX[] = "ovelyn_gone_";
constexpr char CAME_PREFIX[] = "ovelyn_came_";
constexpr char CHANGED_PREFIX[] = "ovelyn_changed_";
constexpr char TERMS_PREFIX[] = "ovelyn_terms_"; // the vocabulary of a full-text table of main

// Changing rows of a full-text table one by one costs more than filling it afresh once they
// are a large part of it: when more than a quarter of the rows of a table with a full-text
// table change, and more than this many, the database is written afresh instead.
constexpr long MANY_CHANGED_ROWS = 10000;

bool tooManyOf(long changed, long rows) {
    return changed > MANY_CHANGED_ROWS && changed > rows / 4;
}

// The rows compared to foresee a table's changes: enough to tell a quarter from most or few.
constexpr std::size_t FORESEEING_SAMPLE = 128;

bool execute(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The rows of `sql`, each as the texts of its first `columns` columns.
std::vector<std::vector<std::string>> textRows(sqlite3* db, const std::string& sql, int columns) {
    std::vector<std::vector<std::string>> rows;
    Statement statement(db, sql);
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int i = 0; i < columns; i++) {
            const char* text = statement.text(i);
            row.emplace_back(text ? text : "");
        }
    }
    return rows;
}

// A name of the schema as an identifier and as a string literal (no name holds a quote).
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}
std::string literal(const std::string& name) {
    return "'" + name + "'";
}

// `names` joined by ", ", each after `prefix`.
std::string listOf(const std::vector<std::string>& names, const std::string& prefix = "") {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + prefix + quoted(name);
    return list;
}

// A full-text table of the main schema, with the table its text comes from.
struct TextIndex {
    std::string name;
    std::string content;
    std::string declaration;
    std::vector<std::string> columns;
};

// A table the writers fill: its stored columns, and whether its rowid is one of them.
struct RowTable {
    std::string name;
    std::string declaration;
    std::vector<std::string> columns;
    bool rowidIsColumn = false;
};

struct MainSchema {
    std::vector<RowTable> rowTables;
    std::vector<TextIndex> textIndexes;
};

bool hasTable(sqlite3* db, const std::string& name) {
    Statement found(db, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1");
    found.bind(1, name);
    return found && sqlite3_step(found.get()) == SQLITE_ROW;
}

// The tables of the main schema: the virtual ones, the tables that belong to them (their shadow
// tables and the search index's own, all named after them), and the rest, which the writers fill.
MainSchema mainSchema(sqlite3* db) {
    static const std::regex CONTENT("content='([^']*)'");
    MainSchema schema;
    std::vector<std::string> virtualNames;
    std::vector<std::vector<std::string>> plain;
    for (std::vector<std::string>& table :
         textRows(db,
                  "SELECT name, sql FROM main.sqlite_schema WHERE type = 'table' AND name "
                  "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                  2)) {
        if (!table[1].starts_with("CREATE VIRTUAL TABLE")) {
            plain.push_back(std::move(table));
            continue;
        }
        virtualNames.push_back(table[0]);
        std::smatch content;
        if (table[1].find("fts5(") == std::string::npos ||
            !std::regex_search(table[1], content, CONTENT))
            continue;
        TextIndex index{table[0], content[1], table[1], {}};
        for (const auto& column : textRows(
                 db, "SELECT name FROM pragma_table_info(" + literal(index.name) + ", 'main')", 1))
            index.columns.push_back(column[0]);
        schema.textIndexes.push_back(std::move(index));
    }
    for (const std::vector<std::string>& table : plain) {
        bool belongs = false;
        for (const std::string& name : virtualNames)
            belongs = belongs || table[0].starts_with(name + "_");
        if (belongs) continue;
        RowTable rows{table[0], table[1], {}, false};
        // Generated columns (hidden 2 and 3) are computed from the others: not compared, not
        // inserted.
        for (const auto& column :
             textRows(db,
                      "SELECT name, type = 'INTEGER' AND pk = 1 AND (SELECT count(*) FROM "
                      "pragma_table_info(" +
                          literal(rows.name) +
                          ", 'main') WHERE pk > 0) = 1 FROM "
                          "pragma_table_xinfo(" +
                          literal(rows.name) + ", 'main') WHERE hidden = 0",
                      2)) {
            rows.columns.push_back(column[0]);
            rows.rowidIsColumn = rows.rowidIsColumn || column[1] == "1";
        }
        schema.rowTables.push_back(std::move(rows));
    }
    return schema;
}

// The condition under which row m of main and row t of the temporary table differ.
std::string differs(const RowTable& table) {
    std::string condition;
    for (const std::string& column : table.columns)
        condition += (condition.empty() ? "" : " OR ") + std::string("m.") + quoted(column) +
                     " IS NOT t." + quoted(column);
    return condition;
}

// The statements that tell `index` of the rows of its content table listed in `rowids` and
// note their texts among those of the changed rows; `command` is "'delete', " or empty.
std::string tellTextIndex(const TextIndex& index, const std::string& rowids,
                          const std::string& command) {
    const std::string columns = listOf(index.columns);
    const std::string from =
        " FROM main." + quoted(index.content) + " WHERE rowid IN (SELECT r FROM " + rowids + ");";
    return "INSERT INTO main." + quoted(index.name) + "(" +
           (command.empty() ? "" : quoted(index.name) + ", ") + "rowid, " + columns + ") SELECT " +
           command + "rowid, " + columns + from + "INSERT INTO temp." +
           quoted(CHANGED_PREFIX + index.name) + "(" + columns + ") SELECT " + columns + from;
}

std::string setOf(const char* prefix, const RowTable& table) {
    return "temp." + quoted(prefix + table.name);
}

// Lists the rowids of the rows of main's `table` that the temporary one of its name lacks or
// holds otherwise, and those of the temporary rows that main lacks or holds otherwise.
bool markDifferences(sqlite3* db, const RowTable& table, std::string& error) {
    const std::string name = quoted(table.name);
    const std::string condition = differs(table);
    const std::string gone = setOf(GONE_PREFIX, table), came = setOf(CAME_PREFIX, table);
    return execute(db,
                   "CREATE TABLE " + gone + " (r INTEGER PRIMARY KEY); CREATE TABLE " + came +
                       " (r INTEGER PRIMARY KEY); INSERT INTO " + gone +
                       " SELECT m.rowid FROM main." + name + " AS m LEFT JOIN temp." + name +
                       " AS t ON t.rowid = m.rowid WHERE t.rowid IS NULL OR " + condition +
                       "; INSERT INTO " + came + " SELECT t.rowid FROM temp." + name +
                       " AS t LEFT JOIN main." + name +
                       " AS m ON m.rowid = t.rowid WHERE m.rowid IS NULL OR " + condition + ";",
                   error);
}

// Whether the rows marked of `table` are too many to change its full-text tables row by row.
bool tooManyChanged(sqlite3* db, const MainSchema& schema, const RowTable& table) {
    bool indexed = false;
    for (const TextIndex& index : schema.textIndexes)
        indexed = indexed || index.content == table.name;
    if (!indexed) return false;
    Statement counts(db, "SELECT (SELECT count(*) FROM " + setOf(GONE_PREFIX, table) +
                             ") + (SELECT count(*) FROM " + setOf(CAME_PREFIX, table) +
                             "), (SELECT count(*) FROM temp." + quoted(table.name) + ")");
    if (!counts || sqlite3_step(counts.get()) != SQLITE_ROW) return false;
    return tooManyOf(static_cast<long>(counts.integer(0)), static_cast<long>(counts.integer(1)));
}

// Changes main's `table` into the temporary one of its name by the rows marked.
bool changeTable(sqlite3* db, const MainSchema& schema, const RowTable& table, std::string& error) {
    const std::string name = quoted(table.name);
    const std::string gone = setOf(GONE_PREFIX, table), came = setOf(CAME_PREFIX, table);
    std::string sql;
    for (const TextIndex& index : schema.textIndexes)
        if (index.content == table.name) sql += tellTextIndex(index, gone, "'delete', ");
    const std::string columns = (table.rowidIsColumn ? "" : "rowid, ") + listOf(table.columns);
    sql += "DELETE FROM main." + name + " WHERE rowid IN (SELECT r FROM " + gone + ");" +
           "INSERT INTO main." + name + "(" + columns + ") SELECT " + columns + " FROM temp." +
           name + " WHERE rowid IN (SELECT r FROM " + came + ");";
    for (const TextIndex& index : schema.textIndexes)
        if (index.content == table.name) sql += tellTextIndex(index, came, "");
    return execute(db, sql, error);
}

// Sets X_trigrams and X_pairs of `index` (where main has them) for every trigram of the texts
// that came or went: the number of rows holding it, and its pairs, as long as a row holds it.
bool recountTrigrams(sqlite3* db, const TextIndex& index, std::string& error) {
    const std::string changedTerms = "temp." + quoted(CHANGED_PREFIX + index.name + "_terms");
    const std::string terms = "temp." + quoted(TERMS_PREFIX + index.name);
    const std::string present =
        " FROM " + changedTerms + " AS c CROSS JOIN " + terms + " AS v ON v.term = c.term";
    std::string sql = "CREATE VIRTUAL TABLE " + changedTerms + " USING fts5vocab('temp', '" +
                      CHANGED_PREFIX + index.name + "', 'row'); CREATE VIRTUAL TABLE " + terms +
                      " USING fts5vocab('main', '" + index.name + "', 'row');";
    const std::string trigrams = index.name + "_trigrams";
    if (hasTable(db, trigrams))
        sql += "DELETE FROM main." + quoted(trigrams) + " WHERE trigram IN (SELECT term FROM " +
               changedTerms + "); INSERT INTO main." + quoted(trigrams) + " SELECT v.term, v.doc" +
               present + ";";
    const std::string pairs = index.name + "_pairs";
    if (hasTable(db, pairs))
        sql += "DELETE FROM main." + quoted(pairs) +
               " WHERE (pair, trigram) IN (SELECT substr(term, 1, 2), term FROM " + changedTerms +
               " UNION SELECT substr(term, 2, 2), term FROM " + changedTerms +
               "); INSERT INTO main." + quoted(pairs) + " SELECT substr(v.term, 1, 2), v.term" +
               present + " UNION SELECT substr(v.term, 2, 2), v.term" + present +
               " WHERE true ON CONFLICT DO NOTHING;";
    return execute(db, sql, error);
}

// The declaration of a temporary full-text table that holds the texts of `index`'s changed rows
// itself, split into tokens as `index` splits them.
std::string changedTextTable(const TextIndex& index) {
    static const std::regex OWN_OPTIONS(",\\s*content(_rowid)?='[^']*'");
    std::string declaration = std::regex_replace(index.declaration, OWN_OPTIONS, "");
    const std::size_t using_ = declaration.find(" USING ");
    return "CREATE VIRTUAL TABLE temp." + quoted(CHANGED_PREFIX + index.name) +
           declaration.substr(using_) + ";";
}

// Drops every temporary table: the vocabularies before the full-text tables they read, those
// (with their own tables) before the rest.
bool dropTemporaryTables(sqlite3* db, std::string& error) {
    for (const char* which : {"sql LIKE 'CREATE VIRTUAL TABLE%fts5vocab%'",
                              "sql LIKE 'CREATE VIRTUAL TABLE%'", "true"}) {
        std::string drops;
        for (const auto& table :
             textRows(db,
                      std::string("SELECT name FROM temp.sqlite_schema WHERE type = 'table' "
                                  "AND ") +
                          which,
                      1))
            drops += "DROP TABLE temp." + quoted(table[0]) + ";";
        if (!execute(db, drops, error)) return false;
    }
    return true;
}

} // namespace

Connection openWrittenDatabase(const std::string& path, std::string& error) {
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    Connection db(opened);
    if (rc != SQLITE_OK) error = "cannot read " + path + ": " + sqlite3_errmsg(db.get());
    return db;
}

std::string whyNotChangeableInPlace(const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0) return "no database " + path;
    std::string error;
    const Connection db = openWrittenDatabase(path, error);
    if (!error.empty()) return error;
    Statement mark(db.get(), "PRAGMA application_id");
    if (!mark || sqlite3_step(mark.get()) != SQLITE_ROW)
        return "cannot read " + path + ": " + sqlite3_errmsg(db.get());
    if (!isWrittenWhole(static_cast<std::uint32_t>(sqlite3_column_int64(mark.get(), 0))))
        return path + " was not written by ovelyn-index";
    if (layoutVersionOf(db.get(), "main") != SCHEMA_LAYOUT_VERSION)
        return path + " is of an older layout";
    return "";
}

bool createRowTables(sqlite3* db, std::string& error) {
    static const std::regex TABLE_NAME("^CREATE TABLE ");
    const MainSchema schema = mainSchema(db);
    std::string sql;
    for (const RowTable& table : schema.rowTables)
        sql += std::regex_replace(table.declaration, TABLE_NAME, "CREATE TABLE temp.") + ";";
    return execute(db, sql, error);
}

InPlaceChange applyRowDifferences(sqlite3* db, std::string& error) {
    const MainSchema schema = mainSchema(db);
    for (const RowTable& table : schema.rowTables)
        if (!markDifferences(db, table, error)) return InPlaceChange::FAILED;
    for (const RowTable& table : schema.rowTables)
        if (tooManyChanged(db, schema, table)) return InPlaceChange::TOO_MANY;
    std::string tables;
    for (const TextIndex& index : schema.textIndexes)
        tables += changedTextTable(index);
    if (!execute(db, tables, error)) return InPlaceChange::FAILED;
    for (const RowTable& table : schema.rowTables)
        if (!changeTable(db, schema, table, error)) return InPlaceChange::FAILED;
    for (const TextIndex& index : schema.textIndexes)
        if (!recountTrigrams(db, index, error)) return InPlaceChange::FAILED;
    return dropTemporaryTables(db, error) ? InPlaceChange::DONE : InPlaceChange::FAILED;
}

bool foreseesTooManyChanged(const std::string& path, const ForeseenTable& table) {
    if (table.rows == 0) return false;
    std::string error;
    const Connection db = openWrittenDatabase(path, error);
    if (!error.empty()) return false;
    Statement stored(db.get(), "SELECT " + listOf(table.columns) + " FROM main." +
                                   quoted(table.name) + " WHERE rowid = ?1");
    if (!stored) return false;
    const std::size_t samples = std::min(table.rows, FORESEEING_SAMPLE);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < samples; i++) {
        const ForeseenRow row = table.row((2 * i + 1) * table.rows / (2 * samples));
        stored.bindInteger(1, row.rowid);
        bool same = sqlite3_step(stored.get()) == SQLITE_ROW;
        for (std::size_t column = 0; same && column < row.values.size(); column++) {
            const char* text = stored.text(static_cast<int>(column));
            const std::optional<std::string>& value = row.values[column];
            if (!value || !text) {
                same = !value && !text;
                continue;
            }
            const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(*value);
            same = (converted ? *converted : *value) == text;
        }
        differing += same ? 0 : 1;
        stored.reset();
    }
    // A row that differs is one row gone and one come, as the comparison counts them.
    const long rows = static_cast<long>(table.rows);
    return tooManyOf(2 * rows * static_cast<long>(differing) / static_cast<long>(samples), rows);
}
