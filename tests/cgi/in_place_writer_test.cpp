// Whole requests while another program changes a database file in place with the library's
// usual locking, as the sqlite3 shell would. The fixture's files carry no written-whole mark, so
// the CGI opens them with locks. A writer toggles devel-i586.db between two states in
// transactions that hold the file's lock a few milliseconds while the package pages and the
// search are asked again and again: every reply is the reply of one of the two states or the
// reply that says the databases cannot be read just now, never one that read fewer rows
// because a statement met the writer's lock, nor one whose statements read the two states.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kWrittenFile = "devel-i586.db";

// State B: foo-extras is a new package built from source foo that requires and provides
// capabilities, lonely is built from source foo too, and foo-tools has another summary; state A
// is the fixture as it is. Several statements of each request read the change: foo-extras among
// the packages related to foo and among those that require it (the binary package page), among
// the packages built from source foo (the source package page), among the search's packages and
// its capabilities. A page whose statements read the file before and after a commit is run
// again, so no reply combines the two states.
const std::string kToStateB =
    "INSERT INTO packages (id, name, version, release, summary, description, groupdescr, size,"
    " id_source) VALUES (6, 'foo-extras', '1.2', '3', 'Extras for foo', 'Extras of foo.',"
    " 'Applications/System', 2000, 1);"
    "INSERT INTO provided (id, name) VALUES (9, 'foo-extras');"
    "INSERT INTO provides (id_package, id_provided, provideflags, provideversion) VALUES"
    " (6, 9, 8, '1.2-3');"
    "INSERT INTO requires (id_package, id_provided, requireflags, requireversion) VALUES"
    " (6, 1, 0, '');"
    "UPDATE packages SET id_source=1 WHERE name='lonely';"
    "UPDATE packages SET summary='Tools built on foo, renewed' WHERE name='foo-tools';";
const std::string kToStateA =
    "DELETE FROM requires WHERE id_package=6; DELETE FROM provides WHERE id_package=6;"
    "DELETE FROM provided WHERE id=9; DELETE FROM packages WHERE id=6;"
    "UPDATE packages SET id_source=3 WHERE name='lonely';"
    "UPDATE packages SET summary='Tools built on foo' WHERE name='foo-tools';";

const std::string kUnavailableHeader = "Status: 503 Service Unavailable\nRetry-After: 5\n"
                                       "Content-Type: text/plain;charset=utf-8";
const std::string kUnavailableBody =
    "A package database cannot be read just now; please try again in a moment.\n";
const std::string kMessageElement = "<ovelyn><queryreply><![CDATA[<p>The package databases "
                                    "cannot be read just now. Please try again in a "
                                    "moment.</p>]]></queryreply>";

const std::vector<std::string> kQueries = {
    "repository=devel&package=foo&arch=i586",
    "repository=devel&package=foo&arch=i586&format=json",
    "repository=devel&package=foo&format=json",
    "query=foo&format=json",
};

constexpr auto kWritingTime = 2500ms;
constexpr int kMostTransactions = 400;
constexpr int kMostRequests = 2000;
constexpr auto kLockHeld = 3ms;     // within each transaction, with the file locked
constexpr auto kLockFree = 3ms;     // between two transactions
constexpr int kWriterWaitMs = 5000; // the writer's own busy timeout: it waits for the readers

// A connection of the writing program to a database file, read and write.
class WriterConnection {
  public:
    explicit WriterConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        sqlite3_busy_timeout(db_, kWriterWaitMs);
    }
    ~WriterConnection() { sqlite3_close(db_); }
    WriterConnection(const WriterConnection&) = delete;
    WriterConnection& operator=(const WriterConnection&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string reason = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw std::runtime_error("the writer's SQL fails: " + reason);
        }
    }
    // Runs `sql` and fills the search index afresh in one transaction that holds the file
    // locked for kLockHeld at least, so that readers meet the lock at any point of a request.
    void changeInOneTransaction(const std::string& sql) {
        execute("BEGIN EXCLUSIVE;" + sql + searchIndexRefills(kWrittenFile));
        std::this_thread::sleep_for(kLockHeld);
        execute("COMMIT");
    }

  private:
    sqlite3* db_ = nullptr;
};

// Toggles `file` A -> B -> A ... until kWritingTime has passed or kMostTransactions ran, and
// leaves it in state A; gives the number of transactions.
int toggleInPlace(const std::filesystem::path& file) {
    WriterConnection writer(file);
    const auto end = std::chrono::steady_clock::now() + kWritingTime;
    int transactions = 0;
    while (transactions < kMostTransactions &&
           (transactions % 2 == 1 || std::chrono::steady_clock::now() < end)) {
        writer.changeInOneTransaction(transactions % 2 == 0 ? kToStateB : kToStateA);
        ++transactions;
        std::this_thread::sleep_for(kLockFree);
    }
    return transactions;
}

