// The choice of one build per package name: which of two builds is kept, how builds are grouped,
// and the warning that names each build left out with the one kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newest_builds.h"
#include "stderr_capture.h"

namespace {

// Checks how competing builds of one package are ranked, grouped and read, using made-up
// identities instead of real packages. The defaults of this helper let a case spell out just the
// fields it varies. The tests feed such values to preferredBuild, groupBuilds and readNewestBuild;
// for the last, a callback plays back scripted outcomes while stderr is captured, so attempts and
// warnings can be compared exactly.
BuildIdentity build(const char* file, long epoch, const char* version, const char* release,
                    long buildtime = 100, const char* name = "foo", const char* arch = "x86_64") {
    return {file, name, arch, epoch, version, release, buildtime};
}

struct PreferenceCase {
    const char* why;
    BuildIdentity kept;
    BuildIdentity other;
};

// Each row ties on the criteria before the one it tests. Two rows also set a later criterion
// against the winner: epoch 1 with version 0.9 beats epoch 0 with 2.0, and build time 200 wins
// although its file name would lose the last tie-break. Compared as text, 1.10 would sort before
// 1.9 and 10 before 2.
const PreferenceCase kPreferenceCases[] = {
    {"the epoch decides first", build("foo-0.9-1.rpm", 1, "0.9", "1"),
     build("foo-2.0-1.rpm", 0, "2.0", "1")},
    {"versions compare by number", build("foo-1.10-1.rpm", 0, "1.10", "1"),
     build("foo-1.9-1.rpm", 0, "1.9", "1")},
    {"a tilde sorts before the release it precedes", build("foo-1.0-1.rpm", 0, "1.0", "1"),
     build("foo-1.0~rc1-1.rpm", 0, "1.0~rc1", "1")},
    {"then the release", build("foo-1.0-10.rpm", 0, "1.0", "10"),
     build("foo-1.0-2.rpm", 0, "1.0", "2")},
    {"then the later build time", build("foo-1.0-1-b.rpm", 0, "1.0", "1", 200),
     build("foo-1.0-1-a.rpm", 0, "1.0", "1", 100)},
    {"then the file name first byte by byte", build("foo-1.0-1-a.rpm", 0, "1.0", "1"),
     build("foo-1.0-1-b.rpm", 0, "1.0", "1")},
};

TEST(NewestBuild, PreferredBuild) {
    for (const PreferenceCase& c : kPreferenceCases) {
        EXPECT_TRUE(preferredBuild(c.kept, c.other)) << c.why;
        // The swapped call catches a comparison that answers true both ways, which would let
        // argument order pick the build.
        EXPECT_FALSE(preferredBuild(c.other, c.kept)) << c.why;
    }
}

// The files of each group, in the order they are tried.
std::vector<std::vector<std::string>> files(const std::vector<BuildGroup>& groups) {
    std::vector<std::vector<std::string>> names;
    for (const BuildGroup& group : groups) {
        names.emplace_back();
        for (const BuildIdentity& build : group)
            names.back().push_back(build.file);
    }
    return names;
}

TEST(NewestBuild, BuildsAreGroupedByExactNameAndArchitecture) {
    const std::vector<BuildIdentity> builds = {
        build("Foo-0.1-1.rpm", 0, "0.1", "1", 100, "Foo"),
        build("foo-0.5-1.i686.rpm", 0, "0.5", "1", 100, "foo", "i686"),
        build("foo-1.0-1.rpm", 0, "1.0", "1"),
        build("foo-1.0-3.rpm", 0, "1.0", "3"),
        build("foo-1.0-2.rpm", 0, "1.0", "2"),
        build("foo-1.0-3.copy.rpm", 0, "1.0", "3"),
    };
    using Files = std::vector<std::vector<std::string>>;
    // The two 1.0-3 builds tie down to the build time, so the file name decides: after
    // "foo-1.0-3." the c of copy sorts before the r of rpm. The other releases follow from newest
    // to oldest.
    EXPECT_EQ(files(groupBuilds(builds, true)),
              (Files{{"Foo-0.1-1.rpm"},
                     {"foo-0.5-1.i686.rpm"},
                     {"foo-1.0-3.copy.rpm", "foo-1.0-3.rpm", "foo-1.0-2.rpm", "foo-1.0-1.rpm"}}));
    // Source packages: one group per name, whatever architecture built them.
    EXPECT_EQ(files(groupBuilds(builds, false)),
              (Files{{"Foo-0.1-1.rpm"},
                     {"foo-1.0-3.copy.rpm", "foo-1.0-3.rpm", "foo-1.0-2.rpm", "foo-1.0-1.rpm",
                      "foo-0.5-1.i686.rpm"}}));
}

// A group read with the outcomes `outcomes` in turn: the builds tried, and what was written.
struct GroupRead {
    std::vector<std::string> tried;
    BuildRead result;
    std::string log;
};

GroupRead readGroup(const BuildGroup& group, std::vector<BuildRead> outcomes) {
    GroupRead r;
    StreamCapture captured(stderr);
    r.result = readNewestBuild(nullptr, -1, group, [&](const BuildIdentity& b) {
        r.tried.push_back(b.file);
        // The current build is already in tried, so the first call returns outcomes[0]. Pass at
        // least as many outcomes as attempts expected, or this reads past the vector.
        return outcomes[r.tried.size() - 1];
    });
    r.log = captured.text();
    return r;
}

TEST(NewestBuild, TheNewestBuildThatReadsIsTakenAndEachLaterOneNamedWithIt) {
    const BuildGroup group = {build("foo-2.0-1.rpm", 0, "2.0", "1"),
                              build("foo-2.0-1.copy.rpm", 0, "2.0", "1"),
                              build("foo-1.0-1.rpm", 0, "1.0", "1")};
    using Tried = std::vector<std::string>;
    using enum BuildRead;

    GroupRead first = readGroup(group, {Taken});
    EXPECT_EQ(first.tried, Tried{"foo-2.0-1.rpm"});
    EXPECT_EQ(first.result, Taken);
    EXPECT_EQ(first.log, "Warning: foo-2.0-1.copy.rpm: same build as foo-2.0-1.rpm (skipped)\n"
                         "Warning: foo-1.0-1.rpm: older than foo-2.0-1.rpm (skipped)\n");

    GroupRead second = readGroup(group, {Unreadable, Taken});
    EXPECT_EQ(second.tried, (Tried{"foo-2.0-1.rpm", "foo-2.0-1.copy.rpm"}));
    // Builds that come after the taken one are named, so the unreadable first build gets no
    // warning here.
    EXPECT_EQ(second.log, "Warning: foo-1.0-1.rpm: older than foo-2.0-1.copy.rpm (skipped)\n");

    GroupRead none = readGroup(group, {Unreadable, Unreadable, Unreadable});
    EXPECT_EQ(none.tried.size(), 3u);
    EXPECT_EQ(none.result, Unreadable);
    EXPECT_EQ(none.log, "");

    // Failed ends the search at once, unlike Unreadable, which moves on to the next build; with
    // nothing taken, no warning is written.
    GroupRead failed = readGroup(group, {Failed});
    EXPECT_EQ(failed.tried, Tried{"foo-2.0-1.rpm"});
    EXPECT_EQ(failed.result, Failed);
    EXPECT_EQ(failed.log, "");
}

} // namespace
