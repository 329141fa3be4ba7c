// Tests of the configuration reader: sections and their keys, derived fields, architecture lists,
// repository chains, maintainers, the rejected files with their messages, and the helpers
// findRepositoryByTag and strip_separators. Every reading runs in a child process, since the
// registries are process-wide and some faults end the process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "changelog.h"
#include "child_process.h"
#include "tarnwick.h"
#include "temp_dir.h"

namespace {

// Reads `text` as a configuration file in a child and runs `check` there on the result.
void expectReading(const std::string& text, const std::function<void(configTag*)>& check) {
    // `dir` has to outlive the call below: its destructor removes the file that the child reads.
    TempDir dir;
    const std::string file = dir.write("tarnwick.conf", text).string();
    // The registry exists in the child, so `check` has to run there too; the parent could not
    // follow the pointer.
    expectInChild([&] { check(read_configuration(file.c_str())); });
}

// Reads `text` in a child; its standard output says whether a registry came back.
ChildOutcome readingOutcome(const std::string& text) {
    TempDir dir;
    const std::string file = dir.write("tarnwick.conf", text).string();
    // The word is printed after the reading returns. If the reading ends the process, standard
    // output stays empty, which is how RejectedFiles tells an exit from a null result.
    return runInChild(
        [&] { std::fputs(read_configuration(file.c_str()) ? "registry" : "null", stdout); });
}

// The architecture list up to and including its first null entry, e.g. "i586,x86_64,(null)".
std::string archList(char* const arch[ARCHS_PER_REPOSITORY]) {
    std::string list;
    for (int i = 0; i < ARCHS_PER_REPOSITORY; ++i) {
        if (i) list += ",";
        // Entries behind the first null are not looked at. A full list has no null entry, so the
        // loop bound ends it and "(null)" is missing: five names give "p,q,r,s,t", one gives
        // "i586,(null)".
        if (!arch[i]) return list + "(null)";
        list += arch[i];
    }
    return list;
}

// The tags of the chain up to its first null entry, or all eleven.
std::string chainTags(const configTag* ct) {
    std::string tags;
    for (int i = 0; i < CHAIN_SIZE; ++i) {
        if (i) tags += ",";
        // As in archList, a missing "(null)" at the end means that the array is full; ParentChains
        // relies on this for ten parents plus the child.
        if (!ct->repository[i]) return tags + "(null)";
        tags += ct->repository[i]->tag;
    }
    return tags;
}

// Keeps an unset field, shown as "(null)", apart from one set to an empty text, and lets EXPECT_EQ
// compare by content without building a std::string from a null pointer.
std::string text(const char* s) {
    return s ? s : "(null)";
}

// The two repositories differ on purpose: orvale3 leaves out ARCHS, HTML_DIR and
// REPOSITORY_SOURCE_DIR so that they must be filled in or derived, while devel sets them itself.
// The blanks around "Main tree" are part of the test, so an editor must not trim them.
const char* const COMPLETE = R"(# A comment line
[defaults]
DISTRIBUTION_NAME=Orvale
URL_ADDRESS=http://orvale.example/
URL_PREFIX=http://orvale.example/changes/
URL_SEARCH_PREFIX=/cgi-bin/ovelyn
URL_DIR=/images
HTML_BASEDIR=/srv/html/
ARCHS=i586 x86_64

[orvale3]
REPOSITORY_DIR=/srv/db/
DESCRIPTION=  Main tree  
DOWNLOAD_PREFIX=http://dl.example/
DOWNLOAD_DIR=orvale3/
SHOWFILE_PREFIX=http://show.example/

[devel]
REPOSITORY_DIR=/srv/db/
REPOSITORY_SOURCE_DIR=/srv/srpms/
DESCRIPTION=a=b # not a comment
HTML_DIR=/other/html/
PARENT=orvale3
ARCHS=x86_64 arm i586
)";

