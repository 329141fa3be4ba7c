// The model of a parent and a child repository built from real packages: source list, binary
// lists, provides index, file tree, statistics, require lists and changelog reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log.h"
#include "model_test_repositories.h"
#include "requirelist.h"
#include "stderr_capture.h"

namespace {

using model_test::treePath;

// Builds the model of the devel repository on top of its parent once, then checks one part of the
// result per test. model() does the work on first use and keeps the repositories, the result and
// the captured log; the DevelModel fixture stops a test early if that build failed. Expected
// values are literals or come from rpm queries on the same files. All tests share the one model,
// so what a test writes into it, as the require list test does, stays there for the tests after
// it.
constexpr int I586 = 0;
constexpr int X86_64 = 1;

// The devel model, built once per process (records live until the process ends), and what the
// build wrote to standard error with every note about the packages shown.
struct BuiltModel {
    // Stays null if the test repositories could not be made; SetUp checks this before anything
    // reads the devel model.
    model_test::Repositories* repos = nullptr;
    std::string log;
    // The start value -1 cannot be mistaken for the 0 of a successful build.
    int result = -1;
};

BuiltModel& model() {
    // The initialiser of a static local runs on the first call only; later calls return the same
    // object, so the costly build is not repeated for each test.
    static BuiltModel built = [] {
        BuiltModel b;
        const std::string& root = model_test::repositoryRoot();
        if (root.empty()) return b;
        b.repos = new model_test::Repositories(root);
        // The argument 1 creates the packager if the name is not known yet. The role has to be set
        // before the reports are made, since the HTML report links a maintainer's name and prints
        // other packagers as plain text.
        getPackagerByName(model_test::MAINTAINER, 1)->role |= PACKAGER_ROLE_MAINTAINER;
        // The level applies to the whole process, so it is raised before the build and put back to
        // Normal once the text has been taken.
        log_shown_set(LogShown::Verbose);
        StderrCapture captured;
        b.result = buildRepositoryModel(&b.repos->devel, 1, 1, BuildThreads::Serial);
        b.log = captured.text();
        log_shown_set(LogShown::Normal);
        return b;
    }();
    return built;
}

class DevelModel : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // model without checking it for null. The second check prints the log to show why a build
        // failed.
        ASSERT_NE(model().repos, nullptr) << "the test repositories could not be built";
        ASSERT_EQ(model().result, 0) << model().log;
    }
    configTag& devel() { return model().repos->devel; }
    const std::string& log() { return model().log; }
    std::string file(const std::string& relative) {
        return model_test::repositoryRoot() + "/" + relative;
    }
    void expectLogged(const std::string& line) {
        // The added newline ties the match to the end of a line, so the expected text cannot pass
        // as the first part of a longer one. The start of the line is not tied.
        EXPECT_NE(log().find(line + "\n"), std::string::npos) << line << "\nlog:\n" << log();
    }
};

// The number after @ is the level, 0 for the parent and 1 for devel. Each entry ends with a space,
// so the expected strings do too.
std::string sourceNames(const headerSourceList* list) {
    std::string names;
    for (; list; list = list->next)
        names += std::string(list->name) + "-" + list->release + "@" +
                 std::to_string(list->altrepository) + " ";
    return names;
}

std::string binaryNames(const headerList* list) {
    std::string names;
    for (; list; list = list->next)
        names += std::string(list->name) + "@" + std::to_string(list->altrepository) + " ";
    return names;
}

std::vector<std::string> warnings(const headerSourceList* pkg) {
    std::vector<std::string> texts;
    for (const warningList* w = pkg->firstwarning; w; w = w->next)
        texts.push_back(w->text);
    return texts;
}

