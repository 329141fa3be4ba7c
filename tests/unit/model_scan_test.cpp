// Listing package directories: selectors, their warnings, the sort order, and entry types
// found from the file status.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "model_fixtures.h"
#include "stderr_capture.h"
#include "temp_dir.h"

namespace {

using namespace model_fixtures;

// The result of one scan, released with it.
struct Listing {
    // Stays -1 when the scan fails, as the missing-directory test shows; the loops below then run
    // zero times.
    int count = 0;
    struct dirent** entries = nullptr;

    // The scan allocates the array and hands it back through `entries`; from here on this object
    // owns it together with the entries it points to.
    Listing(const TempDir& dir, DirentSelector selector, DirentComparison comparison) {
        const auto prefix = dir.path().string() + "/";
        count = scansdir(prefix.c_str(), &entries, selector, comparison);
    }
    // Each entry is its own allocation, so the entries go first and the array that holds their
    // pointers last. With a null array, free does nothing.
    ~Listing() {
        for (int i = 0; i < count; ++i)
            std::free(entries[i]);
        std::free(entries);
    }
    // A copy would hold the same pointers, and both destructors would free them.
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Copies the names in array order, so the result shows the sorting and does not depend on the
    // entries' lifetime.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(entries[i]->d_name);
        return out;
    }
};

// The warnings are remembered for the whole process; each test uses names of its own.
TEST(ScanDirectory, BinaryPackagesInNameThenVersionOrder) {
    TempDir dir;
    for (const char* name : {"foo-1.0-1.i586.rpm", "Foo-libs-2.0-1.i586.rpm", "foo-0.9-1.i586.rpm",
                             "bar-1-1.i586.rpm", "notes.txt", "foo-1.0-1.src.rpm"})
        dir.write(name, "x");
    // The name has the wanted extension, so only the entry type can keep it out of the listing.
    std::filesystem::create_directory(dir.path() / "x.rpm");

    // Must start before the scan, since the selectors write their warnings while the Listing is
    // being constructed.
    StderrCapture capture;
    const Listing listing(dir, rpmselector, scanrpmnamecmp);
    const auto warnings = capture.text();
    ASSERT_EQ(listing.count, 4);
    // Letter case does not count in the order: by byte value "Foo-libs" (F is 70) would come
    // before "bar" (b is 98). The shorter name foo precedes Foo-libs, and within foo version 0.9
    // precedes 1.0.
    EXPECT_EQ(listing.names(),
              (std::vector<std::string>{"bar-1-1.i586.rpm", "foo-0.9-1.i586.rpm",
                                        "foo-1.0-1.i586.rpm", "Foo-libs-2.0-1.i586.rpm"}));
    for (int i = 0; i < listing.count; ++i)
        EXPECT_EQ(listing.entries[i]->d_type, DT_REG);
    EXPECT_NE(warnings.find("Warning: file notes.txt has not rpm extension; skipping.\n"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("Warning: file foo-1.0-1.src.rpm looks like a source RPM; skipping.\n"),
              std::string::npos)
        << warnings;
    // No other name used here contains "x.rpm", so a match could only come from the directory.
    EXPECT_EQ(warnings.find("x.rpm"), std::string::npos) << "directories are skipped silently";
}

TEST(ScanDirectory, SourcePackagesWhereverTheExtensionStands) {
    TempDir dir;
    for (const char* name : {"zed-2-1.src.rpm", "zed.src.rpm.bak", "zed-2-1.x86_64.rpm"})
        dir.write(name, "x");
    std::filesystem::create_directory(dir.path() / "old.src.rpm");

    StderrCapture capture;
    const Listing listing(dir, sourcerpmselector, scanrpmnamecmp);
    const auto warnings = capture.text();
    // Without "-" the name part of zed.src.rpm.bak is its first letter, shorter than zed.
    EXPECT_EQ(listing.names(), (std::vector<std::string>{"zed.src.rpm.bak", "zed-2-1.src.rpm"}));
    // Comparing the whole text also proves that the directory old.src.rpm caused no warning.
    EXPECT_EQ(warnings, "Warning: file zed-2-1.x86_64.rpm has not src.rpm extension; skipping.\n");
}

// Repositories often link package files in from a pool: a link is listed as what it leads to;
// one that leads nowhere is left out with a warning, one to a directory silently.
TEST(ScanDirectory, SymbolicLinksAreFollowed) {
    // The two rows use different dangling names because a warning already given in this process
    // might not appear again in the second round.
    const struct {
        DirentSelector selector;
        const char* linked;
        const char* dangling;
    } scans[] = {{sourcerpmselector, "linked-1-1.src.rpm", "dangling-1-1.src.rpm"},
                 {rpmselector, "linked-1-1.i586.rpm", "dangling-1-1.i586.rpm"}};
    for (const auto& scan : scans) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "pool");
        // The target has no package extension, so the link's own name must satisfy the selector.
        dir.write("pool/package", "x");
        // Relative targets are resolved from the directory that holds the link, not from the
        // working directory.
        std::filesystem::create_symlink("pool/package", dir.path() / scan.linked);
        std::filesystem::create_symlink("pool/missing", dir.path() / scan.dangling);
        std::filesystem::create_symlink("pool", dir.path() / (std::string("dir") + scan.linked));

        StderrCapture capture;
        const Listing listing(dir, scan.selector, scanrpmnamecmp);
        const auto warnings = capture.text();
        EXPECT_EQ(listing.names(), std::vector<std::string>{scan.linked});
        // Stops the test before entries[0] is read from an empty listing.
        ASSERT_EQ(listing.count, 1);
        // The type reported is the target's, not DT_LNK.
        EXPECT_EQ(listing.entries[0]->d_type, DT_REG);
        EXPECT_EQ(warnings, std::string("Warning: file ") + scan.dangling +
                                " is a dangling symbolic link; skipping.\n");
    }
}