TEST(ConfigurationReader, ReadsEverySectionAndKey) {
    expectReading(COMPLETE, [](configTag* head) {
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head, firstconfigtag);
        ASSERT_STREQ(head->tag, "orvale3");
        ASSERT_NE(head->next, nullptr);
        configTag* devel = head->next;
        EXPECT_STREQ(devel->tag, "devel");
        EXPECT_EQ(devel->next, nullptr);

        const configDefaults* d = head->configdefaults;
        ASSERT_NE(d, nullptr);
        // Repositories share one defaults object; the pointers are compared, not the contents.
        EXPECT_EQ(devel->configdefaults, d);
        EXPECT_EQ(text(d->distribution_name), "Orvale");
        EXPECT_EQ(text(d->url_address), "http://orvale.example/");
        EXPECT_EQ(text(d->url_prefix), "http://orvale.example/changes/");
        EXPECT_EQ(text(d->url_search_prefix), "/cgi-bin/ovelyn");
        EXPECT_EQ(text(d->url_dir), "/images");
        EXPECT_EQ(text(d->html_basedir), "/srv/html/");
        EXPECT_EQ(archList(d->arch), "i586,x86_64,(null)");

        EXPECT_EQ(text(head->repository_dir), "/srv/db/");
        // Derived from REPOSITORY_DIR by appending "/SRPMS.base/". The directory already ends in a
        // slash, so "/srv/db/" gives the double slash expected here.
        EXPECT_EQ(text(head->repository_source_dir), "/srv/db//SRPMS.base/");
        EXPECT_EQ(text(head->description), "Main tree");
        // Derived as HTML_BASEDIR, then the tag, then a slash: "/srv/html/" + "orvale3" + "/".
        EXPECT_EQ(text(head->html_dir), "/srv/html/orvale3/");
        EXPECT_EQ(text(head->download_prefix), "http://dl.example/");
        EXPECT_EQ(text(head->download_dir), "orvale3/");
        EXPECT_EQ(text(head->showfile_prefix), "http://show.example/");
        EXPECT_EQ(archList(head->arch), "i586,x86_64,(null)");
        EXPECT_EQ(head->repository_level, 0);
        // The chain ends with the repository itself, at index repository_level. Without parents
        // that is index 0; devel below has one parent and stands at index 1.
        EXPECT_EQ(chainTags(head), "orvale3,(null)");

        EXPECT_EQ(text(devel->repository_source_dir), "/srv/srpms/");
        // The value starts after the first "=", so a later "=" belongs to it, and a "#" inside a
        // line starts no comment.
        EXPECT_EQ(text(devel->description), "a=b # not a comment");
        EXPECT_EQ(text(devel->html_dir), "/other/html/");
        // The parent sets DOWNLOAD_PREFIX but devel does not: PARENT extends the chain and hands
        // down no keys.
        EXPECT_EQ(text(devel->download_prefix), "(null)");
        EXPECT_EQ(archList(devel->arch), "x86_64,arm,i586,(null)");
        EXPECT_EQ(devel->repository_level, 1);
        EXPECT_EQ(chainTags(devel), "orvale3,devel,(null)");

        EXPECT_EQ(findRepositoryByTag("devel"), devel);
        // Tags match whole and with case: neither "Devel" nor the prefix "deve" finds devel, and a
        // null tag finds nothing.
        EXPECT_EQ(findRepositoryByTag("Devel"), nullptr);
        EXPECT_EQ(findRepositoryByTag("deve"), nullptr);
        EXPECT_EQ(findRepositoryByTag(nullptr), nullptr);
    });
}

