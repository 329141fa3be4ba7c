// The model of the "edge" repository: what real repositories hold and the hand-made ones did not
// — a package owning "/", sizes above 4 GiB, a subpackage with a version of its own, builds
// whose order rpm decides by version, names differing in case, package files reached through
// symbolic links, architecture limits stored as arrays, and files that hold no readable package.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model_test_repositories.h"
#include "stderr_capture.h"
#include "temp_dir.h"

namespace {

using model_test::treePath;

// These index the per-architecture arrays of configTag and its statistics, as well as
// binaryResult, so they must match the slots that buildEdgeModel fills in ct.arch.
constexpr int I586 = 0;
constexpr int X86_64 = 1;

// The edge repository (no parents), built step by step once per process so that each step's
// result can be looked at on its own, with what the build wrote to standard error.
struct EdgeModel {
    configDefaults defaults{};
    configTag edge{};
    // The configTag holds pointers into these two strings, so they must not be changed or moved
    // once the model is built.
    std::string dir, sourceDir;
    // A result of -1 marks a step that has not run; the tests take 0 as success.
    int sourceResult = -1;
    int binaryResult[2] = {-1, -1};
    std::string log;
};

// Returns null when there are no test repositories. Otherwise the model stays allocated until the
// process ends, because the tests share its lists and keep plain pointers into them.
EdgeModel* buildEdgeModel() {
    const std::string& root = model_test::repositoryRoot();
    if (root.empty()) return nullptr;
    auto* m = model_test::keepUntilExit(new EdgeModel);
    m->dir = root + "/edge/";
    m->sourceDir = m->dir + "SRPMS/";
    configTag& ct = m->edge;
    ct.configdefaults = &m->defaults;
    ct.tag = const_cast<char*>("edge");
    ct.description = ct.tag;
    ct.repository_dir = m->dir.data();
    ct.repository_source_dir = m->sourceDir.data();
    ct.arch[I586] = const_cast<char*>("i586");
    ct.arch[X86_64] = const_cast<char*>("x86_64");
    // The array lists the levels of a repository from its parents up to itself. Without parents,
    // the tag is its own level 0, which is also what repository_level holds after the zero
    // initialization.
    ct.repository[0] = &ct;
    StderrCapture captured;
    // Sources are read before binaries, whose sourceheader is later compared with the nodes of
    // this list. The statistics of an architecture follow its package list, because they are drawn
    // from it.
    m->sourceResult = generateSourceHeaderList(&ct, 1, 0);
    for (int arch : {I586, X86_64}) {
        m->binaryResult[arch] = generateHeaderList(&ct, arch, 0);
        generateHeaderStats(&ct, arch);
    }
    generateHeaderSourceStats(&ct);
    m->log = captured.text();
    return m;
}

EdgeModel* edgeModel() {
    // The static is initialized on the first call, whichever test makes it. A null result is kept
    // too, so a failed build is not tried again for the next test.
    static EdgeModel* built = buildEdgeModel();
    return built;
}

class Edge : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the bodies can use the model and
    // its source list unchecked. The binary results are left to the tests, which assert the
    // architecture they look at before using its list.
    void SetUp() override {
        ASSERT_NE(edgeModel(), nullptr) << "the test repositories could not be built";
        ASSERT_EQ(edgeModel()->sourceResult, 0) << log();
    }
    configTag& edge() { return edgeModel()->edge; }
    const std::string& log() { return edgeModel()->log; }
    std::string file(const std::string& relative) { return edgeModel()->dir + relative; }
    // The added newline makes the expected text end where the logged line ends, so a message that
    // goes on with more words does not match. On failure the whole log is printed.
    void expectLogged(const std::string& line) {
        EXPECT_NE(log().find(line + "\n"), std::string::npos) << line << "\nlog:\n" << log();
    }
    // Looks a package up by name, with no version or release given. The result is null when the
    // name is absent, which the test of dangling links relies on.
    headerSourceList* source(const char* name) {
        return findSourcePackage(edge().headersourcelist, name, nullptr, nullptr, -1);
    }
    headerList* binary(int arch, const char* name) {
        return findPackageByName(edge().headerlist[arch], name);
    }
    // The file name of a package of the binary list, as rpmbuild named it.
    std::string packageFile(int arch, const headerList* pkg) {
        // The directory takes the architecture of the list and the file name takes that of the
        // package, which may differ, as for a noarch package. The kept x86_64 build of twobuild
        // gives RPMS.x86_64/twobuild-1.0.1-1.x86_64.rpm.
        return file(std::string("RPMS.") + edge().arch[arch] + "/" + pkg->name + "-" +
                    pkg->version + "-" + pkg->release + "." + pkg->arch + ".rpm");
    }
};

