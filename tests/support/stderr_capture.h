// Captures what a test writes to standard error or standard output, through the file
// descriptor, so that writes of any thread and of C libraries are caught.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Redirects `stream` into a temporary file until text() is called.
class StreamCapture {
  public:
    explicit StreamCapture(std::FILE* stream) : stream_(stream), fd_(fileno(stream)) {
        std::fflush(stream_);
        saved_ = dup(fd_);
        file_ = std::tmpfile();
        dup2(fileno(file_), fd_);
    }
    ~StreamCapture() {
        restore();
        std::fclose(file_);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Everything written since construction; ends the redirection.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            out.append(buffer, n);
        return out;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* stream_;
    int fd_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

struct StderrCapture : StreamCapture {
    StderrCapture() : StreamCapture(stderr) {}
};

struct StdoutCapture : StreamCapture {
    StdoutCapture() : StreamCapture(stdout) {}
};