TEST(ConfigurationReader, DefaultsActOnlyOnTheSectionsAfterThem) {
    // Defaults are applied while the file is read from top to bottom, so each repository shows the
    // state at its own position. ARCHS in a defaults section overwrites from the first slot and
    // keeps the rest: "a b c d e" followed by "x" leaves x,b,c,d,e.
    expectReading("[early]\nREPOSITORY_DIR=/r/\n"
                  "[defaults]\nHTML_BASEDIR=/srv/html/\nARCHS=a b c d e\nARCHS=x\n"
                  "[late]\nREPOSITORY_DIR=/r/\n"
                  "[defaults]\nARCHS=y\nARCHS=\n"
                  "[last]\nREPOSITORY_DIR=/r/\nARCHS=\n",
                  [](configTag* head) {
                      ASSERT_NE(head, nullptr);
                      configTag* late = findRepositoryByTag("late");
                      configTag* last = findRepositoryByTag("last");
                      ASSERT_TRUE(late && last);
                      // No defaults section came before "early", so it has the built-in list with
                      // i586 and no HTML_BASEDIR to derive html_dir from.
                      EXPECT_EQ(archList(head->arch), "i586,(null)");
                      EXPECT_EQ(head->html_dir, nullptr);
                      EXPECT_EQ(archList(late->arch), "x,b,c,d,e");
                      EXPECT_EQ(text(late->html_dir), "/srv/html/late/");
                      // The shared defaults object shows its final state even through the first
                      // repository. "ARCHS=y" replaced x, and the empty "ARCHS=" after it changed
                      // nothing.
                      EXPECT_EQ(archList(head->configdefaults->arch), "y,b,c,d,e");
                      // In a repository section an empty ARCHS does act: it clears the list
                      // instead of leaving the inherited y,b,c,d,e.
                      EXPECT_EQ(archList(last->arch), "(null)");
                  });
}

// The default list's texts that ARCHS lines replace are released, unless a repository section
// already refers to them; the leak checker of the sanitizer build finds any that is lost.
TEST(ConfigurationReader, ReplacedDefaultArchitecturesAreNotLost) {
#if defined(__SANITIZE_ADDRESS__)
    // In the first case nothing refers to the built-in i586 when x86_64 replaces it. In the
    // second, "early" already refers to it, so that text has to survive, while x86_64 is replaced
    // by ppc before any repository has used it.
    const struct {
        const char* text;
        const char* lateArchs;
    } cases[] = {
        {"[defaults]\nARCHS=x86_64\n[late]\nREPOSITORY_DIR=/r/\n", "x86_64,(null)"},
        {"[early]\nREPOSITORY_DIR=/r/\n[defaults]\nARCHS=x86_64 arm\nARCHS=ppc\n"
         "[late]\nREPOSITORY_DIR=/r/\n",
         "ppc,arm,(null)"},
    };
    for (const auto& c : cases)
        expectReading(c.text, [&](configTag* head) {
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(archList(findRepositoryByTag("late")->arch), c.lateArchs);
            // Present in the second case only; its i586 must still be readable after the defaults
            // have changed twice.
            if (configTag* early = findRepositoryByTag("early")) {
                EXPECT_EQ(archList(early->arch), "i586,(null)");
            }
            // Runs while the registry is still in place, since memory that can still be reached
            // does not count as a leak. A result of 0 means that no block was lost; the call
            // reports without ending the process.
            EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << c.text;
        });
#else
    GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#endif
}

// A process that answers many requests reads its file again when it changes: the new reading
// replaces the registry and the maintainers whole, and what the first held is freed.
TEST(ConfigurationReader, ASecondReadingReplacesTheFirst) {
    TempDir dir;
    const std::string file =
        dir.write("tarnwick.conf", std::string(COMPLETE) + "[maintainers]\nTilda=\"t1\" \"t2\"\n")
            .string();
    // Both readings have to happen in the same child, because a new process would start with an
    // empty registry and prove nothing about replacement.
    expectInChild([&] {
        ASSERT_NE(read_configuration(file.c_str()), nullptr);
        // Overwrites the file under the same path. Maintainers now come before the repository and
        // Tilda has a third alias, so leftovers of the first reading would show in the assertions
        // below.
        dir.write("tarnwick.conf", "[maintainers]\nTilda=\"t1\" \"t2\" \"t3\"\n"
                                   "[other]\nREPOSITORY_DIR=/o/\n");
        configTag* head = read_configuration(file.c_str());
        ASSERT_NE(head, nullptr);
        EXPECT_STREQ(head->tag, "other");
        EXPECT_EQ(head->next, nullptr);
        EXPECT_EQ(findRepositoryByTag("devel"), nullptr);
        const Packager* tilda = firstPackager();
        ASSERT_NE(tilda, nullptr);
        EXPECT_EQ(tilda->next, nullptr);
        // Ids start again at 1, so the packager list was rebuilt and not continued.
        EXPECT_EQ(tilda->id, 1);
        EXPECT_STREQ(tilda->alias[2], "t3");
        EXPECT_EQ(tilda->alias[3], nullptr);
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    });
}

