// Generates a distribution-scale repository for the benchmarks: the databases of the product
// schema (src/db/schema.sql) for a repository "devel" and, on request, its parents, plus a
// tarnwick.conf naming them. Deterministic: the same options give the same files.
//
//   bench_generate_distribution OUTDIR [--scale F] [--sources N] [--packages N] [--files N]
//                               [--provides N] [--requires N] [--parents N] [--seed N]
//
// Defaults: 20,000 source packages, 50,000 binary packages and 2,000,000 file-list nodes per
// architecture, architectures i586 and x86_64, about 8 provides and 12 requires per package, no
// parents. --scale multiplies the three counts. --parents 2 adds devel-parent1 and devel-parent2
// (source and binary package databases, no file lists), named as devel's PARENTs in
// tarnwick-parents.conf, for the "$latest$devel" and package pages; tarnwick.conf names devel
// alone.
//
// Texts planted for the benchmark queries: "library" is common, "zephyrine" appears in the
// summaries of exactly three source packages and their main binary packages.
#include <sqlite3.h>

#include "database.h"
#include "generations.h"
#include "layout_version.h"
#include "schema.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- options ---------------------------------------------------------------------------------

struct Options {
    fs::path out;
    // The first three numbers are the counts before scaling; parseOptions replaces them with the
    // scaled values, so the rest of the program reads final counts here.
    int sources = 20000;
    int packages = 50000; // per architecture
    long files = 2000000; // nodes per architecture
    // The middle of a range: writeBinaries draws from three below to three above this number for
    // each package, so the default 8 gives 5 to 11.
    int providesPerPackage = 8;
    // Also the middle of a range, four to either side, so the default 12 gives 8 to 16
    // requirements.
    int requiresPerPackage = 12;
    int parents = 0;
    std::uint64_t seed = 20240611;
};

// Exits with status 2, which tells a wrong command line apart from the status 1 that fail and exec
// use while writing.
[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: bench_generate_distribution OUTDIR [--scale F] [--sources N] "
                         "[--packages N] [--files N] [--provides N] [--requires N] [--parents N] "
                         "[--seed N]\n");
    std::exit(2);
}

// Reads the options in pairs of key and value after OUTDIR, then scales and bounds the counts. A
// repeated option takes its last value, and text that atoi or atol cannot read counts as 0, which
// the bounds below raise again for the three scaled counts.
Options parseOptions(int argc, char** argv) {
    if (argc < 2) usage();
    Options o;
    o.out = argv[1];
    double scale = 1.0;
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        // Each option takes a value, so a key at the very end of the command line leads to the
        // usage text instead of a read past the arguments.
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (key == "--scale")
            scale = std::atof(value);
        else if (key == "--sources")
            o.sources = std::atoi(value);
        else if (key == "--packages")
            o.packages = std::atoi(value);
        else if (key == "--files")
            o.files = std::atol(value);
        else if (key == "--provides")
            o.providesPerPackage = std::atoi(value);
        else if (key == "--requires")
            o.requiresPerPackage = std::atoi(value);
        else if (key == "--parents")
            o.parents = std::atoi(value);
        else if (key == "--seed")
            o.seed = std::strtoull(value, nullptr, 10);
        else
            usage();
    }
    // Scaling waits until the loop is done, so --scale acts the same before or after the counts it
    // multiplies. With --scale 0.01 the defaults become 200 sources, 500 packages and 20,000 file
    // nodes; a scale of 0.0001 would give 2 sources and is raised to 3.
    o.sources = std::max(3, static_cast<int>(o.sources * scale));
    // makeBinaries gives each source a main package, so there cannot be fewer packages than
    // sources. The scaled source count from the line above is the lower bound.
    o.packages = std::max(o.sources, static_cast<int>(o.packages * scale));
    // At least four nodes for each package, counted with the package number already scaled: 500
    // packages need at least 2,000 nodes.
    o.files = std::max<long>(o.packages * 4L, static_cast<long>(o.files * scale));
    o.parents = std::clamp(o.parents, 0, 2);
    return o;
}

// ---- deterministic randomness ----------------------------------------------------------------

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class Random {
  public:
    // One instance is passed by reference through the whole run, so each draw moves the sequence
    // on for everything generated later. Adding, removing or reordering a draw changes the output
    // from that point on.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state only steps by an odd constant, which takes it through all 64-bit values before
        // it repeats. The shifts and multiplications below mix a copy, and the state itself stays
        // unmixed.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number from lo to hi, both included.
    long range(long lo, long hi) { return lo + static_cast<long>(next() % (hi - lo + 1)); }
    // Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor is 2 to the
    // power -53. The result lies from 0 up to but not including 1, so p = 0 is never true and p =
    // 1 is true each time.
    bool chance(double p) { return (next() >> 11) * (1.0 / 9007199254740992.0) < p; }
    // The list must not be empty, since its size is the divisor. The result refers into the list
    // and is valid as long as the list is.
    template <class T> const T& pick(const std::vector<T>& items) {
        return items[next() % items.size()];
    }

  private:
    std::uint64_t state_;
};

// ---- texts -----------------------------------------------------------------------------------