TEST_F(DevelModel, SourceListMergesTheLevels) {
    // gamma exists only in the parent and is listed with level 0. foo exists at both levels but
    // appears once, as devel's, with the parent's build hanging from its old pointer.
    EXPECT_EQ(sourceNames(devel().headersourcelist),
              "alpha-3@1 baz-3@1 beta-1@1 foo-1@1 gamma-1@0 longpath-1@1 manycaps-1@1 ");
    headerSourceList* foo =
        findSourcePackage(devel().headersourcelist, "foo", nullptr, nullptr, -1);
    ASSERT_NE(foo, nullptr);
    ASSERT_NE(foo->old, nullptr);
    EXPECT_EQ(foo->old->altrepository, 0);
    EXPECT_EQ(foo->old->updatingparent, foo);
    // Both builds of foo are 1.0-1, so only the level 0 tells them apart. The search also has to
    // follow old, since the parent's foo is not in the main list.
    EXPECT_EQ(findSourcePackage(devel().headersourcelist, "foo", "1.0", "1", 0), foo->old);
    EXPECT_EQ(warnings(foo),
              std::vector<std::string>{
                  "is older or same release of upstream package in base (0:1.0-1 <= 0:1.0-1)"});
    expectLogged(
        "Warning: foo(source,devel): is older or same release of upstream package in base (0:1.0-1 <= 0:1.0-1)");

    // Three builds in one directory: the newest is read, and each older one is named with it.
    headerSourceList* baz = foo == nullptr ? nullptr : devel().headersourcelist->next;
    ASSERT_STREQ(baz->name, "baz");
    EXPECT_STREQ(baz->release, "3");
    // An older build from the same directory is dropped, not chained: old leads to a package of
    // the parent level, and baz has none there.
    EXPECT_EQ(baz->old, nullptr);
    EXPECT_TRUE(warnings(baz).empty());
    for (const char* older : {"baz-1.0-1.src.rpm", "baz-1.0-2.src.rpm"})
        expectLogged(std::string("Warning: ") + older + ": older than baz-1.0-3.src.rpm (skipped)");
    EXPECT_EQ(findSourcePackage(devel().headersourcelist, "baz", "1.0", "2", -1), nullptr);
}

TEST_F(DevelModel, SourcePackageValues) {
    headerSourceList* foo = findSourcePackage(devel().headersourcelist, "foo", nullptr, nullptr, 1);
    ASSERT_NE(foo, nullptr);
    EXPECT_STREQ(foo->version, "1.0");
    EXPECT_EQ(foo->epoch, 0);
    EXPECT_STREQ(foo->summary, "Foo tool");
    EXPECT_STREQ(foo->group, "Tools");
    EXPECT_STREQ(foo->license, "MIT");
    EXPECT_STREQ(foo->url, "http://foo.example.org");
    ASSERT_NE(foo->packager, nullptr);
    EXPECT_STREQ(foo->packager->name, model_test::MAINTAINER);
    // Size and build time can change whenever the test packages are built again, so the expected
    // values are read from the package file.
    EXPECT_EQ(std::to_string(foo->size),
              model_test::rpmQuery(file("devel/SRPMS/foo-1.0-1.src.rpm"), "%{SIZE}"));
    EXPECT_EQ(std::to_string(foo->buildtime),
              model_test::rpmQuery(file("devel/SRPMS/foo-1.0-1.src.rpm"), "%{BUILDTIME}"));
    ASSERT_EQ(foo->filenamecount, 1);
    EXPECT_STREQ(foo->basename[0], "foo.spec");
    // The count is a lower bound because rpmbuild can add requirements of its own, such as rpmlib
    // features, to those in the spec file.
    ASSERT_GE(foo->requirecount, 2);
    EXPECT_STREQ(foo->require[0]->name, "gcc");
    // The mask keeps the less, greater and equal bits (2, 4 and 8) and drops other flags, so >=
    // compares as 4 + 8 = 12.
    EXPECT_EQ(foo->require[0]->flags & 0xe, RPMSENSE_GREATER | RPMSENSE_EQUAL);
    EXPECT_STREQ(foo->require[0]->version, "10");
    EXPECT_EQ(foo->require[0]->resolved, nullptr);
    EXPECT_STREQ(foo->require[1]->name, "make");

    headerSourceList* beta =
        findSourcePackage(devel().headersourcelist, "beta", nullptr, nullptr, -1);
    ASSERT_NE(beta, nullptr);
    // A tag the package lacks becomes a null pointer, not an empty string, so code that prints
    // these fields has to check them first.
    EXPECT_EQ(beta->packager, nullptr);
    EXPECT_EQ(beta->url, nullptr);
    expectLogged("Warning: missing packager definition in package beta.");
    expectLogged("Warning: missing URL definition for package beta.");
}