TEST(ConfigurationReader, ArchitectureNamesSplitAtBlanksOnly) {
    // Runs of spaces separate names and a tab does not, so "x86\t64" is one name. Section b fills
    // the five slots exactly, leaving no null entry. Section c has ARCHS without "=", which clears
    // the list just as an empty value does.
    expectReading("[a]\nREPOSITORY_DIR=/r/\nARCHS=  i586   x86\t64  \n"
                  "[b]\nREPOSITORY_DIR=/r/\nARCHS=p q r s t\n"
                  "[c]\nREPOSITORY_DIR=/r/\nARCHS\n",
                  [](configTag* head) {
                      ASSERT_NE(head, nullptr);
                      EXPECT_EQ(archList(findRepositoryByTag("a")->arch), "i586,x86\t64,(null)");
                      EXPECT_EQ(archList(findRepositoryByTag("b")->arch), "p,q,r,s,t");
                      EXPECT_EQ(archList(findRepositoryByTag("c")->arch), "(null)");
                      // The check pages make of a requested architecture: whole names only.
                      const configTag* a = findRepositoryByTag("a");
                      EXPECT_TRUE(hasArchitecture(a, "x86\t64"));
                      EXPECT_FALSE(hasArchitecture(a, "x86"));
                      EXPECT_FALSE(hasArchitecture(a, ""));
                      EXPECT_FALSE(hasArchitecture(a, nullptr));
                      // "t" sits in the last slot of a full list, so the search must reach the
                      // fifth entry and stop there without a null to end it.
                      EXPECT_TRUE(hasArchitecture(findRepositoryByTag("b"), "t"));
                      // A cleared list does not fall back to the built-in i586.
                      EXPECT_FALSE(hasArchitecture(findRepositoryByTag("c"), "i586"));
                  });
}

TEST(ConfigurationReader, SectionHeaders) {
    // A bracketed name that is a prefix of "defaults" or "maintainers" selects that section:
    // "[def]" and even "[]" are defaults, "[main]" is maintainers. A longer name such as
    // "[defaultsX]" is an ordinary repository tag. Blanks inside the brackets belong to the tag,
    // and what follows "]=" is dropped.
    expectReading("[def]\nDISTRIBUTION_NAME=One\n"
                  "[]\nURL_DIR=/img\n"
                  "[main]\nAnn=\"ann\"\n"
                  "[ devel ]\nREPOSITORY_DIR=/r/\n"
                  "[defaultsX]\nREPOSITORY_DIR=/r/\n"
                  "[maintainersX]=ignored\nREPOSITORY_DIR=/r/\n",
                  [](configTag* head) {
                      ASSERT_NE(head, nullptr);
                      EXPECT_STREQ(head->tag, " devel ");
                      ASSERT_NE(head->next, nullptr);
                      EXPECT_STREQ(head->next->tag, "defaultsX");
                      ASSERT_NE(head->next->next, nullptr);
                      EXPECT_STREQ(head->next->next->tag, "maintainersX");
                      EXPECT_EQ(text(head->configdefaults->distribution_name), "One");
                      EXPECT_EQ(text(head->configdefaults->url_dir), "/img");
                      // Found by the alias from the "[main]" section. The 0 forbids creating a
                      // packager, so a hit proves that the line was read as a maintainer.
                      const Packager* ann = getPackagerByName("ann", 0);
                      ASSERT_NE(ann, nullptr);
                      EXPECT_STREQ(ann->name, "Ann");
                  });
}

