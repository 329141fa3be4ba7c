// The CGI entry: crash handler, configuration, request record, header, locale, exactly one
// page (with its repository looked up when it needs one), the search form where asked, and the
// closing of the reply.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <libintl.h>

#include "database.h"
#include "output.h"
#include "page_frame.h"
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

bool binaryPackageAsked(const Request& r) {
    return hasText(r.query_package) && r.query_arch;
}
bool packageAsked(const Request& r) {
    return hasText(r.query_package);
}
bool specialQueryAsked(const Request& r) {
    return hasText(r.query) && r.query[0] == '$';
}
bool searchAsked(const Request& r) {
    return hasText(r.query);
}
bool pathAsked(const Request& r) {
    return r.query_path != nullptr;
}
bool nothingElseAsked(const Request&) {
    return true;
}

enum class FormRule { WhenAsked, Always };
enum class StatusRule { None, Blank };

using RequestPage = void (*)(const Request&);
using RepositoryPage = void (*)(const Request&, configTag&);

// One answer of the dispatch: when it applies; the page, either one of the whole request or,
// in the "needs repository" column, one of the repository the request names (none for the form
// alone); whether an empty status line follows the page; and whether the search form follows
// only when `searchbox` asks for it or in every case.
struct Route {
    bool (*applies)(const Request&);
    RequestPage page;
    RepositoryPage repositoryPage; // needs the repository named by "repository"
    StatusRule status;
    FormRule form;
};

// Read top to bottom; the first route that applies answers. A package wins over a query, a
// query over a path.
const Route ROUTES[] = {
    {binaryPackageAsked, nullptr, printPackageData, StatusRule::None, FormRule::WhenAsked},
    {packageAsked, nullptr, printSourcePackageData, StatusRule::None, FormRule::WhenAsked},
    {specialQueryAsked, printSpecialQueryResponse, nullptr, StatusRule::None, FormRule::WhenAsked},
    {searchAsked, printQueryResponse, nullptr, StatusRule::None, FormRule::WhenAsked},
    {pathAsked, nullptr, printFileBrowser, StatusRule::Blank, FormRule::Always},
    {nothingElseAsked, nullptr, nullptr, StatusRule::None, FormRule::Always},
};

// A page of a repository, or the answer that the request names none that is configured.
void printRepositoryPage(const Request& request, RepositoryPage page) {
    if (configTag* ct = findRepositoryByTag(request.query_repository)) {
        page(request, *ct);
        return;
    }
    const PageFrame frame(request);
    printUnknownRepository(request);
}

void dispatch(const Request& request) {
    for (const Route& route : ROUTES) {
        if (!route.applies(request)) continue;
        if (route.page) route.page(request);
        if (route.repositoryPage) printRepositoryPage(request, route.repositoryPage);
        if (route.status == StatusRule::Blank && !request.reply_plain)
            emit("<querystatus><![CDATA[ ]]></querystatus>");
        if (route.form == FormRule::Always || request.searchbox) printInputForm(request);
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

    // The request's raw texts point into the copy of the query string, kept to the end.
    char* data = nullptr;
    if (const char* qs = std::getenv("QUERY_STRING"); hasText(qs)) data = strdup(qs);
    const Request request = data ? parseRequest(data) : Request();

    if (request.reply_plain)
        emit("Content-Type: text/html;charset=utf-8\n\n");
    else
        emit("Content-Type: text/xml;charset=utf-8\n\n<ovelyn>");

    if (request.lang) std::setlocale(LC_ALL, request.lang);
    bindtextdomain("tarnwick", OVELYN_LOCALE_DIR);
    bind_textdomain_codeset("tarnwick", "UTF-8"); // the reply is UTF-8 whatever the locale
    textdomain("tarnwick");

    dispatch(request);

    if (!request.reply_plain) emit("</ovelyn>\n");
    std::exit(0);
}