TEST_F(DevelModel, ChangelogsAndTheTimeOrderedChain) {
    headerSourceList* alpha = devel().headersourcelist;
    ASSERT_STREQ(alpha->name, "alpha");
    changeLog* first = alpha->changelog;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    // Noon UTC on 4 March 2024; rpm stores a changelog date as 12:00 of that day.
    EXPECT_EQ(first->time, 1709553600);
    EXPECT_STREQ(first->release, "2.1-3");
    EXPECT_STREQ(first->text, "- Alpha update.\n- Second line.");
    EXPECT_STREQ(first->pkg->name, model_test::MAINTAINER);
    EXPECT_STREQ(first->next->pkg->name, "Carl Coder <carl@example.org>");
    EXPECT_EQ(first->next->next, nullptr);

    // beta's entry has alpha's newest time and was read later: it comes first.
    std::vector<std::string> chain;
    for (const changeLogFull* link = firstchangelogfull; link; link = link->next)
        chain.push_back(std::string(link->source->name) + " " + link->changelog->release);
    // The chain runs across packages and levels from newest to oldest. foo 1.0-1 appears twice
    // because devel and the parent each have an entry for it, and alpha's two entries lie far
    // apart because time orders them, not the package.
    const std::vector<std::string> expected = {"beta 0.5-1", "alpha 2.1-3", "baz 1.0-3",
                                               "foo 1.0-1",  "foo 1.0-1",   "gamma 3-1",
                                               "alpha 2.1-1"};
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(firstchangelogfull->next->changelog, first);
}

TEST_F(DevelModel, BinaryListReadsEveryLevelInNameOrder) {
    const char* expected =
        "alpha@1 baz@1 beta@1 foo@0 foo@1 foo-libs@0 foo-libs@1 gamma@0 longpath@1 "
        "manycaps@1 ";
    // Unlike the source list, the binary list keeps both levels side by side: foo@0 is followed by
    // foo@1. Where a name occurs twice the parent's package comes first.
    EXPECT_EQ(binaryNames(devel().headerlist[I586]), expected);
    EXPECT_EQ(binaryNames(devel().headerlist[X86_64]), expected);

    headerList* foo0 = findPackageByName(devel().headerlist[I586], "foo");
    ASSERT_NE(foo0, nullptr);
    // findPackageByName returns the first match, here the parent's foo, so devel's package is
    // reached through next.
    headerList* foo1 = foo0->next;
    headerSourceList* develFoo =
        findSourcePackage(devel().headersourcelist, "foo", nullptr, nullptr, 1);
    // A binary is tied to the source package of its own level, although both sources have the same
    // name, version and release.
    EXPECT_EQ(foo1->sourceheader, develFoo);
    EXPECT_EQ(foo0->sourceheader, develFoo->old);
    // firstchild and nextbrother chain the binaries of one source within one architecture: devel's
    // foo leads to devel's foo-libs, and the parent's foo to the parent's foo-libs. Mixing the
    // levels would credit a binary to the wrong source.
    EXPECT_EQ(develFoo->firstchild[I586], foo1);
    EXPECT_STREQ(foo1->nextbrother->name, "foo-libs");
    EXPECT_EQ(foo1->nextbrother->altrepository, 1);
    EXPECT_EQ(develFoo->old->firstchild[I586], foo0);
    EXPECT_EQ(develFoo->old->firstchild[I586]->nextbrother->altrepository, 0);
    EXPECT_STREQ(foo1->sourcename, "foo");
    EXPECT_STREQ(foo1->arch, "i586");
    EXPECT_STREQ(findPackageByName(devel().headerlist[X86_64], "foo")->arch, "x86_64");

    headerList* baz = findPackageByName(devel().headerlist[I586], "baz");
    EXPECT_STREQ(baz->release, "3");
    EXPECT_EQ(baz->sourceheader,
              findSourcePackage(devel().headersourcelist, "baz", nullptr, "3", 1));
    expectLogged("Warning: baz-1.0-2.i586.rpm: older than baz-1.0-3.i586.rpm (skipped)");

    // A binary whose source package is not in the model is left out of the list, and the warning
    // comes once for each architecture.
    EXPECT_EQ(findPackageByName(devel().headerlist[I586], "orphan"), nullptr);
    expectLogged("Warning: orphan(i586,devel): missing SRPM orphan-2.0-1; skipping.");
    expectLogged("Warning: orphan(x86_64,devel): missing SRPM orphan-2.0-1; skipping.");
}