TEST(ConfigurationReader, ParentChains) {
    std::string tenParents;
    std::string chain;
    for (int i = 0; i < MAX_PARENTS; ++i) {
        tenParents += "[p" + std::to_string(i) + "]\nREPOSITORY_DIR=/r/\n";
        chain += "p" + std::to_string(i) + ",";
    }
    // The child comes last because a PARENT must name a repository that has already been read.
    tenParents += "[child]\nREPOSITORY_DIR=/r/\n";
    for (int i = 0; i < MAX_PARENTS; ++i)
        tenParents += "PARENT=p" + std::to_string(i) + "\n";
    expectReading(tenParents, [&](configTag*) {
        const configTag* child = findRepositoryByTag("child");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->repository_level, MAX_PARENTS);
        // Ten parents and the child fill the array, so the expected text is "p0,...,p9,child"
        // without "(null)".
        EXPECT_EQ(chainTags(child), chain + "child");
    });
    // The chain follows the order of the PARENT lines, not of the sections: rc, ra, rb. "PARENT="
    // and a bare "PARENT" add nothing, so the level is 3 and not 5.
    expectReading("[ra]\nREPOSITORY_DIR=/r/\n[rb]\nREPOSITORY_DIR=/r/\n[rc]\nREPOSITORY_DIR=/r/\n"
                  "[rd]\nREPOSITORY_DIR=/r/\nPARENT=rc\nPARENT=ra\nPARENT=\nPARENT\nPARENT=rb\n",
                  [](configTag*) {
                      const configTag* d = findRepositoryByTag("rd");
                      ASSERT_NE(d, nullptr);
                      EXPECT_EQ(d->repository_level, 3);
                      EXPECT_EQ(chainTags(d), "rc,ra,rb,rd,(null)");
                  });
}

TEST(ConfigurationReader, LinesThatCarryNoSetting) {
    // A key before the first section, an empty line and "===" are passed over without a message. A
    // key without "=" leaves an earlier value alone, so "Kept" stays; with two real DESCRIPTION
    // lines the later one wins.
    expectReading("KEY_BEFORE_ANY_SECTION=1\n"
                  "\n===\n"
                  "[defaults]\nDISTRIBUTION_NAME=Kept\nDISTRIBUTION_NAME\nURL_DIR= \nURL_PREFIX=\n"
                  "[devel]\nREPOSITORY_DIR=/r/\nDESCRIPTION=First\nDESCRIPTION\nDOWNLOAD_DIR\n"
                  "DESCRIPTION=Second\n\n",
                  [](configTag* head) {
                      ASSERT_NE(head, nullptr);
                      EXPECT_STREQ(head->tag, "devel");
                      EXPECT_EQ(head->next, nullptr);
                      EXPECT_EQ(text(head->description), "Second");
                      EXPECT_EQ(head->download_dir, nullptr);
                      EXPECT_EQ(text(head->configdefaults->distribution_name), "Kept");
                      // "URL_DIR= " has a value, one blank, which is trimmed to an empty text.
                      // "URL_PREFIX=" has none, so that field stays null.
                      EXPECT_EQ(text(head->configdefaults->url_dir), "");
                      EXPECT_EQ(head->configdefaults->url_prefix, nullptr);
                      EXPECT_EQ(text(head->repository_source_dir), "/r//SRPMS.base/");
                  });
}

TEST(ConfigurationReader, DerivedDirectoriesAreCutAt4095Characters) {
    // With 4000 characters the input lines still fit the reader's line buffer, so any cut happens
    // in the derived names.
    const std::string base(4000, 'b');
    const std::string tag(200, 't');
    expectReading(
        "[defaults]\nHTML_BASEDIR=" + base + "\n[" + tag + "]\nREPOSITORY_DIR=" + base + "\n",
        [&](configTag* head) {
            ASSERT_NE(head, nullptr);
            // 4000 + 200 + 1 characters exceed the limit, so the result ends after 95 of the 200
            // tag characters and loses its slash.
            EXPECT_EQ(text(head->html_dir), (base + tag + "/").substr(0, 4095));
            // 4000 + 12 characters stay below 4095, so this name comes out whole.
            EXPECT_EQ(text(head->repository_source_dir), (base + "/SRPMS.base/").substr(0, 4095));
        });
}