// Used in failure messages to show what the list did hold; the names come in list order, and a
// null list gives an empty text.
std::string sourceNames(const headerSourceList* list) {
    std::string names;
    for (; list; list = list->next)
        names += std::string(list->name) + "-" + list->version + "-" + list->release + " ";
    return names;
}

std::string binaryNames(const headerList* list) {
    std::string names;
    for (; list; list = list->next)
        names += std::string(list->name) + "-" + list->version + "-" + list->release + " ";
    return names;
}

TEST_F(Edge, APackageOwningTheRootDirectoryIsRecordedAsTheRootNode) {
    // In i586 filesystem is the first package: the tree is empty when "/" is entered.
    ASSERT_EQ(edgeModel()->binaryResult[I586], 0) << log();
    EXPECT_EQ(log().find("corrupted"), std::string::npos) << log();
    // The same result is required whether "/" is entered into an empty tree (i586) or into one
    // that already has nodes below it (x86_64).
    for (int arch : {I586, X86_64}) {
        SCOPED_TRACE(edge().arch[arch]);
        headerList* filesystem = binary(arch, "filesystem");
        ASSERT_NE(filesystem, nullptr);
        ASSERT_EQ(filesystem->filenamecount, 2);
        fileTree* root = filesystem->file[0];
        ASSERT_NE(root, nullptr);
        // The root has an empty name and no parent; treePath still has to show it as "/", and a
        // path below it as "/srv" with a single slash.
        EXPECT_STREQ(root->name, "");
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_EQ(treePath(root), "/");
        EXPECT_EQ(edge().filetreeroot[arch], root);
        ASSERT_EQ(root->numproviders, 1);
        EXPECT_EQ(root->provider[0], filesystem);
        // The mask keeps the low 16 bits, the file type and permissions of a Unix mode: 040000 for
        // a directory plus 0555 for read and search by all. Higher bits of fileflags do not affect
        // the check.
        EXPECT_EQ(filesystem->fileflags[0] & 0177777, 040555);
        EXPECT_STREQ(filesystem->fileuser[0]->name, "root");
        EXPECT_STREQ(filesystem->filegroup[0]->name, "root");
        EXPECT_EQ(treePath(filesystem->file[1]), "/srv");
        EXPECT_STREQ(filesystem->filegroup[1]->name, "adm");
        // The root is no entry under itself.
        for (fileTree* entry = edge().filetree[arch]; entry; entry = entry->next)
            EXPECT_NE(entry, root) << entry->name;
    }
    // In x86_64 basesys came first, with /usr/bin/basesys: no package ships /usr itself.
    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    EXPECT_EQ(treePath(binary(X86_64, "basesys")->file[0]), "/usr/bin/basesys");
    // The path checked above runs through usr, so the node is already in the top-level list and
    // the lookup finds it. It exists as a step on the way to a shipped file, hence without a
    // provider.
    fileTree* usr = findOrCreateFileTreeBrother(&edge().filetree[X86_64], "usr", X86_64);
    EXPECT_EQ(usr->numproviders, 0);
}

