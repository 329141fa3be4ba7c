// The levelled log: what each level writes, the memory of the last 20 warnings and errors,
// several threads logging at once, and the counted skips and notes with what each setting of
// the shown messages writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "stderr_capture.h"

namespace {

// The memory of written warnings lives for the whole process, so every test logs texts of its
// own, prefixed with the test's name.
std::string unique(const std::string& text) {
    // The name comes from the test that is running, and current_test_info() is null outside one,
    // so call this only from inside a test body.
    return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ": " + text;
}

// Counts matches that do not overlap, since the search resumes behind each match. The needle must
// not be empty: the search would then find the same position for ever.
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++count;
    return count;
}

// The text is compared after its arguments are filled in. The three errors share one format
// string, yet "y.rpm" is written because the finished text differs from the one with "x.rpm".
TEST(Log, WarningsAndErrorsCarryTheirPrefixAndAreWrittenOnce) {
    const auto warning = unique("disk %s is full");
    const auto error = unique("cannot open %s");
    StderrCapture capture;
    logmsg(LOGMSG_WARNING, warning.c_str(), "sda");
    logmsg(LOGMSG_WARNING, warning.c_str(), "sda");
    logmsg(LOGMSG_ERROR, error.c_str(), "x.rpm");
    logmsg(LOGMSG_ERROR, error.c_str(), "x.rpm");
    logmsg(LOGMSG_ERROR, error.c_str(), "y.rpm");
    EXPECT_EQ(capture.text(), "Warning: " + unique("disk sda is full") + "\n" +
                                  "Error: " + unique("cannot open x.rpm") + "\n" +
                                  "Error: " + unique("cannot open y.rpm") + "\n");
}

// Warnings, errors, debug and information messages are all checked against one memory. The warning
// has to come first, because debug and information messages are held back by a remembered text but
// do not enter one themselves.
TEST(Log, RememberedTextHoldsBackEveryLevel) {
    const auto text = unique("shared text");
    // With the switch at 1 a debug message would be written, so its absence below is due to the
    // memory alone.
    log_debug_set(1);
    StderrCapture capture;
    logmsg(LOGMSG_WARNING, "%s", text.c_str());
    logmsg(LOGMSG_ERROR, "%s", text.c_str());
    logmsg(LOGMSG_DEBUG, "%s", text.c_str());
    logmsg(LOGMSG_INFO, "%s", text.c_str());
    const auto out = capture.text();
    // The switch applies to the whole process and would otherwise stay on for the tests that
    // follow.
    log_debug_set(0);
    EXPECT_EQ(out, "Warning: " + text + "\n");
}

// Twenty new texts push out whatever earlier tests left in the 20 slots, so the result does not
// depend on which tests ran before.
TEST(Log, TwentyOneWarningsReuseTheFirstSlot) {
    auto nth = [](int i) { return unique("warning number " + std::to_string(i)); };
    {
        StderrCapture capture;
        for (int i = 1; i <= 20; ++i)
            logmsg(LOGMSG_WARNING, "%s", nth(i).c_str());
        // This repeat is held back and does not renew the age of the first text. If it did,
        // warning 21 would displace warning 2 instead, and warning 1 would stay silent below.
        logmsg(LOGMSG_WARNING, "%s", nth(1).c_str());
        // The line feed in the needle keeps "warning number 1" from also matching numbers 10 to
        // 19.
        EXPECT_EQ(occurrences(capture.text(), nth(1) + "\n"), 1u)
            << "the first warning is still among the last 20";
    }
    StderrCapture capture;
    // Number 21 takes the place of number 1, so number 1 is written again and in turn takes the
    // place of number 2. Number 3 is still remembered and stays silent.
    logmsg(LOGMSG_WARNING, "%s", nth(21).c_str());
    logmsg(LOGMSG_WARNING, "%s", nth(1).c_str());
    logmsg(LOGMSG_WARNING, "%s", nth(3).c_str());
    EXPECT_EQ(capture.text(), "Warning: " + nth(21) + "\n" + "Warning: " + nth(1) + "\n");
}