TEST_F(DevelModel, RequirementsAndFileOwners) {
    headerList* gamma = findPackageByName(devel().headerlist[I586], "gamma");
    ASSERT_NE(gamma, nullptr);
    bool requiresFoo = false;
    // rpm may add requirements besides the one on foo, so the loop looks for the name instead of
    // relying on a position.
    for (int j = 0; j < gamma->requirecount; j++)
        requiresFoo |= std::strcmp(gamma->require[j]->name, "foo") == 0;
    EXPECT_TRUE(requiresFoo);

    headerList* foo = findPackageByName(devel().headerlist[I586], "foo");
    ASSERT_EQ(foo->filenamecount, 1);
    EXPECT_EQ(treePath(foo->file[0]), "/usr/bin/foo");
    // The mask drops the file type bits of the mode and leaves the permissions, 0755.
    EXPECT_EQ(foo->fileflags[0] & 07777, 0755);
    EXPECT_STREQ(foo->fileuser[0]->name, "root");
    headerList* libs = foo->nextbrother;
    ASSERT_NE(libs, nullptr);
    EXPECT_STREQ(libs->filegroup[0]->name, "bin");
    // Comparing pointers shows that files share one entry per owner name; root heads the list, so
    // no user name in this architecture sorts before it.
    EXPECT_EQ(devel().fileuserlist[I586], foo->fileuser[0]);
}

TEST_F(DevelModel, FileProviders) {
    headerList* alpha = findPackageByName(devel().headerlist[I586], "alpha");
    headerList* beta = findPackageByName(devel().headerlist[I586], "beta");
    ASSERT_EQ(alpha->filenamecount, 1);
    fileTree* shared = alpha->file[0];
    EXPECT_EQ(treePath(shared), "/usr/share/common/shared.txt");
    // Both packages must point at the same tree entry, since the shared entry is what makes two
    // owners of one file visible. Its providers follow the order of the package list, alpha before
    // beta.
    EXPECT_EQ(beta->file[0], shared);
    ASSERT_EQ(shared->numproviders, 2);
    EXPECT_EQ(shared->provider[0], alpha);
    EXPECT_EQ(shared->provider[1], beta);

    // Two paths that differ only after their 1023rd character are one entry, provided once.
    headerList* longpath = findPackageByName(devel().headerlist[I586], "longpath");
    ASSERT_EQ(longpath->filenamecount, 2);
    EXPECT_EQ(longpath->file[0], longpath->file[1]);
    EXPECT_EQ(treePath(longpath->file[0]).size(), 1023u);
    ASSERT_EQ(longpath->file[0]->numproviders, 1);
    EXPECT_EQ(longpath->file[0]->provider[0], longpath);

    // Both levels' foo contain /usr/bin/foo.
    headerList* foo0 = findPackageByName(devel().headerlist[I586], "foo");
    ASSERT_EQ(foo0->file[0]->numproviders, 2);
    EXPECT_EQ(foo0->file[0]->provider[1], foo0->next);

    // Every architecture numbers its tree from 0.
    long lowest = devel().filetree[X86_64]->id;
    for (fileTree* e = devel().filetree[X86_64]; e; e = e->next)
        lowest = std::min(lowest, e->id);
    EXPECT_EQ(lowest, 0);
}

