// Progress of one repository's build on standard error, when standard error is a terminal: one
// line per part (the source list, each architecture) with the package files read of those in its
// directory, the rate and the time left, rewritten in place while the parts run and left standing
// when each ends. Not on a terminal, or when it is not to be shown, it writes nothing: only
// warnings and errors reach the log.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct configTag;

class Progress {
  public:
    // The parts of `ct`: the source list (slot 0) and each architecture (slot arch + 1), with the
    // number of package files each has to read. Listens to the model library's package counter
    // until it goes. Draws on a terminal only when `shown`.
    Progress(const configTag* ct, bool shown);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The part of architecture `arch` (-1: the source list) starts, or ends.
    void start(int arch);
    void finish(int arch);

  private:
    struct Part {
        std::string label;
        long total = 0;
        std::atomic<long> read{0};
        std::chrono::steady_clock::time_point started;
        enum class State { Waiting, Running, Done } state = State::Waiting;
    };
    static void onPackageFile(const configTag* ct, int arch);
    std::string line(const Part& part) const;
    void show();
    void redraw();

    const configTag* ct_;
    const bool terminal_;
    std::vector<Part> parts_;
    std::mutex lock_; // guards the parts' states and the terminal
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread painter_;
};
