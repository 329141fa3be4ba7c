// Counting what a repository's model holds, and writing the summary line of its run.
#include "summary_line.h"

#include "headerlist.h"

namespace {

// 4812 as "4,812".
std::string withSeparators(long number) {
    // The sign is taken off first, so that the loop counts digits only.
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Works from the right, so an inserted comma does not shift the positions still to come:
    // 1234567 becomes "1234,567" and then "1,234,567". Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return number < 0 ? "-" + digits : digits;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    // The last item is tested after the first, so a single item gets no " and ". An empty list
    // gives an empty text.
    std::string text;
    for (std::size_t i = 0; i < items.size(); i++)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// "; <label>: 3 unreadable, 1 older build" for the kinds counted, or nothing.
template <class Kind, std::size_t N>
std::string countsPart(const char* label, const std::array<long, N>& counts,
                       const char* (*words)(Kind, long)) {
    // While the text is empty no kind has been counted, so the label goes before the first nonzero
    // count and commas before the later ones. The index is cast to the kind, so `counts` must be
    // laid out by the enum's values.
    std::string text;
    for (std::size_t i = 0; i < N; i++) {
        if (counts[i] == 0) continue;
        text += (text.empty() ? std::string("; ") + label + ": " : ", ") +
                withSeparators(counts[i]) + " " + words(static_cast<Kind>(i), counts[i]);
    }
    return text;
}

// Architectures are named only when there are several: "4,812 x86_64 and 310 i586 binary and 1
// source package written", but "4,812 binary and 1 source package written" for one. Without any,
// only the sources are told.
std::string writtenPart(const RepositorySummary& summary) {
    std::vector<std::string> binaries;
    for (const RepositorySummary::Architecture& arch : summary.architectures)
        binaries.push_back(withSeparators(arch.packages) +
                           (summary.architectures.size() > 1 ? " " + arch.name : ""));
    const std::string sources = withSeparators(summary.sources) + " source " +
                                (summary.sources == 1 ? "package" : "packages") + " written";
    return binaries.empty() ? sources : listed(binaries) + " binary and " + sources;
}

} // namespace

// Counts by walking the model's lists, so it needs the model still in place. The first null or
// empty architecture name ends the architectures.
RepositorySummary summarizeRepository(const configTag* ct, bool written, const LogCounts& counts) {
    RepositorySummary summary;
    summary.tag = ct->tag;
    summary.written = written;
    summary.counts = counts;
    for (int arch = 0; arch < ARCHS_PER_REPOSITORY && ct->arch[arch] && *ct->arch[arch]; arch++) {
        long packages = 0;
        for (const headerList* pkg = ct->headerlist[arch]; pkg; pkg = pkg->next)
            packages++;
        summary.architectures.push_back({ct->arch[arch], packages});
    }
    for (const headerSourceList* source = ct->headersourcelist; source; source = source->next)
        summary.sources++;
    return summary;
}

// Stands in for summarizeRepository when no model was built, so the numbers come from `builds`
// instead of the lists.
RepositorySummary summarizeKeptBuilds(const configTag* ct, const std::vector<long>& builds,
                                      const LogCounts& counts) {
    RepositorySummary summary;
    summary.tag = ct->tag;
    summary.written = true;
    summary.keptBuilds = true;
    summary.counts = counts;
    summary.sources = builds.empty() ? 0 : builds.front();
    // The source list holds place 0, so list 1 belongs to arch[0]: builds of 20, 50 and 40 mean 20
    // sources, 50 for the first architecture and 40 for the second.
    for (std::size_t list = 1; list < builds.size(); list++)
        summary.architectures.push_back({ct->arch[list - 1], builds[list]});
    return summary;
}

// A failed run gives only the failure text, without package, skip or note counts. Otherwise the
// parts follow in a fixed order, and those with nothing to say are empty.
std::string summaryLine(const RepositorySummary& summary) {
    if (!summary.written) return summary.tag + ": failed; its databases were left as they were";
    return summary.tag + ": " + writtenPart(summary) +
           (summary.keptBuilds ? " (builds kept: only the records of package files changed)" : "") +
           countsPart<LogSkip>("skipped", summary.counts.skipped, log_skip_words) +
           countsPart<LogNote>("notes", summary.counts.notes, log_note_words);
}