// The switch is compared with exactly 1: a value of 2 silences debug messages just as 0 does. The
// different endings show which of the calls got through.
TEST(Log, DebugIsWrittenOnlyWhileTheSwitchIsOne) {
    const auto text = unique("debug text");
    StderrCapture capture;
    logmsg(LOGMSG_DEBUG, "%s off", text.c_str());
    log_debug_set(1);
    logmsg(LOGMSG_DEBUG, "%s on", text.c_str());
    logmsg(LOGMSG_DEBUG, "%s on", text.c_str());
    log_debug_set(2);
    logmsg(LOGMSG_DEBUG, "%s two", text.c_str());
    log_debug_set(0);
    logmsg(LOGMSG_DEBUG, "%s off again", text.c_str());
    EXPECT_EQ(capture.text(), "DEBUG: " + text + " on\n" + "DEBUG: " + text + " on\n")
        << "debug messages are not remembered";
}

TEST(Log, InformationStandsBetweenTwoStarLinesAndIsNotRemembered) {
    const auto text = unique("scan finished");
    const std::string stars = "Info: ******************************\n";
    StderrCapture capture;
    logmsg(LOGMSG_INFO, "%s", text.c_str());
    logmsg(LOGMSG_INFO, "%s", text.c_str());
    const auto block = stars + "Info: " + text + "\n" + stars;
    EXPECT_EQ(capture.text(), block + block);
}

// The closing warning has the same text as the two calls with unknown levels. It is written, which
// shows that those calls left nothing in the memory.
TEST(Log, UnknownLevelWritesAndRemembersNothing) {
    const auto text = unique("level three");
    StderrCapture capture;
    logmsg(3, "%s", text.c_str());
    logmsg(16, "%s", text.c_str());
    logmsg(LOGMSG_WARNING, "%s", text.c_str());
    EXPECT_EQ(capture.text(), "Warning: " + text + "\n");
}

TEST(Log, OnlyTheFirst256CharactersAreCompared) {
    std::string head = unique("");
    // The head fills exactly the 256 characters compared, so "A" and "B" stand at position 257,
    // where a difference no longer counts and the second warning is held back.
    head.resize(256, 'x');
    StderrCapture capture;
    logmsg(LOGMSG_WARNING, "%sA", head.c_str());
    logmsg(LOGMSG_WARNING, "%sB", head.c_str());
    // Changing character 256, the last one compared, is enough to make a new text. The expected
    // first line therefore has to put the "x" back behind the first 255 characters.
    head.back() = 'y';
    logmsg(LOGMSG_WARNING, "%s", head.c_str());
    EXPECT_EQ(capture.text(),
              "Warning: " + head.substr(0, 255) + "xA\n" + "Warning: " + head + "\n");
}

// The limit applies to the message alone: the "Error: " prefix and the line feed come on top of
// the 1023 characters.
TEST(Log, LongMessagesAreCutAt1023Characters) {
    std::string text = unique("");
    text.resize(2000, 'z');
    StderrCapture capture;
    logmsg(LOGMSG_ERROR, "%s", text.c_str());
    EXPECT_EQ(capture.text(), "Error: " + text.substr(0, 1023) + "\n");
}

