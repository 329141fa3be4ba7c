/*
 * Replaces text in place, resuming each search just past the inserted text, never inside it.
 */
#include "text_replace.h"

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