const std::vector<std::string> kWords = {
    "the",         "and",           "for",         "with",
    "library",     "files",         "support",     "program",
    "data",        "tool",          "development", "package",
    "this",        "that",          "provides",    "which",
    "system",      "applications",  "python",      "module",
    "shared",      "file",          "used",        "can",
    "from",        "are",           "utility",     "perl",
    "interface",   "network",       "server",      "client",
    "graphical",   "user",          "desktop",     "documentation",
    "command",     "line",          "based",       "written",
    "fast",        "simple",        "small",       "free",
    "open",        "source",        "format",      "text",
    "image",       "audio",         "video",       "devel",
    "headers",     "bindings",      "engine",      "kernel",
    "driver",      "plugin",        "plugins",     "framework",
    "toolkit",     "gtk",           "qt",          "gnome",
    "kde",         "xml",           "json",        "http",
    "web",         "database",      "sql",         "compression",
    "archive",     "encryption",    "security",    "font",
    "fonts",       "theme",         "icons",       "language",
    "compiler",    "interpreter",   "runtime",     "java",
    "ruby",        "lua",           "rust",        "scientific",
    "numerical",   "math",          "statistics",  "game",
    "games",       "editor",        "terminal",    "shell",
    "scripts",     "configuration", "daemon",      "service",
    "monitor",     "logging",       "backup",      "printing",
    "scanner",     "camera",        "bluetooth",   "wireless",
    "usb",         "filesystem",    "disk",        "memory",
    "performance", "testing",       "debugging",   "profiling",
    "build",       "make",          "version",     "control",
    "email",       "chat",          "browser",     "viewer",
    "player",      "converter",     "parser",      "generator",
    "manager",     "daemons",       "protocol",    "streaming",
    "rendering",   "opengl",        "vulkan",      "wayland",
    "x11",         "terminal",      "unicode",     "locale",
    "translation", "spell",         "dictionary",  "calendar",
    "contacts",    "office",        "spreadsheet", "presentation",
    "pdf",         "postscript",    "markdown",    "latex",
    "typesetting", "music",         "synthesizer", "midi",
    "radio",       "satellite",     "astronomy",   "chemistry",
    "biology",     "geography",     "maps",        "gps",
    "weather",     "clock",         "timer",       "accessibility",
    "speech",      "input",         "keyboard",    "mouse",
    "touchpad",    "tablet",        "printer",     "virtual",
    "machine",     "container",     "cloud",       "cluster",
    "parallel",    "threads",       "async",       "events",
    "signals",     "widgets",       "layout",      "canvas",
    "vector",      "raster",        "bitmap",      "color",
    "palette",     "sound",         "mixer",       "effects",
    "filters",     "codec",         "codecs",      "metadata",
    "tags",        "search",        "index",       "cache",
    "proxy",       "firewall",      "router",      "dns",
    "dhcp",        "ldap",          "kerberos",    "authentication",
    "certificate", "ssl",           "tls",         "ssh",
    "ftp",         "rsync",         "sync",        "mirror",
    "repository",  "packages",      "rpm",         "installer",
    "updates",     "utilities",     "extensions",  "addons",
    "modules",     "components",    "examples",    "tutorial",
    "manual",      "reference",     "api",         "abi",
    "static",      "dynamic",       "loader",      "linker",
    "assembler",   "debugger",      "emulator",    "simulator",
    "benchmark",   "stress",        "hardware",    "firmware",
    "bios",        "boot",          "init",        "session",
    "login",       "password",      "keyring",     "wallet",
    "notes",       "todo",          "tasks",       "project",
    "planning",    "diagram",       "chart",       "graph",
    "plot",        "visualization", "animation",   "3d",
    "modeling",    "cad",           "printing",    "labels",
    "barcode",     "qrcode",        "ocr",         "handwriting",
    "recognition", "learning",      "neural",      "network",
    "inference",   "training",      "dataset",     "query",
    "report",      "export",        "import",      "backend",
    "frontend",    "daemon",        "wrapper",     "helper",
    "common",      "core",          "base",        "extra",
    "legacy",      "compat",        "next",        "classic",
    "lite",        "full",          "minimal",     "portable",
};

// Word `rank` of a Zipf-like choice: small ranks are much more frequent.
const std::string& zipfWord(Random& random) {
    // A fraction from 0 up to but not including 1, made from 53 random bits in the same way as in
    // Random::chance.
    const double u = (random.next() >> 11) * (1.0 / 9007199254740992.0);
    // Raising the number of words to a power between 0 and 1 spreads the choices evenly over the
    // logarithm of the rank. With 100 words, u = 0.5 gives 10 and so rank 9, which means half of
    // the choices fall on the first nine words. The power is at least 1, so subtracting 1 cannot
    // wrap below zero. The order of kWords therefore decides how common a word is: "library", in
    // fifth place, turns up often.
    const std::size_t rank = static_cast<std::size_t>(std::pow(kWords.size(), u)) - 1;
    // Keeps the index inside the list even if the power is rounded upwards.
    return kWords[std::min(rank, kWords.size() - 1)];
}

// A sentence of words between `minLength` and `maxLength` characters, without a final period.
std::string words(Random& random, std::size_t minLength, std::size_t maxLength) {
    std::string text;
    // The length is drawn once, before the loop; drawing it in the loop condition would favour
    // short texts and use up more random numbers.
    const std::size_t length = random.range(minLength, maxLength);
    // Words are added whole, so the text reaches the drawn length and may pass it by part of the
    // last word. Callers ask for at least 5 characters, so the result is not empty and its first
    // character can be changed.
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += zipfWord(random);
    }
    return text;
}

// Joins sentences from words() until the drawn length is reached; the last sentence is kept whole,
// so the text can be longer than that. About one sentence in five starts on a new line, which
// gives descriptions of several lines.
std::string description(Random& random) {
    std::string text;
    const std::size_t length = random.range(200, 900);
    while (text.size() < length) {
        if (!text.empty()) text += random.chance(0.2) ? "\n" : " ";
        std::string sentence = words(random, 40, 120);
        // toupper is undefined for negative values, hence the cast to unsigned char first. A
        // sentence that starts with "3d" stays as it is.
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        text += sentence + ".";
    }
    return text;
}

// makeName strings two to four of these together. The 40 entries allow over 2.6 million
// combinations even without prefixes, so names already taken are rare at the default size; a much
// shorter list would make its loop retry more often.
const std::vector<std::string> kSyllables = {
    "ka",  "lo",  "mi",  "ne",  "ru",  "sa",  "te",  "vo",  "zu",  "bri",
    "cla", "dro", "fen", "gla", "hop", "jin", "kor", "lum", "mar", "nix",
    "orb", "pex", "qua", "ros", "sil", "tor", "umb", "vex", "wen", "xal",
    "yor", "zed", "ar",  "el",  "in",  "on",  "ul",  "ber", "cet", "dax",
};