TEST_F(DevelModel, ProvidesAndTheirIndex) {
    providedList** idx = devel().providedlist_idx[I586];
    std::vector<providedList*> entries;
    for (providedList* p = idx[0]; p; p = p->next) {
        if (!entries.empty()) {
            // Strictly less means that the list is sorted and also that no name occurs twice.
            EXPECT_LT(std::strcmp(entries.back()->name, p->name), 0);
        }
        entries.push_back(p);
    }
    ASSERT_EQ(static_cast<int>(entries.size()), providedListCount[I586]);
    // With more than 40 entries the step is at least 2, so an index that simply took the first
    // entries in turn would fail the check below.
    ASSERT_GT(entries.size(), 40u);
    const size_t step = entries.size() / PROVIDED_INDEX_SLOTS;
    for (int k = 1; k < PROVIDED_INDEX_SLOTS; k++)
        EXPECT_EQ(idx[k], entries[k * step]) << "slot " << k;

    providedList* cap07 = findOrCreateProvidedListEntry(idx, "cap07", 0, I586);
    ASSERT_NE(cap07, nullptr);
    ASSERT_EQ(cap07->numproviders, 1);
    EXPECT_STREQ(cap07->provider[0]->name, "manycaps");
    EXPECT_STREQ(cap07->version[0], "1.7");
    EXPECT_EQ(cap07->flags & 0xe, RPMSENSE_EQUAL);

    // foo of both levels provides foo: the first sets the flags, both add their versions.
    providedList* foo = findOrCreateProvidedListEntry(idx, "foo", 0, I586);
    ASSERT_EQ(foo->numproviders, 2);
    EXPECT_EQ(foo->provider[0]->altrepository, 0);
    EXPECT_EQ(foo->provider[1]->altrepository, 1);
    EXPECT_STREQ(foo->version[0], "1.0-1");
    EXPECT_STREQ(foo->version[1], "1.0-1");
    // The link also runs the other way: the package lists the entries it provides. It may provide
    // more than its own name, so the loop accepts any position.
    headerList* fooPkg = foo->provider[0];
    bool linked = false;
    for (int j = 0; j < fooPkg->providecount; j++)
        linked |= fooPkg->provided[j] == foo;
    EXPECT_TRUE(linked);
}