TEST_F(Edge, SizesAboveFourGibibytesComeFromLongSize) {
    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    headerList* huge = binary(X86_64, "huge");
    ASSERT_NE(huge, nullptr);
    const std::string binarySize = model_test::rpmQuery(packageFile(X86_64, huge), "%{LONGSIZE}");
    // This is 4 GiB (4294967296) plus 4 MiB. Cut to 32 bits it would become 4194304, so a narrow
    // variable anywhere on the way to huge->size shows up as a wrong number.
    EXPECT_EQ(binarySize, "4299161600");
    // Confirms that the package has no ordinary size tag, so the size in the model cannot have
    // come from there.
    EXPECT_EQ(model_test::rpmQuery(packageFile(X86_64, huge), "%{SIZE}"), "(none)");
    EXPECT_EQ(std::to_string(huge->size), binarySize);
    headerSourceList* hugeSource = source("huge");
    ASSERT_NE(hugeSource, nullptr);
    const std::string sourceSize =
        model_test::rpmQuery(file("SRPMS/huge-1.0-1.src.rpm"), "%{LONGSIZE}");
    EXPECT_GT(std::stoll(sourceSize), 4299161600LL);
    EXPECT_EQ(std::to_string(hugeSource->size), sourceSize);

    // The statistics add the 64-bit sizes: every counted package as rpm gives its size.
    const headerStats* stats = edge().stats;
    // The expected totals are added up from what rpm says of each file in the vectors of the
    // statistics, not from the sizes in the model, so an error in reading a size cannot cancel
    // itself out.
    ASSERT_NE(stats, nullptr);
    long long binaries = 0;
    for (int i = 0; i < stats->headercount[X86_64]; i++)
        binaries += std::stoll(model_test::rpmQuery(
            packageFile(X86_64, stats->headerlistvec[X86_64][i]), "%{LONGSIZE}"));
    // Makes sure that huge is among the counted packages. Without it, the comparison below could
    // hold for a sum that never leaves the 32-bit range.
    EXPECT_GT(binaries, 4299161600LL);
    EXPECT_EQ(stats->headersize[X86_64], binaries);
    long long sources = 0;
    for (int i = 0; i < stats->headersourcecount; i++) {
        const headerSourceList* pkg = stats->headersourcelistvec[i];
        sources +=
            std::stoll(model_test::rpmQuery(file(std::string("SRPMS/") + pkg->name + "-" +
                                                 pkg->version + "-" + pkg->release + ".src.rpm"),
                                            "%{LONGSIZE}"));
    }
    EXPECT_EQ(stats->headersourcesize, sources);
}

TEST_F(Edge, ASubpackageWithItsOwnVersionFindsItsSource) {
    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    headerList* plugin = binary(X86_64, "suite-plugin");
    ASSERT_NE(plugin, nullptr) << log();
    EXPECT_STREQ(plugin->version, "2.5");
    EXPECT_STREQ(plugin->release, "7");
    // The plugin is 2.5-7, a version and release that its source does not share, so the link has
    // to be found by something other than the subpackage's own version.
    EXPECT_EQ(plugin->sourceheader, source("suite"));
    // Packages built from one source are chained through nextbrother, here with suite first and
    // the plugin right after it.
    EXPECT_EQ(binary(X86_64, "suite")->nextbrother, plugin);
    // The log covers both architectures, so this also demands that no other binary package of the
    // repository was reported as lacking its source.
    EXPECT_EQ(log().find("missing SRPM"), std::string::npos) << log();
}

TEST_F(Edge, OfTwoBuildsTheOneWithTheNewerVersionIsKept) {
    // 1.0-2 against 1.0.1-1: the version decides before the release.
    headerSourceList* twobuild = source("twobuild");
    // 1.0 and 1.0.1 agree in their first two parts, and the one with a further part is newer. The
    // higher release of 1.0-2 is therefore never weighed.
    ASSERT_NE(twobuild, nullptr);
    EXPECT_STREQ(twobuild->version, "1.0.1");
    EXPECT_STREQ(twobuild->release, "1");
    expectLogged("Warning: twobuild-1.0-2.src.rpm: older than twobuild-1.0.1-1.src.rpm (skipped)");

    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    headerList* binaryBuild = binary(X86_64, "twobuild");
    ASSERT_NE(binaryBuild, nullptr) << log();
    EXPECT_STREQ(binaryBuild->version, "1.0.1");
    // The skipped builds must leave no trace in the links: the kept binary points at the kept
    // source.
    EXPECT_EQ(binaryBuild->sourceheader, twobuild);
    expectLogged(
        "Warning: twobuild-1.0-2.x86_64.rpm: older than twobuild-1.0.1-1.x86_64.rpm (skipped)");
}

