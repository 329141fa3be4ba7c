/*
 * Starts the CGI program with a fixed environment, splits its reply into header and body, and
 * checks reply text with libxml2. The run goes through runProgram, which returns after the child
 * has ended, so the result is complete. Extra entries of the caller follow the fixed ones. A
 * sanitizer report is a test failure here, yet the result is still returned.
 */
#include "cgi_runner.h"

#include <libxml/parser.h>

#include "program_runner.h"

CgiResult runCgi(const std::filesystem::path& workdir, std::optional<std::string> queryString,
                 const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = {"TZ=UTC", "PATH=/usr/bin:/bin",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0",
                                    "UBSAN_OPTIONS=print_stacktrace=1"};
    if (queryString) env.push_back("QUERY_STRING=" + *queryString);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const ProgramResult run = runProgram({OVELYN_TEST_CGI}, workdir, env);
    CgiResult result;
    result.out = run.out;
    result.err = run.err;
    result.status = run.status;
    // The first empty line separates the parts: "A: b\n\n<x/>" gives header "A: b" and body
    // "<x/>". Without one, both stay empty and the text is found in `out` alone.
    if (const auto split = result.out.find("\n\n"); split != std::string::npos) {
        result.header = result.out.substr(0, split);
        result.body = result.out.substr(split + 2);
    }
    // UBSan marks its findings with "runtime error:" and by default lets the program go on, so the
    // exit status alone would not show them.
    if (result.err.find("Sanitizer") != std::string::npos ||
        result.err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from the CGI (QUERY_STRING="
                      << queryString.value_or("<unset>").substr(0, 200) << "):\n"
                      << result.err;
    return result;
}

::testing::AssertionResult isWellFormedXml(const std::string& document) {
    // libxml2 keeps its last error between calls; clearing it keeps an earlier parse out of this
    // message.
    xmlResetLastError();
    xmlDocPtr doc =
        xmlReadMemory(document.data(), static_cast<int>(document.size()), "reply.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc) {
        xmlFreeDoc(doc);
        return ::testing::AssertionSuccess();
    }
    const xmlError* error = xmlGetLastError();
    return ::testing::AssertionFailure()
           << "not well-formed XML: " << (error && error->message ? error->message : "unknown")
           << " (line " << (error ? error->line : 0) << ")\n"
           << document.substr(0, 2000);
}
