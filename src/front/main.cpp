// The CGI entry: crash handler, configuration, request variables, header, locale, exactly one
// page, the search form where asked, and the closing of the reply.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <libintl.h>

#include "database.h"
#include "output.h"
#include "pages.h"
#include "request.h"
#include "tarnwick.h"

#if !defined(OVELYN_CONFIG_FILE) || !defined(OVELYN_LOCALE_DIR)
#error "OVELYN_CONFIG_FILE and OVELYN_LOCALE_DIR name the configuration file and catalogues"
#endif

namespace {

// Last report before the process ends after a segmentation fault.
[[noreturn]] void backtraceHandler(int) {
    void* frames[10];
    const int count = backtrace(frames, 10);
    std::fprintf(stderr, "Obtained %zd stack frames.\n", static_cast<ssize_t>(count));
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            std::fprintf(stderr, "%s\n", symbols[i]);
        std::free(symbols);
    }
    std::exit(1);
}

bool hasText(const char* s) {
    return s != nullptr && *s != '\0';
}

bool binaryPackageAsked() {
    return hasText(query_package) && query_arch;
}
bool packageAsked() {
    return hasText(query_package);
}
bool specialQueryAsked() {
    return hasText(query) && query[0] == '$';
}
bool searchAsked() {
    return hasText(query);
}
bool pathAsked() {
    return query_path != nullptr;
}
bool nothingElseAsked() {
    return true;
}

enum class FormRule { WhenAsked, Always };

// One answer of the dispatch: when it applies, the page (none for the form alone), and whether
// the search form follows only when `searchbox` asks for it or in every case.
struct Route {
    bool (*applies)();
    void (*page)();
    FormRule form;
};

// Read top to bottom; the first route that applies answers. A package wins over a query, a
// query over a path.
const Route ROUTES[] = {
    {binaryPackageAsked, printPackageData, FormRule::WhenAsked},
    {packageAsked, printSourcePackageData, FormRule::WhenAsked},
    {specialQueryAsked, printSpecialQueryResponse, FormRule::WhenAsked},
    {searchAsked, printQueryResponse, FormRule::WhenAsked},
    {pathAsked, printFileBrowser, FormRule::Always},
    {nothingElseAsked, nullptr, FormRule::Always},
};

void dispatch() {
    for (const Route& route : ROUTES) {
        if (!route.applies()) continue;
        if (route.page) route.page();
        if (route.form == FormRule::Always || searchbox) printInputForm();
        return;
    }
}

} // namespace

int main() {
    std::signal(SIGSEGV, backtraceHandler);
    configureDatabaseLibrary();

    firstconfigtag = read_configuration(OVELYN_CONFIG_FILE);
    if (!firstconfigtag) {
        std::fprintf(stderr, "Fatal error while parsing config file %s; aborting.\n",
                     OVELYN_CONFIG_FILE);
        std::exit(1);
    }

    static char stdoutBuffer[1 << 16];
    std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);

    if (const char* qs = std::getenv("QUERY_STRING"); hasText(qs)) {
        if (char* data = strdup(qs)) parse_request_variables(data);
    }

    if (reply_plain)
        emit("Content-Type: text/html;charset=utf-8\n\n");
    else
        emit("Content-Type: text/xml;charset=utf-8\n\n<ovelyn>");

    if (lang) std::setlocale(LC_ALL, lang);
    bindtextdomain("tarnwick", OVELYN_LOCALE_DIR);
    bind_textdomain_codeset("tarnwick", "UTF-8"); // the reply is UTF-8 whatever the locale
    textdomain("tarnwick");

    dispatch();

    if (!reply_plain) emit("</ovelyn>\n");
    std::exit(0);
}