const std::vector<std::string> kGroups = {
    "System/Libraries",
    "System/Base",
    "System/Servers",
    "System/Kernel",
    "Development/Libraries",
    "Development/Tools",
    "Development/Languages",
    "Documentation",
    "Applications/Editors",
    "Applications/Internet",
    "Applications/Multimedia",
    "Applications/Office",
    "Applications/Science",
    "Applications/System",
    "Graphical Desktop/GNOME",
    "Graphical Desktop/KDE",
    "Graphical Desktop/Other",
    "Games/Puzzles",
    "Games/Arcade",
    "Networking/Daemons",
};

const std::vector<std::string> kLicenses = {"GPLv2+",  "GPLv3+",  "LGPLv2+",  "MIT",          "BSD",
                                            "ASL 2.0", "MPLv2.0", "Artistic", "Public Domain"};

// writeFiles ships one .mo file for each entry here, so a main package with translations gets 39
// extra files, and a longer list uses up more of the file budget.
const std::vector<std::string> kLanguages = {
    "ar", "bg",    "ca", "cs", "da", "de", "el", "en_GB", "eo", "es", "et", "eu",    "fi",
    "fr", "gl",    "he", "hr", "hu", "id", "it", "ja",    "ko", "lt", "nb", "nl",    "pl",
    "pt", "pt_BR", "ro", "ru", "sk", "sl", "sr", "sv",    "tr", "uk", "vi", "zh_CN", "zh_TW",
};

// The order matters: makeBinaries gives a source's k-th further package the suffix at index k, and
// index 0 stands for the main package. binarySummary, binaryGroup, capabilities and writeFiles
// compare against these exact strings, so a renamed suffix would fall through to their general
// case.
const std::vector<std::string> kSuffixes = {"",      "-devel",  "-debug", "-doc",
                                            "-libs", "-common", "-tools", "-data"};

// ---- the distribution's packages -------------------------------------------------------------

struct SourcePackage {
    // Unique among the sources, because makeName refuses names already taken. Binary package
    // names, paths and capabilities are built from it.
    std::string name;
    int epoch;
    std::string version;
    // A whole number as text; parentSources reads it back with atoi to lower it.
    std::string release;
    std::string summary;
    std::string description;
    std::string url;
    std::string license;
    std::string group;
    // Seconds since 1970. It is also the time of the newest changelog entry.
    long buildtime;
};

struct BinaryPackage {
    std::string name;
    // Empty for the main package. It is kept next to the full name so that later steps can choose
    // by kind and cut the suffix off again.
    std::string suffix; // one of kSuffixes, or "-extraN"
    // Counts from 0, while the databases count from 1, so this plus 1 is the id_source that
    // matches the row in the sources database.
    int source;         // index into the sources
};

// Draws names until one is not yet in `taken`, and adds it there. The same set must be passed for
// all names that have to differ from each other.
std::string makeName(Random& random, std::unordered_set<std::string>& taken) {
    // The repeated empty strings are weights: five of the ten entries are empty, so about half of
    // the names have no prefix.
    static const std::vector<std::string> prefixes = {"",    "",        "",      "",     "",
                                                      "lib", "python-", "perl-", "gtk-", "ruby-"};
    for (;;) {
        std::string name = random.pick(prefixes);
        const int syllables = static_cast<int>(random.range(2, 4));
        for (int i = 0; i < syllables; ++i)
            name += random.pick(kSyllables);
        if (random.chance(0.15)) name += std::to_string(random.range(2, 9));
        // insert reports false in `second` when the name was there already, and the loop then
        // starts over with a fresh name.
        if (taken.insert(name).second) return name;
    }
}

std::string makeVersion(Random& random) {
    std::string v = std::to_string(random.range(0, 12)) + "." + std::to_string(random.range(0, 40));
    if (random.chance(0.6)) v += "." + std::to_string(random.range(0, 20));
    return v;
}

std::vector<SourcePackage> makeSources(const Options& o, Random& random) {
    std::unordered_set<std::string> taken;
    std::vector<SourcePackage> sources;
    sources.reserve(o.sources);
    for (int i = 0; i < o.sources; ++i) {
        SourcePackage s;
        s.name = makeName(random, taken);
        s.epoch = random.chance(0.05) ? 1 : 0;
        s.version = makeVersion(random);
        s.release = std::to_string(random.range(1, 12));
        s.summary = words(random, 25, 70);
        s.summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.summary[0])));
        // Plants the rare search word at evenly spaced positions. With 20,000 sources the step is
        // 6667, so the sources at index 7, 6674 and 13341 match, and the next match would be
        // 20008, past the end. The word is not in kWords, so random text does not add further
        // hits. It is appended after the summary was drawn and uses no random number.
        if (i % (o.sources / 3 + 1) == 7) s.summary += " for zephyrine";
        s.description = description(random);
        s.url = "https://" + s.name + ".example.org/" + (random.chance(0.5) ? "download/" : "");
        s.license = random.pick(kLicenses);
        s.group = random.pick(kGroups);
        s.buildtime = 1500000000L + static_cast<long>(random.range(0, 220000000));
        sources.push_back(std::move(s));
    }
    return sources;
}

// The binary packages built from the sources: the main package of every source first, then
// further packages of random sources until there are `count`.
std::vector<BinaryPackage> makeBinaries(const Options& o, const std::vector<SourcePackage>& sources,
                                        Random& random) {
    std::vector<BinaryPackage> binaries;
    binaries.reserve(o.packages);
    // How many packages each source has so far. It starts at 1 because the main package, index 0
    // of kSuffixes, is added for each source in the loop below.
    std::vector<int> built(sources.size(), 1);
    // The main packages come first and in source order, so binary package i belongs to source i
    // for as long as i is below the number of sources.
    for (int s = 0; s < static_cast<int>(sources.size()); ++s)
        binaries.push_back({sources[s].name, "", s});
    // Needs at least one source, since the range would otherwise be empty. The total is exact: one
    // package is added per round until it is reached.
    while (static_cast<int>(binaries.size()) < o.packages) {
        const int s = static_cast<int>(random.range(0, sources.size() - 1));
        // Suffixes are used up in order for each source. The first further package has k = 1 and
        // becomes "-devel", the second "-debug", the seventh "-data"; with k = 8 the list is
        // exhausted and the name ends in "-extra8". A source therefore never gets the same suffix
        // twice.
        const int k = built[s]++;
        const std::string suffix =
            k < static_cast<int>(kSuffixes.size()) ? kSuffixes[k] : "-extra" + std::to_string(k);
        binaries.push_back({sources[s].name + suffix, suffix, s});
    }
    return binaries;
}

