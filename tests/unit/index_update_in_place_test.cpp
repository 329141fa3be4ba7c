// A database that an update changes in place, on real SQLite files: the copy changed by the
// rows that differ holds what the same rows written afresh hold, search index included; when
// most rows of an indexed table differ, the copy gives way to a file written afresh, and a sample
// of the rows foresees that before any copy is made.
#include "database_file.h"
#include "temp_dir.h"
#include "update_in_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names of file tree nodes "nodeN" for N from `first` to `last`, with one more text in each
// tenth node so that some trigrams are rare.
std::vector<std::string> names(int first, int last) {
    std::vector<std::string> made;
    for (int n = first; n <= last; n++)
        made.push_back("node" + std::to_string(n) + (n % 10 == 0 ? "-rare" : ""));
    return made;
}

// Fills the files table of `file` with `nodes`, ids from 1, all below the root.
void fillNodes(DatabaseFile& file, const std::vector<std::string>& nodes) {
    Insert insert(file, "INSERT INTO files (id, name, parent) VALUES (?,?,-1)");
    long id = 0;
    for (const std::string& name : nodes)
        insert.integer(++id).text(name.c_str()).run();
}

// The rows fillNodes writes from `nodes`, as an update foresees them.
ForeseenTable foreseenNodes(const std::vector<std::string>& nodes) {
    return {"files", {"name", "parent"}, nodes.size(), [&nodes](std::size_t position) {
                return ForeseenRow{static_cast<long long>(position) + 1, {nodes[position], "-1"}};
            }};
}

// What must be equal between two files: the rows of the files table and of the trigram counts,
// and the rowids the full-text table finds for some texts.
std::string contentOf(const fs::path& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const Connection connection(db);
    std::string content;
    for (const char* sql :
         {"SELECT id, name FROM files ORDER BY id",
          "SELECT trigram, rows FROM files_text_trigrams ORDER BY trigram",
          "SELECT rowid FROM files_text WHERE files_text MATCH 'rare' ORDER BY 1",
          "SELECT rowid FROM files_text WHERE files_text MATCH 'new' ORDER BY 1"}) {
        Statement statement(db, sql);
        EXPECT_TRUE(statement) << sqlite3_errmsg(db);
        while (statement.step())
            for (int column = 0; column < sqlite3_column_count(statement.get()); column++) {
                const char* text = statement.text(column);
                content += std::string(text ? text : "NULL") + "|";
            }
        content += "\n";
    }
    return content;
}

} // namespace

TEST(DatabaseFileCopy, HoldsWhatTheSameRowsWrittenAfreshHoldOrGivesWayWhenMostDifferAsForeseen) {
    const struct {
        const char* label;
        std::vector<std::string> before, after;
        bool inPlace;
    } cases[] = {
        // A small table: rows gone (with them every text holding "rar"), changed and new.
        {"a small table changed", names(1, 40),
         [] {
             std::vector<std::string> after = names(1, 5);
             after.push_back("node-new");
             for (const std::string& name : names(11, 19))
                 after.push_back(name);
             return after;
         }(),
         true},
        {"no change", names(1, 40), names(1, 40), true},
        {"a few changes of many rows", names(1, 20000),
         [] {
             std::vector<std::string> after = names(1, 20000);
             after[500] = "node-new";
             after.pop_back();
             return after;
         }(),
         true},
        // Ids that move: every row after the first differs.
        {"most rows of many", names(1, 20000), names(2, 20001), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path previous = dir.path() / "previous-files.db";
        const fs::path changed = dir.path() / "changed-files.db";
        const fs::path afresh = dir.path() / "afresh-files.db";
        {
            DatabaseFile file(previous.string(), "files", 1);
            fillNodes(file, c.before);
            ASSERT_TRUE(file.finish()) << file.error();
            DatabaseFile fresh(afresh.string(), "files", 2);
            fillNodes(fresh, c.after);
            ASSERT_TRUE(fresh.finish()) << fresh.error();
        }
        EXPECT_EQ(foreseesTooManyChanged(previous.string(), foreseenNodes(c.after)), !c.inPlace);
        DatabaseFile copy(changed.string(), "files", 2, previous.string());
        fillNodes(copy, c.after);
        const bool finished = copy.finish();
        EXPECT_EQ(finished, c.inPlace) << copy.error();
        EXPECT_EQ(copy.tooManyChanges(), !c.inPlace);
        if (finished) {
            EXPECT_EQ(contentOf(changed), contentOf(afresh));
        }
    }
}