TEST(Log, ThreadsLoggingAtOnceWriteEachTextOnceOnWholeLines) {
    // Nine remembered texts in all, fewer than the 20 slots, so each is written exactly once
    // however the threads interleave; the information lines are never held back.
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    const auto shared = unique("every thread reports this");
    StderrCapture capture;
    // The latch releases the threads only when all eight have arrived, so that their first
    // messages, where the race for the shared warning is decided, fall close together.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    // Each thread gets its own copy of t, which the loop goes on changing. The rest is captured by
    // reference and outlives the threads, because they are joined before the test ends.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                logmsg(LOGMSG_WARNING, "%s", shared.c_str());
                logmsg(LOGMSG_ERROR, "%s from thread %d", shared.c_str(), t);
                logmsg(LOGMSG_INFO, "%s round %d", shared.c_str(), round);
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto out = capture.text();

    // The shared warning is logged 1600 times, 8 threads times 200 rounds, and must appear once.
    // Looking up a text and remembering it therefore has to be one step: two threads that both
    // found it missing would both write it.
    EXPECT_EQ(occurrences(out, "Warning: " + shared + "\n"), 1u);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(occurrences(out, "Error: " + shared + " from thread " + std::to_string(t) + "\n"),
                  1u);
    // Information is never remembered, so each round's text appears once per thread, 8 times in
    // all.
    for (int round = 0; round < kRounds; ++round)
        ASSERT_EQ(occurrences(out, "Info: " + shared + " round " + std::to_string(round) + "\n"),
                  static_cast<std::size_t>(kThreads));
    // Every line is one whole message and each information text stands between its star lines.
    const std::string stars = "Info: ******************************";
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        // A last line without its line feed must stop the test here: end would be npos, end + 1
        // would wrap to 0 and the loop would start over without end.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(out.substr(start, end - start));
    }
    // One warning, 8 errors and 8 * 200 information blocks of 3 lines each make 4809 lines.
    ASSERT_EQ(lines.size(), 1u + kThreads + kThreads * kRounds * 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // rfind with position 0 matches only at the start of the line, so a text that landed in
        // the middle of another line is not accepted.
        if (line.rfind("Info: " + shared + " round ", 0) == 0) {
            // The bounds are tested before the neighbours are read, since i - 1 would wrap at the
            // first line. Star lines on both sides show that no other thread wrote inside the
            // block.
            ASSERT_TRUE(i > 0 && i + 1 < lines.size() && lines[i - 1] == stars &&
                        lines[i + 1] == stars)
                << "line " << i;
        } else {
            ASSERT_TRUE(line == stars || line == "Warning: " + shared ||
                        line.rfind("Error: " + shared + " from thread ", 0) == 0)
                << line;
        }
    }
}

// Sets what the log shows for one test and puts it back to normal, with the counts taken, at
// its end.
class Shown {
  public:
    explicit Shown(LogShown shown) {
        // Drops what earlier tests have counted, so the counts start at zero.
        log_counts_take();
        log_shown_set(shown);
    }
    // Runs as well when a failed ASSERT leaves the test early, so the setting does not leak into
    // the next test.
    ~Shown() {
        log_shown_set(LogShown::Normal);
        log_counts_take();
    }
};

// Logs one of each kind of message; returns what was written.
std::string logOneOfEach(const std::string& text) {
    // The five texts end differently, so none is held back because of another.
    StderrCapture capture;
    logmsg(LOGMSG_WARNING, "%s warning", text.c_str());
    logmsg(LOGMSG_ERROR, "%s error", text.c_str());
    logmsg(LOGMSG_INFO, "%s info", text.c_str());
    logskip(LogSkip::Unreadable, "%s skip", text.c_str());
    lognote(LogNote::WithoutUrl, "%s note", text.c_str());
    return capture.text();
}