TEST(ConfigurationReader, Maintainers) {
    expectReading("[maintainers]\n"
                  "Tilda Marrow=\"tilda\" \"Tilda Marrow <tilda@orvale.example>\"\n"
                  "Ben Quarry=benq\n"
                  "Cara=\"c1\"\"c2\" \"c3\"\n"
                  "tilda=\"tm\"\n"
                  "Dan\n"
                  "[devel]\nREPOSITORY_DIR=/r/\n",
                  [](configTag* head) {
                      ASSERT_NE(head, nullptr);
                      const Packager* tilda = getPackagerByName("Tilda Marrow", 0);
                      ASSERT_NE(tilda, nullptr);
                      EXPECT_EQ(tilda->role, PACKAGER_ROLE_MAINTAINER);
                      EXPECT_STREQ(tilda->alias[0], "tilda");
                      EXPECT_STREQ(tilda->alias[1], "Tilda Marrow <tilda@orvale.example>");
                      EXPECT_STREQ(tilda->alias[2], "tm"); // "tilda" named her again
                      EXPECT_EQ(tilda->alias[3], nullptr);
                      // A value without quotes is taken as one alias.
                      const Packager* ben = getPackagerByName("benq", 0);
                      ASSERT_NE(ben, nullptr);
                      EXPECT_STREQ(ben->name, "Ben Quarry");
                      // Touching quotes: "c2" is the skipped piece, the blank is the alias.
                      const Packager* cara = getPackagerByName("Cara", 0);
                      ASSERT_NE(cara, nullptr);
                      EXPECT_STREQ(cara->alias[0], "c1");
                      EXPECT_STREQ(cara->alias[1], " ");
                      // Pieces between quotes are taken and skipped in turn: c1 taken, c2 skipped,
                      // the blank taken, c3 skipped. That is why c3 is missing here.
                      EXPECT_EQ(cara->alias[2], nullptr);
                      const Packager* dan = getPackagerByName("Dan", 0);
                      ASSERT_NE(dan, nullptr);
                      EXPECT_EQ(dan->role, PACKAGER_ROLE_MAINTAINER);
                      // A line without "=" still registers the maintainer, with no aliases.
                      EXPECT_EQ(dan->alias[0], nullptr);
                      int count = 0;
                      for (const Packager* p = firstPackager(); p; p = p->next)
                          ++count;
                      // Tilda, Ben, Cara and Dan: the second line for "tilda" matched an alias and
                      // made no fifth entry.
                      EXPECT_EQ(count, 4);
                  });
}

struct RejectedCase {
    std::string configuration;
    std::string message; // standard error, whole
    int status;          // 0: the reading returned null; 1: the process ended at once
};

TEST(ConfigurationReader, RejectedFiles) {
    // "DESCRIPTION=" takes 12 of the 4095 characters that fit in one piece, so 4083 x's go into
    // the value. The remaining 917 form a line of their own, which is the undefined token in the
    // last case.
    const std::string longDescription(5000, 'x');
    // In the second Eve case the names "1" and "2" are her own aliases, so those lines extend her
    // record: three aliases, then "4" and "5" make five. "eve" differs in case and is another
    // maintainer; "7" would be Eve's sixth alias and is refused. The first two cases show that a
    // file without any repository gives null silently.
    const RejectedCase cases[] = {
        {"# only comments\n[defaults]\nDISTRIBUTION_NAME=Orvale\n", "", 0},
        {"", "", 0},
        {"[devel]\nREPOSITORY_DIR=/r/\n  # not a comment\n", "Undefined token: # not a comment\n",
         0},
        {"[devel]\nREPOSITORY_DIR=/r/\n   \n", "Undefined token: \n", 0},
        {"[devel]\nREPOSITORY_DIR=/r/\n[devel] extra\n", "Undefined token: [devel] extra\n", 0},
        {"[devel]\nrepository_dir=/r/\n", "Undefined token: repository_dir\n", 0},
        {"[defaults]\nREPOSITORY_DIR=/r/\n[devel]\nREPOSITORY_DIR=/r/\n",
         "Invalid token for `defaults' tag: REPOSITORY_DIR\n", 0},
        {"[devel]\nREPOSITORY_DIR=/r/\nARCHS=a b c d e f\n",
         "Error: exceeding number of archs defined; maximum is 5.", 0},
        {"[defaults]\nARCHS=a b c d e f\n[devel]\nREPOSITORY_DIR=/r/\n",
         "Error: exceeding number of archs defined; maximum is 5.", 0},
        {"[maintainers]\nEve=\"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n[devel]\nREPOSITORY_DIR=/r/\n",
         "Error: exceeding number of aliases defined for maintainer Eve.", 0},
        {"[maintainers]\nEve=\"1\" \"2\" \"3\"\n1=\"4\" \"5\"\neve=\"6\"\n2=\"7\"\n",
         "Error: exceeding number of aliases defined for maintainer Eve.", 0},
        {"[orvale3]\nREPOSITORY_DIR=/r/\n[devel]\nDESCRIPTION=x\n",
         "REPOSITORY_DIR not given for tag devel\n", 0},
        {"[devel]\nREPOSITORY_DIR=/r/\nPARENT=orvale3\n[orvale3]\nREPOSITORY_DIR=/r/\n",
         "Error: repository orvale3 requested in devel was not previously configured; "
         "aborting.\n",
         1},
        {"[devel]\nREPOSITORY_DIR=/r/\nPARENT=devel2\n",
         "Error: repository devel2 requested in devel was not previously configured; "
         "aborting.\n",
         1},
        // A line beyond the buffer is read in pieces; the rest is a line of its own.
        {"[devel]\nREPOSITORY_DIR=/r/\nDESCRIPTION=" + longDescription + "\n",
         "Undefined token: " + longDescription.substr(4095 - 12) + "\n", 0},
    };
    for (const RejectedCase& c : cases) {
        // Shortens the label so that the case with 5000 characters does not flood a failure
        // report.
        SCOPED_TRACE(c.configuration.substr(0, 120));
        const ChildOutcome outcome = readingOutcome(c.configuration);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.message);
        // With status 1 the process ended inside the reading, before either word could be printed.
        EXPECT_EQ(outcome.out, c.status == 0 ? "null" : "");
    }
}

