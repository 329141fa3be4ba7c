// The progress lines of a repository's build.
#include "progress.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "headerlist.h"
#include "repository_files.h"

namespace {

// How long the painter thread waits between two redraws. It gives up lock_ while it waits, so
// start() and finish() can run in between.
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(250);

// onPackageFile is static and gets no object, so it finds one here. There is one slot: a second
// Progress would take over the counting, and the end of either clears it.
Progress* listening = nullptr; // the Progress the model library's counter reaches

bool hasText(const char* name, const char* text) {
    return std::strstr(name, text) != nullptr;
}

// The package files a build of `dir` will read: binary ones, or with `sources` source ones.
long countPackageFiles(const std::string& dir, bool sources) {
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened counts as 0 files, and line() then shows "--" for the time
    // left.
    if (!d) return 0;
    long count = 0;
    while (const dirent* entry = readdir(d)) {
        // A source name contains ".rpm" too, so the binary count has to leave it out:
        // "a-1.src.rpm" counts only with `sources`, "a-1.x86_64.rpm" only without.
        const bool source = hasText(entry->d_name, ".src.rpm");
        if (sources ? source : hasText(entry->d_name, ".rpm") && !source) count++;
    }
    closedir(d);
    return count;
}

std::string duration(double seconds) {
    char text[32];
    // The rounded value picks the form: 59.4 gives "59.4 s", 59.5 rounds to 60 and gives "1:00",
    // 75.4 gives "1:15".
    const long whole = static_cast<long>(seconds + 0.5);
    if (whole >= 60)
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

} // namespace

Progress::Progress(const configTag* ct, bool shown)
    : ct_(ct), terminal_(shown && isatty(STDERR_FILENO) == 1), parts_(ARCHS_PER_REPOSITORY + 1) {
    parts_[0].label = std::string(ct->tag) + " sources";
    parts_[0].total = countPackageFiles(ct->repository_source_dir, true);
    for (int a = 0; a < ARCHS_PER_REPOSITORY && ct->arch[a]; a++) {
        parts_[a + 1].label = std::string(ct->tag) + " " + ct->arch[a];
        parts_[a + 1].total = countPackageFiles(listDirectoryOf(ct, a), false);
    }
    listening = this;
    packageFileHandled = &Progress::onPackageFile;
    // Started last, because show() reads the labels and states from its own thread at once.
    if (terminal_) painter_ = std::thread([this] { show(); });
}

Progress::~Progress() {
    {
        // Setting ending_ under the lock keeps the painter from testing it, missing the
        // notification and then sleeping a full interval.
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    if (painter_.joinable()) painter_.join();
    packageFileHandled = nullptr;
    listening = nullptr;
}

void Progress::onPackageFile(const configTag* ct, int arch) {
    Progress* progress = listening;
    if (progress && progress->ct_ == ct && arch + 1 < static_cast<int>(progress->parts_.size()))
        progress->parts_[arch + 1].read.fetch_add(1, std::memory_order_relaxed);
}

void Progress::start(int arch) {
    std::lock_guard<std::mutex> hold(lock_);
    Part& part = parts_[arch + 1];
    part.state = Part::State::Running;
    part.started = std::chrono::steady_clock::now();
}

void Progress::finish(int arch) {
    std::lock_guard<std::mutex> hold(lock_);
    Part& part = parts_[arch + 1];
    // Set before line() and redraw() run: line() then picks the finished form and redraw() leaves
    // the part out.
    part.state = Part::State::Done;
    if (!terminal_) return;
    // The finished part's line stays; the running parts are drawn again below it.
    std::fprintf(stderr, "\r\033[K%s\n", line(part).c_str());
    redraw();
}

// "<tag> <part>: <read>/<total> packages, <rate>/s, <time> left", or for a finished part the
// packages read and the time taken.
std::string Progress::line(const Part& part) const {
    const long read = part.read.load(std::memory_order_relaxed);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - part.started).count();
    const double rate = seconds > 0 ? read / seconds : 0;
    char text[256];
    // 300 of 1000 packages after 10 s give 30/s and 700 / 30, so "23.3 s left". Without a rate, or
    // with the total reached, it is "--".
    if (part.state == Part::State::Done)
        std::snprintf(text, sizeof text, "%s: %ld packages read in %s (%.0f/s)", part.label.c_str(),
                      read, duration(seconds).c_str(), rate);
    else
        std::snprintf(text, sizeof text, "%s: %ld/%ld packages, %.0f/s, %s left",
                      part.label.c_str(), read, part.total, rate,
                      rate > 0 && part.total > read ? duration((part.total - read) / rate).c_str()
                                                    : "--");
    return text;
}

// Rewrites the line of the running parts in place. Called with lock_ held.
void Progress::redraw() {
    std::string text;
    for (const Part& part : parts_)
        if (part.state == Part::State::Running) text += (text.empty() ? "" : " | ") + line(part);
    // The carriage return and the erase sequence clear the old text; with no newline, the next
    // redraw lands on the same line.
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
}

void Progress::show() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!ending_) {
        redraw();
        wake_.wait_for(hold, REDRAW_EVERY);
    }
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}