TEST(ScanDirectory, WithoutSelectorAndComparisonKeepsEverythingWithWholeNames) {
    TempDir dir;
    // 255 bytes is the longest file name Linux file systems commonly allow, so a name cut short in
    // the copied entry would show.
    const std::string longName(255, 'n');
    dir.write(longName, "x");
    dir.write("b", "x");
    const Listing listing(dir, nullptr, nullptr);
    // The two files plus "." and "..", which a null selector lets through.
    ASSERT_EQ(listing.count, 4);
    auto names = listing.names();
    // Without a comparison the order is whatever the directory yields, so the names are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b", longName}));
}

TEST(ScanDirectory, MissingDirectoryGivesMinusOne) {
    struct dirent** entries = nullptr;
    EXPECT_EQ(scansdir("/nonexistent-ovelyn-dir/", &entries, nullptr, nullptr), -1);
    // A failed scan leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(entries, nullptr);
}

TEST(FileStatusType, NamesEachKindAndFollowsLinks) {
    TempDir dir;
    const auto regular = dir.write("regular", "x");
    std::filesystem::create_directory(dir.path() / "directory");
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("regular", dir.path() / "link");
    std::filesystem::create_symlink("missing", dir.path() / "dangling");

    const auto socketPath = dir.path() / "socket";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy is bounded by sun_path, so the temporary path must be short enough to fit whole;
    // otherwise the socket would get another name than the one checked below.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket file; no listening or connection is needed for its type.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // A dangling link gives the same DT_UNKNOWN as a path that does not exist, because the status
    // is taken from the target.
    const std::pair<std::filesystem::path, unsigned char> cases[] = {
        {regular, DT_REG},
        {dir.path() / "directory", DT_DIR},
        {fifo, DT_FIFO},
        {socketPath, DT_SOCK},
        {"/dev/null", DT_CHR},
        {dir.path() / "link", DT_REG},
        {dir.path() / "dangling", DT_UNKNOWN},
        {dir.path() / "missing", DT_UNKNOWN},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(fileStatusType(path.c_str()), type) << path;
    // Releases the descriptor only; the socket's file remains until it is removed from the
    // directory.
    close(sock);
}

} // namespace