TEST_F(Edge, NamesThatDifferOnlyInCaseAreTwoPackages) {
    headerSourceList* upper = source("Zeta");
    headerSourceList* lower = source("zeta");
    ASSERT_NE(upper, nullptr) << sourceNames(edge().headersourcelist);
    ASSERT_NE(lower, nullptr) << sourceNames(edge().headersourcelist);
    EXPECT_NE(upper, lower);
    // Warnings about a package file begin with its name and a colon. Finding neither name in that
    // form shows that neither package was taken for a duplicate of the other and skipped.
    EXPECT_EQ(log().find("Zeta-1.0-1.src.rpm: "), std::string::npos) << log();
    EXPECT_EQ(log().find("zeta-1.0-1.src.rpm: "), std::string::npos) << log();

    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    headerList* upperBinary = binary(X86_64, "Zeta");
    headerList* lowerBinary = binary(X86_64, "zeta");
    ASSERT_NE(upperBinary, nullptr) << binaryNames(edge().headerlist[X86_64]);
    ASSERT_NE(lowerBinary, nullptr) << binaryNames(edge().headerlist[X86_64]);
    EXPECT_EQ(upperBinary->sourceheader, upper);
    EXPECT_EQ(lowerBinary->sourceheader, lower);
    for (const char* name : {"Zeta-1.0-1.x86_64.rpm", "zeta-1.0-1.x86_64.rpm"})
        EXPECT_EQ(log().find(std::string(name) + ": "), std::string::npos) << log();
}

// A parent holding Zeta and zeta, a child holding zeta: the child's zeta replaces the parent's
// zeta, whichever of the two case variants comes first in the list.
TEST_F(Edge, AcrossLevelsAPackageReplacesOnlyItsExactName) {
    TempDir dir;
    for (const char* level : {"parent/", "child/"})
        std::filesystem::create_directory(dir.path() / level);
    // The files come from the edge repository's SRPMS directory, found by their file name alone.
    // The parent gets both case variants and the child just zeta, so Zeta has nothing to replace
    // it.
    for (const char* copy :
         {"parent/Zeta-1.0-1.src.rpm", "parent/zeta-1.0-1.src.rpm", "child/zeta-1.0-1.src.rpm"})
        std::filesystem::copy_file(file("SRPMS/" + std::filesystem::path(copy).filename().string()),
                                   dir.path() / copy);
    const std::string parentDir = (dir.path() / "parent/").string();
    const std::string childDir = (dir.path() / "child/").string();
    auto* parent = model_test::keepUntilExit(new configTag{});
    auto* child = model_test::keepUntilExit(new configTag{});
    parent->tag = const_cast<char*>("parent");
    parent->repository_source_dir = const_cast<char*>(parentDir.c_str());
    child->tag = const_cast<char*>("child");
    child->repository_source_dir = const_cast<char*>(childDir.c_str());
    // The position in this array is the level: parent 0, child 1. It must agree with
    // repository_level, and it is the number that a package's altrepository reports.
    child->repository[0] = parent;
    child->repository[1] = child;
    child->repository_level = 1;
    StderrCapture captured;
    ASSERT_EQ(generateSourceHeaderList(child, 0, 1), 0) << captured.text();
    captured.text();

    std::vector<std::string> names;
    for (const headerSourceList* pkg = child->headersourcelist; pkg; pkg = pkg->next)
        names.push_back(std::string(pkg->name) + "@" + std::to_string(pkg->altrepository));
    // Zeta comes first because names equal apart from case are ordered by their bytes, and "Z"
    // sorts before "z". It stays at level 0, while the one zeta in the list is the child's.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta@0", "zeta@1"}));
    headerSourceList* zeta =
        findSourcePackage(child->headersourcelist, "zeta", nullptr, nullptr, 1);
    ASSERT_NE(zeta, nullptr);
    // The replaced package is not lost: it hangs from its successor through old. Its name and
    // level show that it is the parent's zeta and not Zeta.
    ASSERT_NE(zeta->old, nullptr);
    EXPECT_STREQ(zeta->old->name, "zeta");
    EXPECT_EQ(zeta->old->altrepository, 0);
}