TEST_F(DevelModel, StatisticsCountOwnPackages) {
    const headerStats* stats = devel().stats;
    ASSERT_NE(stats, nullptr);
    // Left out are gamma and the other packages of the parent, the older builds of baz, and
    // orphan, which has no source package. The order is that of the sorted vectors checked below.
    const char* own[] = {"alpha-2.1-3",    "baz-1.0-3",    "beta-0.5-1",  "foo-1.0-1",
                         "foo-libs-1.0-1", "longpath-1-1", "manycaps-1-1"};
    for (int arch : {I586, X86_64}) {
        long long size = 0;
        for (const char* pkg : own)
            size += std::stoll(
                model_test::rpmQuery(file("devel/RPMS." + std::string(devel().arch[arch]) + "/" +
                                          pkg + "." + devel().arch[arch] + ".rpm"),
                                     "%{SIZE}"));
        EXPECT_EQ(stats->headercount[arch], 7);
        EXPECT_EQ(stats->headersize[arch], size);
        ASSERT_NE(stats->headerlistvec[arch], nullptr);
        EXPECT_STREQ(stats->headerlistvec[arch][0]->name, "alpha");
        EXPECT_STREQ(stats->headerlistvec[arch][6]->name, "manycaps");
    }
    long long sourceSize = 0;
    for (const char* pkg :
         {"alpha-2.1-3", "baz-1.0-3", "beta-0.5-1", "foo-1.0-1", "longpath-1-1", "manycaps-1-1"})
        sourceSize += std::stoll(
            model_test::rpmQuery(file("devel/SRPMS/" + std::string(pkg) + ".src.rpm"), "%{SIZE}"));
    EXPECT_EQ(stats->headersourcecount, 6);
    EXPECT_EQ(stats->headersourcesize, sourceSize);
    // In devel's own sorted sources foo has index 3, after alpha, baz and beta. The level check
    // makes sure that it is not the parent's foo.
    EXPECT_STREQ(stats->headersourcelistvec[3]->name, "foo");
    EXPECT_EQ(stats->headersourcelistvec[3]->altrepository, 1);
    // The full chain has seven entries. Without those of the parent's foo and gamma five are left:
    // two of alpha and one each of baz, beta and foo.
    EXPECT_EQ(stats->changelog_total, 5);

    // Ann is the maintainer; Bob, Carl and Dana are packagers only.
    struct Counters {
        const char* name;
        int packages, changes;
    } const counters[] = {{model_test::MAINTAINER, 4, 2},
                          {"Bob Builder <bob@example.org>", 0, 1},
                          {"Carl Coder <carl@example.org>", 0, 1},
                          {"Dana Dev <dana@example.org>", 0, 1}};
    // The changes add up to 2 + 1 + 1 + 1 = 5, the changelog total above. The argument 0 looks a
    // name up without creating it, so a packager the build did not record gives null.
    for (const Counters& c : counters) {
        const Packager* packager = getPackagerByName(c.name, 0);
        ASSERT_NE(packager, nullptr) << c.name;
        EXPECT_EQ(packager->packages_count, c.packages) << c.name;
        EXPECT_EQ(packager->changes_count, c.changes) << c.name;
    }
}

TEST_F(DevelModel, SortOrderings) {
    headerStats* stats = devel().stats;
    // The pointers are copied before sorting because the vector in stats belongs to the shared
    // model, and other tests expect it in name order.
    std::vector<headerSourceList*> packages(stats->headersourcelistvec,
                                            stats->headersourcelistvec + stats->headersourcecount);
    qsort(packages.data(), packages.size(), sizeof(void*), compareGroup);
    EXPECT_STREQ(packages.front()->group, "Games");
    EXPECT_STREQ(packages.back()->group, "Tools");
    qsort(packages.data(), packages.size(), sizeof(void*), compareSourceHeaderBuildDate);
    // The newest package comes first. Equal times are allowed, since several packages can be built
    // within the same second.
    for (size_t i = 1; i < packages.size(); i++)
        EXPECT_GE(packages[i - 1]->buildtime, packages[i]->buildtime);
}

std::string report(configTag* ct, int html) {
    struct tm since {};
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 January 2024. A tm_isdst of -1
    // leaves it to the C library to work out whether daylight saving time applies.
    since.tm_year = 2024 - 1900;
    since.tm_mon = 0;
    since.tm_mday = 5;
    since.tm_isdst = -1;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    printChangelogSince(out, ct, &since, html);
    // open_memstream brings text and size up to date only on a flush or close, so the stream is
    // closed before the string is built. The buffer then belongs to the caller and is freed after
    // copying.
    std::fclose(out);
    std::string result(text, size);
    free(text);
    return result;
}