// What of a reply must not change between two requests over the same data: the exit status,
// the header but for Last-Modified (every write gives the file a new time), and the body.
std::string comparable(const CgiResult& reply) {
    std::string header;
    std::size_t from = 0;
    while (from < reply.header.size()) {
        std::size_t to = reply.header.find('\n', from);
        if (to == std::string::npos) to = reply.header.size();
        const std::string line = reply.header.substr(from, to - from);
        if (!line.starts_with("Last-Modified: ")) header += line + "\n";
        from = to + 1;
    }
    return "status " + std::to_string(reply.status) + "\n" + header + "\n" + reply.body;
}

// The replies of a request for the two states, and while the file is locked for longer than
// the CGI waits (the file does not open).
struct ExpectedReplies {
    std::string stateA;
    std::string stateB;
    std::string locked;
};

bool isFormatReply(const std::string& query) {
    return query.find("format=") != std::string::npos;
}

// Whether `reply` says that the databases cannot be read just now, as the file that does not
// open does, or as a statement that fails midway does: the 503 of a reply for programs, the
// page element holding the message alone (followed by the title the page had set, if any).
bool saysCannotBeRead(const std::string& query, const CgiResult& reply,
                      const ExpectedReplies& expected) {
    if (comparable(reply) == expected.locked) return true;
    if (isFormatReply(query))
        return reply.status == 0 && reply.header == kUnavailableHeader &&
               reply.body == kUnavailableBody;
    return reply.status == 0 && reply.header.starts_with("Content-Type: text/xml") &&
           reply.body.starts_with(kMessageElement) && reply.body.ends_with("</ovelyn>\n") &&
           isWellFormedXml(reply.body) &&
           reply.body.find("<queryreply>", kMessageElement.size()) == std::string::npos;
}

class InPlaceWriter : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("packages", dir); }

    std::string ask(const std::string& query) { return comparable(runCgi(dir.path(), query)); }
    std::map<std::string, std::string> askAll() {
        std::map<std::string, std::string> replies;
        for (const std::string& query : kQueries)
            replies[query] = ask(query);
        return replies;
    }

    TempDir dir;
};

TEST_F(InPlaceWriter, EveryReplyIsOfOneStateOrSaysTheDatabaseCannotBeRead) {
    const std::filesystem::path file = dir.path() / kWrittenFile;
    std::map<std::string, ExpectedReplies> expected;
    for (const auto& [query, reply] : askAll())
        expected[query].stateA = reply;
    {
        WriterConnection writer(file);
        writer.changeInOneTransaction(kToStateB);
        for (const auto& [query, reply] : askAll())
            expected[query].stateB = reply;
        writer.execute("BEGIN EXCLUSIVE");
        for (const auto& [query, reply] : askAll())
            expected[query].locked = reply;
        writer.execute("ROLLBACK");
        writer.changeInOneTransaction(kToStateA);
    }
    for (const auto& [query, replies] : expected) {
        ASSERT_NE(replies.stateA, replies.stateB) << query;
        ASSERT_EQ(ask(query), replies.stateA) << query << ": state A does not come back";
    }

    std::map<std::string, std::map<std::string, int>> counts; // by query, by kind
    std::vector<std::string> others;
    auto writing = std::async(std::launch::async, toggleInPlace, file);
    for (int requests = 0;
         requests < kMostRequests && writing.wait_for(0s) != std::future_status::ready;
         ++requests) {
        const std::string& query = kQueries[requests % kQueries.size()];
        const CgiResult run = runCgi(dir.path(), query);
        const std::string reply = comparable(run);
        const ExpectedReplies& kinds = expected[query];
        if (reply == kinds.stateA)
            ++counts[query]["state A"];
        else if (reply == kinds.stateB)
            ++counts[query]["state B"];
        else if (saysCannotBeRead(query, run, kinds))
            ++counts[query]["cannot be read"];
        else {
            ++counts[query]["other"];
            others.push_back(query + "\n" + reply + "\nstandard error:\n" + run.err);
        }
    }
    const int transactions = writing.get();

    std::cout << transactions << " transactions of the writer\n";
    for (const auto& [query, kinds] : counts) {
        std::cout << query << ":";
        for (const auto& [kind, count] : kinds)
            std::cout << " " << kind << " " << count;
        std::cout << "\n";
    }
    EXPECT_GE(transactions, 2);
    EXPECT_TRUE(others.empty()) << others.size() << " replies of neither state, the first:\n"
                                << others.front();
}

} // namespace