TEST_F(Edge, PackageFilesReachedThroughSymbolicLinksAreRead) {
    headerSourceList* linked = source("linked");
    ASSERT_NE(linked, nullptr) << sourceNames(edge().headersourcelist);
    ASSERT_EQ(edgeModel()->binaryResult[X86_64], 0) << log();
    headerList* linkedBinary = binary(X86_64, "linked");
    ASSERT_NE(linkedBinary, nullptr) << binaryNames(edge().headerlist[X86_64]);
    EXPECT_EQ(linkedBinary->sourceheader, linked);
    // Links that lead nowhere are left out, each with a warning.
    expectLogged("Warning: file gone-1.0-1.src.rpm is a dangling symbolic link; skipping.");
    expectLogged("Warning: file gone-1.0-1.x86_64.rpm is a dangling symbolic link; skipping.");
    EXPECT_EQ(source("gone"), nullptr);
}

TEST_F(Edge, ArchitectureLimitsStoredAsArraysAreRead) {
    headerSourceList* limited = source("archlimited");
    ASSERT_NE(limited, nullptr);
    ASSERT_NE(limited->buildarchs, nullptr);
    // The stored arrays become one text with a space between the values, and a single value stands
    // without any space.
    EXPECT_STREQ(limited->buildarchs, "noarch");
    ASSERT_NE(limited->excludearch, nullptr);
    EXPECT_STREQ(limited->excludearch, "s390x ppc64le");
    // The brackets make rpm repeat the format for each value of the array, so a space follows the
    // last one as well: "s390x ppc64le ". That is why a space is added to the model's text before
    // comparing.
    const std::string query =
        model_test::rpmQuery(file("SRPMS/archlimited-1.0-1.src.rpm"), "[%{EXCLUDEARCH} ]");
    EXPECT_EQ(query, std::string(limited->excludearch) + " ");
    // A package without limits has null here, not an empty text.
    EXPECT_EQ(source("suite")->buildarchs, nullptr);
    EXPECT_EQ(source("suite")->excludearch, nullptr);
}

// What `rpm -qp` says of a file it cannot read: its first error line without "error: " and
// without the file name before the reason.
std::string rpmReadError(const std::string& path) {
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output alone is dropped. The other way round, both would go to /dev/null and no
    // reason would be read.
    const std::string command = "rpm -qp " + path + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // Starts empty so that a command that cannot be started, or that prints no error, yields an
    // empty reason.
    char line[4096] = "";
    if (pipe) {
        if (!std::fgets(line, sizeof line, pipe)) line[0] = '\0';
        pclose(pipe);
    }
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // The prefixes are removed in this order because the path is at the start only once "error: "
    // is gone: "error: /dir/a.rpm: reason" becomes "/dir/a.rpm: reason" and then "reason".
    for (const std::string& prefix : {std::string("error: "), path + ": "})
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

TEST_F(Edge, AnUnreadableHeaderIsReportedWithTheReasonTheRpmLibraryGives) {
    // A file that is no package at all: the library names no reason, so none is shown.
    expectLogged("Warning: unreadable-1.0-1.src.rpm: unable to read header (); skipping.");
    expectLogged("Warning: unreadable-1.0-1.x86_64.rpm: unable to read header (); skipping.");
    // A package cut short: the library's own reason.
    const std::string reason = rpmReadError(file("RPMS.x86_64/truncated-1.0-1.x86_64.rpm"));
    // Checks that rpm really gave a reason. With an empty one, the expected line below would have
    // empty parentheses, just like the files above that are no package at all.
    ASSERT_NE(reason.find("BAD"), std::string::npos) << reason;
    expectLogged("Warning: truncated-1.0-1.x86_64.rpm: unable to read header (" + reason +
                 "); skipping.");
}

} // namespace
