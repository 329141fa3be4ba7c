// Levelled diagnostics on standard error with suppression of recently written warnings and
// errors; used by the repository model library. Besides the levelled messages, the files left
// out of a run and the notes about packages' data are counted by kind, so that a run can sum
// them up instead of writing one line per package.
#pragma once

#include <array>
#include <cstddef>

inline constexpr int LOGMSG_WARNING = 1; // "Warning: ", remembered
inline constexpr int LOGMSG_ERROR = 2;   // "Error: ", remembered
inline constexpr int LOGMSG_DEBUG = 4;   // "DEBUG: ", only while the debug switch is 1
inline constexpr int LOGMSG_INFO = 8;    // "Info: " between two star lines

// Formats `msg` printf-style (cut at 1023 characters) and writes it to standard error at
// `level`. Nothing is written when the first 256 characters equal one of the last 20 warnings
// and errors written, nor for an unknown level, nor for a warning or an information message
// while only errors are shown. Safe to call from several threads.
void logmsg(int level, const char* msg, ...) __attribute__((format(printf, 2, 3)));

// Forgets the warnings and errors written, so that the next ones are written even when they equal
// them: for a process that starts another request.
void log_forget_written();

// Sets the debug switch; debug messages are written only while it is 1.
void log_debug_set(int value);

// Why a package file was left out. The order is the order of a summary.
enum class LogSkip {
    Unreadable,          // its header cannot be read
    OlderBuild,          // a newer build of the same package lies beside it
    SameBuild,           // a copy of a build that is read from another file beside it
    MissingSource,       // its source package is not in the source list
    NoSourceName,        // its header names no source package
    MalformedSourceName, // the source package it names is not name-version-release
    DanglingLink,        // a symbolic link that leads nowhere
    NotBinaryPackage,    // in a binary package folder, a file that is no binary package
    NotSourcePackage,    // in a source package folder, a file that is no source package
};
inline constexpr std::size_t LOG_SKIP_REASONS = 9;

// What a note about a package's data says. The order is the order of a summary.
enum class LogNote {
    WithoutPackager,      // no packager
    UnusablePackager,     // a packager text no packager record can be made of
    WithoutUrl,           // no URL
    IncompleteChangelog,  // a changelog entry without author or text
    NotNewerThanUpstream, // not newer than the same package of a parent repository
    BuildArchs,           // limited to some architectures
    ExcludeArch,          // kept off some architectures
    UncheckedSignature,   // a signature whose key is not available or not trusted
};
inline constexpr std::size_t LOG_NOTE_KINDS = 8;

// What is written: errors only; warnings and errors (notes only counted); or all of those and
// every note too. Normal until set.
enum class LogShown { Quiet, Normal, Verbose };
void log_shown_set(LogShown shown);

// A file left out: counted under `reason`, and written as a warning like logmsg (held back
// when remembered, not written while only errors are shown). The count grows either way.
void logskip(LogSkip reason, const char* msg, ...) __attribute__((format(printf, 2, 3)));

// A note about a package's data: counted under `kind`, and written as a warning like logmsg
// only while every note is shown.
void lognote(LogNote kind, const char* msg, ...) __attribute__((format(printf, 2, 3)));

// The skips and notes counted since the last call, by reason and kind; the counts start again
// from 0.
struct LogCounts {
    std::array<long, LOG_SKIP_REASONS> skipped{};
    std::array<long, LOG_NOTE_KINDS> notes{};
};
LogCounts log_counts_take();

// What follows a count of `count` skips or notes of a kind in a summary ("older build", "older
// builds").
const char* log_skip_words(LogSkip reason, long count);
const char* log_note_words(LogNote kind, long count);
