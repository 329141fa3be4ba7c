// Runs the test build of the CGI as a child process, the way a web server does: QUERY_STRING in
// its environment, the working directory holding its "tarnwick.conf".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CgiResult {
    std::string out;    // everything written to standard output
    std::string err;    // everything written to standard error
    int status = -1;    // exit status, or 128 + signal number
    std::string header; // standard output up to the empty line, without it
    std::string body;   // standard output after the empty line
};

// Runs the CGI in `workdir`. Without `queryString` the variable is not set at all. The child
// gets TZ=UTC and nothing else of the test's environment besides `extraEnv` ("NAME=value").
// A sanitizer report on standard error fails the calling test.
CgiResult runCgi(const std::filesystem::path& workdir, std::optional<std::string> queryString,
                 const std::vector<std::string>& extraEnv = {});

// Whether `document` parses as well-formed XML; the failure message holds the parser's reason.
::testing::AssertionResult isWellFormedXml(const std::string& document);