TEST_F(DevelModel, PlainChangelogReport) {
    // The details stop at the given date and leave out the parent's packages, so foo appears once
    // although the chain has it twice. The summary counts do not depend on the date: Carl has 1
    // change, yet his older entry is not among the details.
    const std::string expected =
        "\nPackagers statistics (changelog since Fri Jan 05 2024):\n\n"
        "Summary (name, packages, updates)\n"
        "---------------------------------\n"
        "Ann Packer <ann@example.org>  4, 2\n"
        "Bob Builder <bob@example.org>  0, 1\n"
        "Carl Coder <carl@example.org>  0, 1\n"
        "Dana Dev <dana@example.org>  0, 1\n"
        "\nDetails\n-------"
        "\n[beta 0.5-1] Mon Mar 04 2024 Dana Dev <dana@example.org>\n- Beta import.\n"
        "\n[alpha 2.1-3] Mon Mar 04 2024 Ann Packer <ann@example.org>\n- Alpha update.\n- Second line.\n"
        "\n[baz 1.0-3] Fri Feb 02 2024 Bob Builder <bob@example.org>\n- Release 3.\n"
        "\n[foo 1.0-1] Wed Jan 10 2024 Ann Packer <ann@example.org>\n- First foo & friends <release>\n"
        "\n";
    EXPECT_EQ(report(&devel(), 0), expected);
}

TEST_F(DevelModel, HtmlChangelogReportIsEscaped) {
    // Markup characters are escaped in texts and in link targets alike, so the & between URL
    // parameters becomes &amp; too. Entries of one day share a heading, as beta and alpha do, and
    // a rule goes before each later heading. Each line of a changelog text ends with a break.
    const std::string ann = "Ann Packer &lt;ann@example.org&gt;";
    const std::string pkg = "<p><a href=\"http://pkgs.example.org/?tag=devel&amp;pkg=";
    const std::string expected =
        "<p><h2>Mon Mar 04 2024</h2>" + pkg +
        "beta.source\">beta</a> 0.5-1 - Dana Dev &lt;dana@example.org&gt;<br>- Beta import.<br>\n" +
        pkg +
        "alpha.source\">alpha</a> 2.1-3 - <a href=\"http://pkgs.example.org/?tag=devel&amp;maintainer=" +
        ann + "\">" + ann + "</a><br>- Alpha update.<br>\n- Second line.<br>\n" +
        "<hr><p><h2>Fri Feb 02 2024</h2>" + pkg +
        "baz.source\">baz</a> 1.0-3 - Bob Builder &lt;bob@example.org&gt;<br>- Release 3.<br>\n" +
        "<hr><p><h2>Wed Jan 10 2024</h2>" + pkg +
        "foo.source\">foo</a> 1.0-1 - <a href=\"http://pkgs.example.org/?tag=devel&amp;maintainer=" +
        ann + "\">" + ann + "</a><br>- First foo &amp; friends &lt;release&gt;<br>\n" + "\n";
    EXPECT_EQ(report(&devel(), 1), expected);
}

TEST_F(DevelModel, RequireListClosureEndsAtACycle) {
    headerList* list = devel().headerlist[X86_64];
    headerList* alpha = findPackageByName(list, "alpha");
    headerList* beta = findPackageByName(list, "beta");
    headerList* gamma = findPackageByName(list, "gamma");
    // The three lists form the cycle alpha, beta, gamma and back to alpha. They are static because
    // the packages of the shared model keep pointing at them after this test has ended.
    static requireList alphaNeeds{beta, nullptr}, betaNeeds{gamma, nullptr},
        gammaNeeds{alpha, nullptr};
    alpha->requirelist = &alphaNeeds;
    beta->requirelist = &betaNeeds;
    gamma->requirelist = &gammaNeeds;
    // The one call from alpha has to complete beta and gamma as well and must end although the
    // requirements lead back to the start.
    recurseRequireList(alpha);
    for (headerList* pkg : {alpha, beta, gamma}) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        printRequireList(out, pkg->requirelist);
        std::fclose(out);
        // Through the cycle each package reaches all three, itself included, so the three lists
        // print the same text.
        EXPECT_STREQ(text, "alpha beta gamma ") << pkg->name;
        EXPECT_EQ(pkg->recursed, 1);
        free(text);
    }
}

} // namespace
