// The choice of one build per package name: which of two builds is kept, how builds are grouped,
// and the warning that names each build left out with the one kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newest_builds.h"
#include "stderr_capture.h"

namespace {

BuildIdentity build(const char* file, long epoch, const char* version, const char* release,
                    long buildtime = 100, const char* name = "foo", const char* arch = "x86_64") {
    return {file, name, arch, epoch, version, release, buildtime};
}

struct PreferenceCase {
    const char* why;
    BuildIdentity kept;
    BuildIdentity other;
};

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
        EXPECT_FALSE(preferredBuild(c.other, c.kept)) << c.why;
    }
}

TEST(NewestBuild, OneBuildOfEachNameIsKeptAndEachOtherIsNamedWithIt) {
    const std::vector<BuildIdentity> builds = {
        build("foo-1.0-1.rpm", 0, "1.0", "1"),
        build("foo-1.0-3.rpm", 0, "1.0", "3"),
        build("foo-1.0-2.rpm", 0, "1.0", "2"),
        build("foo-1.0-3.copy.rpm", 0, "1.0", "3"),
        build("Foo-0.1-1.rpm", 0, "0.1", "1", 100, "Foo"),
        build("foo-0.5-1.i686.rpm", 0, "0.5", "1", 100, "foo", "i686"),
    };
    StreamCapture captured(stderr);
    EXPECT_EQ(keepNewestBuilds(builds, true),
              (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_EQ(captured.text(),
              "Warning: foo-1.0-1.rpm: older than foo-1.0-3.copy.rpm (skipped)\n"
              "Warning: foo-1.0-3.rpm: same build as foo-1.0-3.copy.rpm (skipped)\n"
              "Warning: foo-1.0-2.rpm: older than foo-1.0-3.copy.rpm (skipped)\n");
}

TEST(NewestBuild, SourceBuildsAreGroupedByNameAlone) {
    const std::vector<BuildIdentity> builds = {
        build("bar-1-1.src.rpm", 0, "1", "1", 100, "bar", "i686"),
        build("bar-2-1.src.rpm", 0, "2", "1", 100, "bar", "x86_64"),
    };
    StreamCapture captured(stderr);
    EXPECT_EQ(keepNewestBuilds(builds, false), (std::vector<bool>{false, true}));
    EXPECT_EQ(captured.text(), "Warning: bar-1-1.src.rpm: older than bar-2-1.src.rpm (skipped)\n");
}

} // namespace
