// The summary line of a repository's run: numbers with thousands separators, the architectures
// named when there are several, words that agree with their numbers, empty parts left out.
#include <gtest/gtest.h>

#include "summary_line.h"

namespace {

// Starts a run of "devel" that wrote its files. The counts of skips and notes are not set here, so
// the expected lines without those parts depend on a new RepositorySummary having them at zero.
RepositorySummary summary(std::vector<RepositorySummary::Architecture> architectures,
                          long sources) {
    RepositorySummary s;
    s.tag = "devel";
    s.written = true;
    s.architectures = std::move(architectures);
    s.sources = sources;
    return s;
}

// Gives a reference into the array of counts, with the enum value as the index, so that a case can
// assign a count in place.
long& skipped(RepositorySummary& s, LogSkip reason) {
    return s.counts.skipped[static_cast<std::size_t>(reason)];
}

long& noted(RepositorySummary& s, LogNote kind) {
    return s.counts.notes[static_cast<std::size_t>(kind)];
}

TEST(SummaryLine, SaysWhatWasWrittenSkippedAndNoted) {
    RepositorySummary many = summary({{"i586", 4812}}, 2010);
    skipped(many, LogSkip::Unreadable) = 3;
    skipped(many, LogSkip::OlderBuild) = 5;
    skipped(many, LogSkip::MissingSource) = 1;
    noted(many, LogNote::WithoutPackager) = 126;
    noted(many, LogNote::UncheckedSignature) = 1234567;

    // An architecture with no packages is still named, and the words follow their own numbers: 1
    // older build but 2 missing sources, and "package" agrees with the source count of 1.
    RepositorySummary one = summary({{"i586", 1}, {"x86_64", 0}}, 1);
    skipped(one, LogSkip::OlderBuild) = 1;
    skipped(one, LogSkip::MissingSource) = 2;

    // Copied with all its counts, to show that the line of a failed run mentions none of them.
    RepositorySummary failed = many;
    failed.written = false;

    const struct {
        RepositorySummary summary;
        const char* line;
    } cases[] = {
        {many, "devel: 4,812 binary and 2,010 source packages written; skipped: 3 unreadable, 5 "
               "older builds, 1 missing source; notes: 126 without packager, 1,234,567 signatures "
               "not checked"},
        {one, "devel: 1 i586 and 0 x86_64 binary and 1 source package written; skipped: 1 older "
              "build, 2 missing sources"},
        {summary({{"i586", 4812}, {"x86_64", 4790}, {"aarch64", 999}}, 2010),
         "devel: 4,812 i586, 4,790 x86_64 and 999 aarch64 binary and 2,010 source packages "
         "written"},
        {summary({}, 0), "devel: 0 source packages written"},
        {failed, "devel: failed; its databases were left as they were"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summaryLine(c.summary), c.line);
}

} // namespace
