// Hands fuzz inputs to code that reads files: each input is written to a file of a private
// temporary directory (under TMPDIR), which is removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputFile {
  public:
    // A file named `name` (such as "tarnwick.conf") in the process's temporary directory.
    explicit InputFile(const std::string& name);
    // Replaces the file's contents with `size` bytes at `data`; returns its path.
    const char* write(const std::uint8_t* data, std::size_t size) const;

  private:
    std::string path_;
};