TEST(ConfigurationReader, MoreThanTenParentsAreRejected) {
    std::string text;
    // The "<=" makes eleven repositories, p0 to p10, one more than a chain accepts.
    for (int i = 0; i <= MAX_PARENTS; ++i)
        text += "[p" + std::to_string(i) + "]\nREPOSITORY_DIR=/r/\n";
    text += "[child]\nREPOSITORY_DIR=/r/\n";
    for (int i = 0; i <= MAX_PARENTS; ++i)
        text += "PARENT=p" + std::to_string(i) + "\n";
    const ChildOutcome outcome = readingOutcome(text);
    // Too many parents make the reading return null, whereas an unknown parent ends the process.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "null");
    // The 10 is written out, so this text has to change together with MAX_PARENTS.
    EXPECT_EQ(outcome.err, "Error: more than 10 parents given for tag child\n");
}

TEST(ConfigurationReader, MissingFileGivesNullWithoutMessage) {
    // Calls runInChild directly because readingOutcome would create the file first.
    const ChildOutcome outcome = runInChild([] {
        std::fputs(read_configuration("/nonexistent/tarnwick.conf") ? "registry" : "null", stdout);
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "null");
    EXPECT_EQ(outcome.err, "");
}

struct StripCase {
    const char* input;
    const char* separators;
    const char* expected;
};

TEST(StripSeparators, Cases) {
    // Separators inside the text stay, as in "axb"; a text made of separators alone becomes empty;
    // an empty separator set strips nothing.
    const StripCase cases[] = {
        {"  Main tree \t\n", " \t\n", "Main tree"},
        {"a", " \t\n", "a"},
        {" \t \n", " \t\n", ""},
        {"", " \t\n", ""},
        {"xxaxbxx", "x", "axb"},
        {"  keep  ", "", "  keep  "},
    };
    for (const StripCase& c : cases) {
        // The function edits its argument in place, so the literal is copied into a writable
        // buffer; a new input must fit in 64 characters with its terminating null.
        char buffer[64];
        std::strcpy(buffer, c.input);
        // The result starts at the buffer's own first character, so leading separators are removed
        // by moving the text forward, not by returning a pointer into it.
        EXPECT_EQ(strip_separators(buffer, c.separators), buffer);
        EXPECT_STREQ(buffer, c.expected) << '"' << c.input << '"';
    }
    EXPECT_EQ(strip_separators(nullptr, " "), nullptr);
}

} // namespace
