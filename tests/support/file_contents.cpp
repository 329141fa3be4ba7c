/*
 * Copies a whole file into a string through its stream buffer, after checking that it opened.
 */
#include "file_contents.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