TEST(Log, WhatEachSettingOfTheShownMessagesWrites) {
    const std::string stars = "Info: ******************************\n";
    const struct {
        LogShown shown;
        const char* name;
        bool warnings;
        bool notes;
    } settings[] = {{LogShown::Quiet, "quiet", false, false},
                    {LogShown::Normal, "normal", true, false},
                    {LogShown::Verbose, "verbose", true, true}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        // Made anew in each round of the loop, so every setting starts with empty counts.
        const Shown shown(setting.shown);
        // The memory outlasts the change of setting, so each setting needs a text of its own.
        const auto text = unique(setting.name);
        std::string expected;
        if (setting.warnings) expected += "Warning: " + text + " warning\n";
        expected += "Error: " + text + " error\n";
        if (setting.warnings) expected += stars + "Info: " + text + " info\n" + stars;
        // Skips are written with the warning prefix and are shown or hidden together with
        // warnings; notes carry the same prefix but need the verbose setting.
        if (setting.warnings) expected += "Warning: " + text + " skip\n";
        if (setting.notes) expected += "Warning: " + text + " note\n";
        EXPECT_EQ(logOneOfEach(text), expected);
        // Both counts are 1 under every setting, also under Quiet, where neither message is
        // written.
        const LogCounts counts = log_counts_take();
        EXPECT_EQ(counts.skipped[static_cast<std::size_t>(LogSkip::Unreadable)], 1);
        EXPECT_EQ(counts.notes[static_cast<std::size_t>(LogNote::WithoutUrl)], 1);
    }
}

// The first skip writes the text and thereby holds back the two other skips, the three notes and
// the final warning. Counting goes on regardless and reaches 3 for each kind.
TEST(Log, SkipsAndNotesAreCountedWhenTheirTextIsHeldBackAndStartAgainWhenTaken) {
    const Shown shown(LogShown::Verbose);
    const auto text = unique("foo-1.0-1.i586.rpm: older than foo-1.0-2.i586.rpm (skipped)");
    StderrCapture capture;
    for (int i = 0; i < 3; i++) {
        logskip(LogSkip::OlderBuild, "%s", text.c_str());
        lognote(LogNote::WithoutPackager, "%s", text.c_str());
    }
    logmsg(LOGMSG_WARNING, "%s", text.c_str());
    EXPECT_EQ(capture.text(), "Warning: " + text + "\n") << "one text, written once";
    LogCounts expected;
    expected.skipped[static_cast<std::size_t>(LogSkip::OlderBuild)] = 3;
    expected.notes[static_cast<std::size_t>(LogNote::WithoutPackager)] = 3;
    const LogCounts counts = log_counts_take();
    // Comparing the whole arrays also shows that no other reason was counted.
    EXPECT_EQ(counts.skipped, expected.skipped);
    EXPECT_EQ(counts.notes, expected.notes);
    // Taking the counts resets them, so a second call right after the first finds only zeros.
    const LogCounts again = log_counts_take();
    EXPECT_EQ(again.skipped, LogCounts().skipped);
    EXPECT_EQ(again.notes, LogCounts().notes);
}

// A note that the setting hides must not enter the memory, or the warning with the same text would
// be lost without ever having been shown.
TEST(Log, NotesHiddenFromTheOutputDoNotHoldBackTheSameTextLater) {
    const Shown shown(LogShown::Normal);
    const auto text = unique("missing URL definition for package foo.");
    StderrCapture capture;
    lognote(LogNote::WithoutUrl, "%s", text.c_str());
    logmsg(LOGMSG_WARNING, "%s", text.c_str());
    EXPECT_EQ(capture.text(), "Warning: " + text + "\n");
}

TEST(Log, CountsOfThreadsLoggingAtOnceAddUp) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    // Quiet keeps the 8000 messages off the standard error output while they are still counted.
    const Shown shown(LogShown::Quiet);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                logskip(LogSkip::MissingSource, "thread %d round %d", t, round);
                lognote(LogNote::UncheckedSignature, "thread %d round %d", t, round);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, when no thread counts any more. Each total must be 8 * 500 = 4000; an
    // update lost between threads would leave it lower.
    const LogCounts counts = log_counts_take();
    EXPECT_EQ(counts.skipped[static_cast<std::size_t>(LogSkip::MissingSource)], kThreads * kRounds);
    EXPECT_EQ(counts.notes[static_cast<std::size_t>(LogNote::UncheckedSignature)],
              kThreads * kRounds);
}

} // namespace
