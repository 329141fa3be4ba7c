// The bytes of a file, for tests and fixture tools that compare or build on what is on disk.
#pragma once

#include <filesystem>
#include <string>

// The whole of `file`, byte for byte; throws std::runtime_error when it cannot be opened, so
// that a missing file fails loudly instead of reading as empty.
std::string readFile(const std::filesystem::path& file);