// ---- database writing ------------------------------------------------------------------------

void fail(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "generate: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

// Runs one or several statements separated by semicolons and ends the program at the first that
// fails. The message shows at most 200 characters of the SQL, as a schema section can be long.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "generate: %s\n  in: %.200s\n", error, sql.c_str());
        std::exit(1);
    }
}

// A database being written: created afresh with the tables of its kind, filled inside one
// transaction, then indexed and closed.
class Writer {
  public:
    Writer(const fs::path& file, const std::string& kind, int generation)
        : schema_(schemaSection(kind)) {
        if (!schema_) fail(nullptr, "the schema has no section " + kind);
        // A database left by an earlier run would make the creation of the tables clash with the
        // old ones. A file that does not exist is no error here.
        fs::remove(file);
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) fail(db_, "open " + file.string());
        // Without a journal and without waiting for the disk, the bulk load is much faster, but a
        // crash can leave a broken file and nothing can be rolled back. That is acceptable because
        // the file can be generated again. The page size has to be set before the first table is
        // created, as it is fixed from then on.
        exec(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=4096;");
        // Written once and never changed after, like the files of ovelyn-index: marked so, and
        // stamped with the generation of its repository's files, so that the pages compare them.
        exec(db_, std::string("PRAGMA ") + GENERATION_FIELD.pragma + "=" +
                      std::to_string(stampedApplicationId(generation)));
        exec(db_, std::string("PRAGMA ") + LAYOUT_FIELD.pragma + "=" +
                      std::to_string(SCHEMA_LAYOUT_VERSION));
        exec(db_, schema_->tables);
        // One transaction around the rows; otherwise SQLite would commit after each insert, which
        // is far slower for millions of rows.
        exec(db_, "BEGIN");
    }
    // Finishes the database, so the file is complete only once the Writer has gone out of scope. A
    // failure in any of these SQL steps ends the program through exec.
    ~Writer() {
        // The statements go first, because sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        exec(db_, "COMMIT");
        // Runs after the commit, since this part of the schema works from the rows already
        // present. ANALYZE follows it so that the statistics for the query planner cover what it
        // creates.
        exec(db_, schema_->fromRows);
        exec(db_, "ANALYZE");
        sqlite3_close(db_);
    }
    // The destructor closes the connection and finalizes the statements, so a copy would do both a
    // second time.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The Writer owns the statement and finalizes it in its destructor. Callers must not finalize
    // it themselves or use it after the Writer is gone. A statement that does not fit the schema
    // ends the program here, before the rows are written.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail(db_, sql);
        statements_.push_back(s);
        return s;
    }

  private:
    const SchemaSection* schema_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Binds the values in order and runs one insert.
