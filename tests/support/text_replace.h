// Editing expected texts and fixture files in tests.
#pragma once

#include <string>

// `text` with every occurrence of `from` replaced by `to`, left to right; `text` as it is when
// `from` does not occur.
std::string replacedAll(std::string text, const std::string& from, const std::string& to);
