// The CGI entry: crash handler, configuration, request variables, header, locale, exactly one
// page, the search form where asked, and the closing of the reply.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <libintl.h>

#include "build_settings.h"
#include "output.h"
#include "pages.h"
#include "request.h"
#include "tarnwick.h"

#ifndef OVELYN_CONFIG_FILE
#error "OVELYN_CONFIG_FILE names the configuration file of this build"
#endif

namespace {

// Last report before the process ends after a segmentation fault.
[[noreturn]] void backtraceHandler(int) {
    void* frames[10];
    const int count = backtrace(frames, 10);
    std::fprintf(stderr, "Obtained %zd stack frames.\n", static_cast<ssize_t>(count));
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", symbols[i]);
        std::free(symbols);
    }
    std::exit(1);
}

bool hasText(const char* s) { return s != nullptr && *s != '\0'; }

// The dispatch rule: a package wins over a query, a query over a path; the form follows the
// file browser and an empty request always, the other pages when `searchbox` asks for it.
void dispatch() {
    if (hasText(query_package)) {
        if (query_arch)
            printPackageData();
        else
            printSourcePackageData();
        if (searchbox) printInputForm();
    } else if (hasText(query)) {
        if (query[0] == '$')
            printSpecialQueryResponse();
        else
            printQueryResponse();
        if (searchbox) printInputForm();
    } else {
        if (query_path) printFileBrowser();
        printInputForm();
    }
}

}  // namespace

int main() {
    std::signal(SIGSEGV, backtraceHandler);

    firstconfigtag = read_configuration(OVELYN_CONFIG_FILE);
    if (!firstconfigtag) {
        std::fprintf(stderr, "Fatal error while parsing config file %s; aborting.\n",
                     OVELYN_CONFIG_FILE);
        std::exit(1);
    }

    static char stdoutBuffer[1 << 16];
    std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);

    if (const char* qs = std::getenv("QUERY_STRING"); hasText(qs))
        parse_request_variables(strdup(qs));

    if (reply_plain)
        emit("Content-Type: text/html;charset=utf-8\n\n");
    else
        emit("Content-Type: text/xml;charset=utf-8\n\n<ovelyn>");

    if (lang) std::setlocale(LC_ALL, lang);
    bindtextdomain("tarnwick", OVELYN_LOCALE_DIR);
    textdomain("tarnwick");

    dispatch();

    if (!reply_plain) emit("</ovelyn>\n");
    std::exit(0);
}