class Row {
  public:
    // Meant to be used as a temporary: the values are chained with << and the insert runs when the
    // temporary is destroyed at the end of the statement. A named Row would delay its insert to
    // the end of its scope.
    explicit Row(sqlite3_stmt* s) : s_(s) {}
    // Takes int and long as well, by conversion, so the callers can mix them freely.
    Row& operator<<(long long v) {
        sqlite3_bind_int64(s_, ++i_, v);
        return *this;
    }
    Row& operator<<(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. That is necessary: strings built
        // inside the chain are created after the Row and so are destroyed before it, which means
        // they no longer exist when the destructor runs the insert.
        sqlite3_bind_text(s_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Runs the insert and makes the statement ready for the next Row. sqlite3_reset keeps the old
    // bindings, so each Row has to supply a value for each placeholder; a missing one would
    // silently repeat the value of the previous row.
    ~Row() {
        if (sqlite3_step(s_) != SQLITE_DONE) fail(sqlite3_db_handle(s_), "insert");
        sqlite3_reset(s_);
    }

  private:
    sqlite3_stmt* s_;
    // SQLite numbers placeholders from 1, so the counter is raised before each binding.
    int i_ = 0;
};

// ---- source package database -----------------------------------------------------------------

void writeSources(const fs::path& file, int generation, const std::vector<SourcePackage>& sources,
                  Random& random) {
    Writer w(file, "sources", generation);
    sqlite3_stmt* packager = w.prepare("INSERT INTO packagers (id, name) VALUES (?, ?)");
    sqlite3_stmt* source = w.prepare(
        "INSERT INTO sources (id, name, epoch, version, release, summary, description, url, "
        "license, groupdescr, size, buildtime, id_packager) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* change = w.prepare(
        "INSERT INTO changelog (id_source, id_packager, time, release, text) VALUES (?,?,?,?,?)");
    sqlite3_stmt* tarball =
        w.prepare("INSERT INTO sources_source (id_source, source) VALUES (?, ?)");
    sqlite3_stmt* patch = w.prepare("INSERT INTO sources_patch (id_source, patch) VALUES (?, ?)");
    sqlite3_stmt* buildreq =
        w.prepare("INSERT INTO buildrequires (id_source, buildrequirename, buildrequireflags, "
                  "buildrequireversion) VALUES (?,?,?,?)");

    // Packagers get the ids 1 to 800, and maintainers and changelog authors are drawn from the
    // same range, so each reference finds its row.
    constexpr int packagers = 800;
    for (int p = 1; p <= packagers; ++p)
        Row(packager) << p << ("Packager " + words(random, 5, 12) + " " + std::to_string(p));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SourcePackage& s = sources[i];
        // Position plus 1. writeBinaries computes id_source in the same way, and this shared rule
        // is what links the two databases, so the order of `sources` must be the same for both.
        const long long id = static_cast<long long>(i) + 1;
        const long long maintainer = random.range(1, packagers);
        Row(source) << id << s.name << s.epoch << s.version << s.release << s.summary
                    << s.description << s.url << s.license << s.group
                    << random.range(10000, 80000000) << s.buildtime << maintainer;
        long when = s.buildtime;
        // Writes 3 to 15 entries from the newest to the oldest. The first carries the build time
        // and the highest number, and each further one is 1 to 200 days older (86400 seconds to a
        // day) and numbered one lower: with k = 4 and version 1.2 the releases are 1.2-4, 1.2-3,
        // 1.2-2 and 1.2-1.
        for (long k = random.range(3, 15); k > 0; --k) {
            Row(change) << id << random.range(1, packagers) << when
                        << (s.version + "-" + std::to_string(k)) << ("- " + words(random, 30, 200));
            when -= random.range(86400, 86400 * 200);
        }
        // The url already ends in "/", with or without the "download/" part, so the file name can
        // follow directly.
        Row(tarball) << id << (s.url + s.name + "-" + s.version + ".tar.xz");
        for (long k = random.range(0, 5); k > 0; --k)
            Row(patch) << id << (s.name + "-" + words(random, 5, 20) + ".patch");
        for (long k = random.range(4, 16); k > 0; --k) {
            // The requirement is stored as a name and not as an id, so it may name a "-devel"
            // package that was not built, or the source's own.
            const SourcePackage& needed = sources[random.range(0, sources.size() - 1)];
            Row(buildreq) << id << (needed.name + "-devel") << (random.chance(0.3) ? 12 : 0)
                          << (random.chance(0.3) ? needed.version : std::string());
        }
    }
}

// ---- binary package database -----------------------------------------------------------------

std::string binarySummary(const BinaryPackage& b, const SourcePackage& s) {
    if (b.suffix.empty()) return s.summary;
    if (b.suffix == "-devel") return "Development files for " + s.name;
    if (b.suffix == "-debug") return "Debug information for package " + s.name;
    if (b.suffix == "-doc") return "Documentation for " + s.name;
    if (b.suffix == "-libs") return "Shared library files of " + s.name;
    // Drops the leading dash of the suffix, so "-tools" adds " (tools)" and "-extra8" adds "
    // (extra8)".
    return s.summary + " (" + b.suffix.substr(1) + ")";
}

std::string binaryGroup(const BinaryPackage& b, const SourcePackage& s) {
    if (b.suffix == "-devel") return "Development/Libraries";
    if (b.suffix == "-debug") return "Development/Debug";
    if (b.suffix == "-doc") return "Documentation";
    if (b.suffix == "-libs") return "System/Libraries";
    return s.group;
}

// The capabilities a package provides: its own name first, then names typical of its kind.
std::vector<std::string> capabilities(const BinaryPackage& b, const std::string& arch, int count) {
    std::vector<std::string> caps = {b.name, b.name + "(" + arch + ")"};
    // Cuts the suffix off the end to get the source's name back: "kalo-devel" has 10 characters
    // and "-devel" has 6, so the first 4 remain. With an empty suffix the stem is the full name.
    const std::string stem = b.name.substr(0, b.name.size() - b.suffix.size());
    const std::vector<std::string> kinds =
        b.suffix == "-devel"
            ? std::vector<std::string>{"pkgconfig(" + stem + ")", "cmake(" + stem + ")",
                                       "lib" + stem + ".so", stem + "-static"}
        : b.suffix == "-libs"
            ? std::vector<std::string>{"lib" + stem + ".so.1", "lib" + stem + ".so.1(V1)",
                                       "lib" + stem + ".so.1(V2)", "lib" + stem + "-plugin.so"}
            : std::vector<std::string>{"/usr/bin/" + b.name, "application(" + b.name + ".desktop)",
                                       "mimehandler(" + b.name + "/x)", "config(" + b.name + ")"};
    // Fills up from the four typical names and then with numbered ones. For a count of 8 there are
    // the two names from above, the four kinds, and then "-cap4" and "-cap5", as k goes on
    // counting from the kinds.
    for (int k = 0; static_cast<int>(caps.size()) < count; ++k)
        caps.push_back(k < static_cast<int>(kinds.size()) ? kinds[k]
                                                          : b.name + "-cap" + std::to_string(k));
    return caps;
}

// Works in two passes over the packages: the first writes packages and what they provide, the
// second what they require. They cannot be merged, because a requirement may point to a capability
// of a package that comes later.
void writeBinaries(const fs::path& file, int generation, const std::string& arch,
                   const std::vector<SourcePackage>& sources,
                   const std::vector<BinaryPackage>& binaries, const Options& o, Random& random) {
    Writer w(file, "binary", generation);
    sqlite3_stmt* package = w.prepare(
        "INSERT INTO packages (id, name, version, release, summary, description, groupdescr, "
        "size, id_source) VALUES (?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* provided = w.prepare("INSERT INTO provided (id, name) VALUES (?, ?)");
    sqlite3_stmt* provides = w.prepare(
        "INSERT INTO provides (id_package, id_provided, provideflags, provideversion) VALUES "
        "(?,?,?,?)");
    sqlite3_stmt* requirements = w.prepare(
        "INSERT INTO requires (id_package, id_provided, requireflags, requireversion) VALUES "
        "(?,?,?,?)");
    sqlite3_stmt* obsoletes = w.prepare(
        "INSERT INTO obsoletes (id_package, obsoletename, obsoleteflags, obsoleteversion) VALUES "
        "(?,?,?,?)");

    // These take the ids 1 to 6 in the table `provided` and have no row in `provides`, so no
    // package offers them. The second pass relies on ids 1 to 4 being among them.
    const std::vector<std::string> system = {"libc.so.6", "libm.so.6",       "rtld(GNU_HASH)",
                                             "/bin/sh",   "libpthread.so.0", "libgcc_s.so.1"};
    // The next free id in `provided`. The ids are handed out without gaps, so the ones in use are
    // 1 to nextProvided - 1.
    long long nextProvided = 1;
    for (const std::string& cap : system)
        Row(provided) << nextProvided++ << cap;
    // For each source, the id of the capability that carries its main package's name. It is filled
    // in the first pass and read in the second, where the subpackages require it.
    std::vector<long long> mainCapability(sources.size(), 0);
    for (std::size_t i = 0; i < binaries.size(); ++i) {
        const BinaryPackage& b = binaries[i];
        const SourcePackage& s = sources[b.source];
        const long long id = static_cast<long long>(i) + 1;
        const std::string evr = s.version + "-" + s.release;
        Row(package) << id << b.name << s.version << s.release << binarySummary(b, s)
                     << (b.suffix.empty()
                             ? s.description
                             : binarySummary(b, s) + ". " + s.description.substr(0, 300))
                     << binaryGroup(b, s) << random.range(1000, 50000000) << (b.source + 1LL);
        const std::vector<std::string> caps = capabilities(
            b, arch,
            static_cast<int>(random.range(o.providesPerPackage - 3, o.providesPerPackage + 3)));
        // Must come before the loop below, while nextProvided is still the id that caps[0], the
        // package's own name, is about to get.
        if (b.suffix.empty()) mainCapability[b.source] = nextProvided;
        for (std::size_t k = 0; k < caps.size(); ++k) {
            Row(provided) << nextProvided << caps[k];
            // The increment belongs here, in the second of the two inserts, so that the capability
            // and its link to the package use the same id. Only entry 0, the package's own name,
            // carries version and release.
            Row(provides) << id << nextProvided++ << (k == 0 ? 8 : 0)
                          << (k == 0 ? evr : std::string());
        }
        if (random.chance(0.05)) Row(obsoletes) << id << (b.name + "-old") << 2 << s.version;
    }
    // Requires: system capabilities, the main package for the subpackages, then capabilities of
    // random packages.
    for (std::size_t i = 0; i < binaries.size(); ++i) {
        const BinaryPackage& b = binaries[i];
        const long long id = static_cast<long long>(i) + 1;
        const long count = random.range(o.requiresPerPackage - 4, o.requiresPerPackage + 4);
        long made = 0;
        // The same four system capabilities for each package, which gives them as many dependents
        // as there are packages. The test against `count` stops earlier when --requires is small.
        for (long long cap = 1; cap <= 4 && made < count; ++cap, ++made)
            Row(requirements) << id << cap << 0 << std::string();
        // The subpackage requires its main package in exactly its own version and release, and
        // this takes one of the `count` places. If the places are used up, `made` ends one above
        // `count`, which the loop below treats as done.
        if (!b.suffix.empty() && made++ < count)
            Row(requirements) << id << mainCapability[b.source] << 8
                              << (sources[b.source].version + "-" + sources[b.source].release);
        // Fills the remaining places from all capabilities written, the system ones included. With
        // a count of 12 a subpackage gets 4 system, 1 main and 7 random requirements, and a main
        // package gets 8 random ones. Repeats are possible.
        for (; made < count; ++made)
            Row(requirements) << id << random.range(1, nextProvided - 1)
                              << (random.chance(0.2) ? 12 : 0) << std::string();
    }
}

// ---- file-list database ----------------------------------------------------------------------

// The file tree of one architecture being written: directories made on the way belong to no
// package; files and the packages' own directories are shipped by their package.
class FileTree {
  public:
    // Prepares its statements in `w`, which owns them, so the tree must not be used after the
    // Writer is gone. It keeps references and pointers only and shares the caller's random
    // sequence.
    FileTree(Writer& w, Random& random)
        : random_(random),
          file_(w.prepare("INSERT INTO files (id, name, size, mtime, parent) VALUES (?,?,?,?,?)")),
          rel_(w.prepare("INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, "
                         "name, version, release) VALUES (?,?,?,?,?,?,?)")) {}

    // Ids run from 1 without gaps, so the last one handed out is also the number of nodes,
    // directories and files together.
    long nodes() const { return nextId_ - 1; }

    // The node of directory `path` (from the root, without a trailing "/"), made with its
    // missing parents; directories made here belong to no package.
    long directory(const std::string& path) {
        // The empty path is what remains above a top-level directory, and -1 as the parent marks
        // such a directory. It also ends the recursion.
        if (path.empty()) return -1;
        if (auto found = directories_.find(path); found != directories_.end()) return found->second;
        // The path must begin with "/": without one, rfind finds nothing, substr returns the whole
        // path and the recursion would not end. For "/usr/bin" the call goes to "/usr" and from
        // there to the empty path, so "usr" is written with parent -1 and then "bin" below it. A
        // parent thus has a lower id than its children.
        const auto slash = path.rfind('/');
        const long parent = directory(path.substr(0, slash));
        const long id = node(path.substr(slash + 1), parent, 0);
        directories_.emplace(path, id);
        return id;
    }

    // A directory that `owner` ships.
    long ownDirectory(const std::string& path, const BinaryPackage& owner, const SourcePackage& s) {
        // Has to be asked before directory(), which would add the path. A directory that exists
        // already is not shipped again, even if it was only made on the way to a file, so a
        // package that wants to own one must call this before it puts files there.
        const bool known = directories_.count(path) > 0;
        const long id = directory(path);
        // The mode is octal as in stat: 040000 is the type bit of a directory and 0755 its
        // permissions.
        if (!known) ship(id, 040755, owner, s);
        return id;
    }

    // Makes the directory if needed, without an owner, and adds one file to it. Names are not
    // checked for repeats, so the caller has to choose names that are unique within the directory.
    void file(const std::string& dir, const std::string& name, int mode, const BinaryPackage& owner,
              const SourcePackage& s) {
        const long id = node(name, directory(dir), random_.range(0, 3000000));
        ship(id, mode, owner, s);
    }

  private:
    long node(const std::string& name, long parent, long size) {
        const long id = nextId_++;
        Row(file_) << id << name << size << (1500000000L + random_.range(0, 200000000)) << parent;
        return id;
    }
    void ship(long id, int mode, const BinaryPackage& owner, const SourcePackage& s) {
        // About one node in ten belongs to user and group 2 instead of 1. These ids must match the
        // rows that writeFiles puts into fileusers and filegroups.
        const bool system = random_.chance(0.1);
        Row(rel_) << id << (system ? 2 : 1) << (system ? 2 : 1) << mode << owner.name << s.version
                  << s.release;
    }

    Random& random_;
    sqlite3_stmt* file_;
    sqlite3_stmt* rel_;
    long nextId_ = 1;
    // Maps full paths of directories to their node ids. Files are not entered, which keeps the map
    // small next to the number of nodes.
    std::unordered_map<std::string, long> directories_;
};

const std::vector<std::string> kExtensions = {".c",    ".h",   ".py",  ".pl",  ".txt",
                                              ".html", ".png", ".svg", ".xml", ".json",
                                              ".conf", ".so",  ".mo",  ".gz"};

// Fills `root` (owned by the package) with files in nested directories until the tree holds
// `target` nodes.
void fillTree(FileTree& tree, const std::string& root, long target, const BinaryPackage& b,
              const SourcePackage& s, Random& random) {
    // The root is made even if the tree has reached the target already, so the package owns at
    // least this directory unless it existed before.
    tree.ownDirectory(root, b, s);
    std::vector<std::string> dirs = {root};
    // `target` is a total for the whole tree and not a number for this package, so what earlier
    // packages and the caller's fixed files added counts as well.
    while (tree.nodes() < target) {
        // `base` refers into `dirs`, and the push_back below may move the elements, so it must not
        // be used after that call.
        const std::string& base = dirs[random.next() % dirs.size()];
        // About one step in eight makes a directory, and only below a base with fewer than 12
        // slashes, which bounds the depth of the paths. At that depth a file is made instead, so
        // the loop still moves towards the target.
        if (random.chance(0.12) && std::count(base.begin(), base.end(), '/') < 12) {
            const std::string dir =
                base + "/" + zipfWord(random) + std::to_string(random.range(0, 99));
            // If the drawn name exists already, no node is added and the directory is listed
            // twice, which only makes it a more likely base.
            tree.ownDirectory(dir, b, s);
            dirs.push_back(dir);
        } else {
            // The current node count in the name keeps it unique, since it grows with each file.
            // The octal modes stand for a symbolic link (0120777), about one in ten, and a regular
            // file (0100644).
            tree.file(base,
                      zipfWord(random) + "_" + std::to_string(tree.nodes()) +
                          random.pick(kExtensions),
                      random.chance(0.1) ? 0120777 : 0100644, b, s);
        }
    }
}

// Spreads the node budget over the packages in order. Each one gets fixed files typical of its
// kind, then fillTree tops the tree up to that package's target.
void writeFiles(const fs::path& file, int generation, const std::string& arch,
                const std::vector<SourcePackage>& sources,
                const std::vector<BinaryPackage>& binaries, long budget, Random& random) {
    Writer w(file, "files", generation);
    sqlite3_stmt* user = w.prepare("INSERT INTO fileusers (id, name) VALUES (?, ?)");
    sqlite3_stmt* group = w.prepare("INSERT INTO filegroups (id, name) VALUES (?, ?)");
    Row(user) << 1 << std::string("root");
    Row(user) << 2 << std::string("bin");
    Row(group) << 1 << std::string("root");
    Row(group) << 2 << std::string("wheel");

    const std::string lib = arch == "x86_64" ? "/usr/lib64" : "/usr/lib";
    // Declared after `w`, whose statements it uses. One tree serves all packages, so that common
    // directories such as /usr/share are written once and shared.
    FileTree tree(w, random);
    for (std::size_t i = 0; i < binaries.size(); ++i) {
        const BinaryPackage& b = binaries[i];
        const SourcePackage& s = sources[b.source];
        const long left = budget - tree.nodes();
        // The even share is worked out again for each package from what is left, so one that used
        // more or less than its part is balanced by those after it. With 2,000,000 nodes and
        // 50,000 packages the first share is 40 and the first target lies 20 to 60 nodes ahead.
        // The last package takes the rest.
        const long share = left / static_cast<long>(binaries.size() - i);
        const long target =
            tree.nodes() +
            (i + 1 == binaries.size() ? left : random.range(share / 2, share * 3 / 2));
        if (b.suffix.empty()) {
            tree.file("/usr/bin", b.name, 0100755, b, s);
            tree.file("/usr/share/man/man1", b.name + ".1.gz", 0100644, b, s);
            // Must come before the two files below: file() would otherwise create the directory
            // without an owner, and it would then stay that way.
            tree.ownDirectory("/usr/share/doc/" + b.name, b, s);
            tree.file("/usr/share/doc/" + b.name, "README", 0100644, b, s);
            tree.file("/usr/share/doc/" + b.name, "COPYING", 0100644, b, s);
            // Adds one translation per language to about a third of the main packages. The
            // language directories come into being on the way and belong to no package.
            if (random.chance(0.3))
                for (const std::string& language : kLanguages)
                    tree.file("/usr/share/locale/" + language + "/LC_MESSAGES", b.name + ".mo",
                              0100644, b, s);
            fillTree(tree, "/usr/share/" + b.name, target, b, s, random);
        } else if (b.suffix == "-devel") {
            tree.file(lib, "lib" + s.name + ".so", 0120777, b, s);
            tree.file(lib + "/pkgconfig", s.name + ".pc", 0100644, b, s);
            fillTree(tree, "/usr/include/" + s.name, target, b, s, random);
        } else if (b.suffix == "-debug") {
            tree.file("/usr/lib/debug/usr/bin", s.name + ".debug", 0100644, b, s);
            fillTree(tree, "/usr/src/debug/" + s.name + "-" + s.version, target, b, s, random);
        } else if (b.suffix == "-doc") {
            fillTree(tree, "/usr/share/doc/" + b.name, target, b, s, random);
        } else if (b.suffix == "-libs") {
            // The usual pair of a versioned library: a symbolic link and the executable file. The
            // "-devel" package adds the unversioned link in the same directory.
            tree.file(lib, "lib" + s.name + ".so.1", 0120777, b, s);
            tree.file(lib, "lib" + s.name + ".so.1.0.0", 0100755, b, s);
            fillTree(tree, lib + "/" + s.name, target, b, s, random);
        } else {
            fillTree(tree, "/usr/share/" + b.name, target, b, s, random);
        }
    }
}

// ---- the distribution ------------------------------------------------------------------------

const std::array<const char*, 2> kArchs = {"i586", "x86_64"};

// A parent repository: most of devel's sources in older or equal versions, built for the same
// architectures.
std::vector<SourcePackage> parentSources(const std::vector<SourcePackage>& sources, int parent,
                                         Random& random) {
    std::vector<SourcePackage> older;
    for (const SourcePackage& s : sources) {
        if (random.chance(0.1)) continue;
        SourcePackage p = s;
        if (random.chance(0.7))
            p.release = std::to_string(std::max(1, std::atoi(s.release.c_str()) - parent));
        // Thirty days earlier for each step, so a source in the second parent was built 60 days
        // before the one in devel.
        p.buildtime -= 86400L * 30 * parent;
        older.push_back(std::move(p));
    }
    return older;
}

// Used for the names of the database files as well as for the sections and PARENT lines of the
// configuration, which have to agree.
std::string parentTag(int p) {
    return "devel-parent" + std::to_string(p);
}

// Writes tarnwick.conf, naming devel alone, and with parents tarnwick-parents.conf, naming the
// parents before devel and devel with its PARENT lines. All tags begin with "devel", so a
// package page request selects all three repositories.
void writeConfigurations(const Options& o) {
    // Made absolute so that the configuration works from whatever directory the reader is started
    // in.
    const std::string dir = fs::absolute(o.out).string() + "/";
    const std::string defaults = "# Generated by bench_generate_distribution.\n[defaults]\n"
                                 "DISTRIBUTION_NAME=Benchwick\nURL_SEARCH_PREFIX=/cgi-bin/ovelyn\n"
                                 "URL_DIR=/images\n\n";
    // Builds the section in both variants, so that the two files differ only in the PARENT lines.
    // With withParents false the loop ends before its first round.
    auto devel = [&](bool withParents) {
        std::string section = "[devel]\nREPOSITORY_DIR=" + dir + "\n";
        for (int p = 1; withParents && p <= o.parents; ++p)
            section += "PARENT=" + parentTag(p) + "\n";
        return section + "DOWNLOAD_PREFIX=http://download.benchwick.example/\nDOWNLOAD_DIR=devel\n"
                         "SHOWFILE_PREFIX=http://show.benchwick.example/\nARCHS=i586 x86_64\n";
    };
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(o.out / "tarnwick.conf") << defaults << devel(false);
    if (o.parents == 0) return;
    std::ofstream chain(o.out / "tarnwick-parents.conf");
    chain << defaults;
    for (int p = 1; p <= o.parents; ++p)
        chain << "[" << parentTag(p) << "]\nREPOSITORY_DIR=" << dir << "\nARCHS=i586 x86_64\n\n";
    chain << devel(true);
}

// Writes the databases of repository `tag`, all stamped with `generation` (not 0), as one run
// of ovelyn-index stamps the files of a repository.
void writeRepository(const std::string& tag, int generation,
                     const std::vector<SourcePackage>& sources, const Options& o, bool withFiles,
                     Random& random) {
    std::fprintf(stderr, "generate: %s: %zu source packages\n", tag.c_str(), sources.size());
    writeSources(o.out / (tag + "-sources.db"), generation, sources, random);
    Options scaled = o;
    // Shrinks the package count along with the sources: a parent that kept 18,000 of 20,000
    // sources gets 45,000 of 50,000 packages, and devel itself gets the full number. The product
    // is computed as long because larger scales would exceed an int. The lower bound leaves room
    // for one main package per source.
    scaled.packages = std::max(
        static_cast<int>(sources.size()),
        static_cast<int>(static_cast<long>(o.packages) * sources.size() / std::max(1, o.sources)));
    // Drawn once for both architectures, so they hold the same packages under the same ids;
    // capabilities, requirements, sizes and files are drawn separately for each.
    const std::vector<BinaryPackage> binaries = makeBinaries(scaled, sources, random);
    for (const char* arch : kArchs) {
        std::fprintf(stderr, "generate: %s %s: %zu binary packages\n", tag.c_str(), arch,
                     binaries.size());
        writeBinaries(o.out / (tag + "-" + arch + ".db"), generation, arch, sources, binaries, o,
                      random);
        if (withFiles) {
            std::fprintf(stderr, "generate: %s %s: %ld file nodes\n", tag.c_str(), arch, o.files);
            writeFiles(o.out / (tag + "-" + arch + "-files.db"), generation, arch, sources,
                       binaries, o.files, random);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    fs::create_directories(o.out);
    // The only source of randomness, shared by all steps below, so their order is part of what
    // determines the files.
    Random random(o.seed);
    const std::vector<SourcePackage> sources = makeSources(o, random);
    // Fixed generations, one per repository, so that the same options give the same files.
    writeRepository("devel", 1, sources, o, true, random);
    for (int p = 1; p <= o.parents; ++p)
        writeRepository(parentTag(p), 1 + p, parentSources(sources, p, random), o, false, random);
    // Comes last, so the configuration is written only after the databases it names are complete;
    // a failure before this point ends the program.
    writeConfigurations(o);
    return 0;
}
