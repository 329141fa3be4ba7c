// The CGI entry: crash handler, configuration, request record, header, locale, exactly one
// page (with its repository looked up when it needs one; run again when it read files of two
// runs of the writer or a file changing in place), the search form where asked, and the closing
// of the reply.
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <iterator>
#include <libintl.h>
#include <string>
#include <thread>

#include "database.h"
#include "generations.h"
#include "in_place_changes.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "reply.h"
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

bool suggestionsAsked(const Request& r) {
    return r.format == ReplyFormat::Suggest;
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

// The formats a page answers in besides itself (the page is always one).
class Formats {
  public:
    constexpr Formats(std::initializer_list<ReplyFormat> formats) {
        for (ReplyFormat f : formats)
            bits_ |= bit(f);
    }
    constexpr bool has(ReplyFormat f) const { return f == ReplyFormat::Page || (bits_ & bit(f)); }

  private:
    static constexpr unsigned bit(ReplyFormat f) { return 1u << static_cast<unsigned>(f); }
    unsigned bits_ = 0;
};

using RequestPage = void (*)(const Request&);
using RepositoryPage = void (*)(const Request&, configTag&);

// One answer of the dispatch: when it applies; the page, either one of the whole request or,
// in the "needs repository" column, one of the repository the request names (none for the form
// alone); whether an empty status line follows the page; whether the search form follows
// only when `searchbox` asks for it or in every case; and the formats besides the page that it
// answers in ("format"; the status line and the form belong to the page only).
struct Route {
    bool (*applies)(const Request&);
    RequestPage page;
    RepositoryPage repositoryPage; // needs the repository named by "repository"
    StatusRule status;
    FormRule form;
    Formats formats;
};

// Read top to bottom; the first route that applies answers. Suggestions win over everything, a
// package over a query, a query over a path.
// clang-format off
const Route ROUTES[] = {
    {suggestionsAsked, printSuggestions, nullptr, StatusRule::None, FormRule::WhenAsked,
        {ReplyFormat::Suggest}},
    {binaryPackageAsked, nullptr, printPackageData, StatusRule::None, FormRule::WhenAsked,
        {ReplyFormat::Json}},
    {packageAsked, nullptr, printSourcePackageData, StatusRule::None, FormRule::WhenAsked,
        {ReplyFormat::Json}},
    {specialQueryAsked, printSpecialQueryResponse, nullptr, StatusRule::None, FormRule::WhenAsked,
        {ReplyFormat::Json, ReplyFormat::Atom}},
    {searchAsked, printQueryResponse, nullptr, StatusRule::None, FormRule::WhenAsked,
        {ReplyFormat::Json}},
    {pathAsked, nullptr, printFileBrowser, StatusRule::Blank, FormRule::Always,
        {ReplyFormat::Json}},
    {nothingElseAsked, nullptr, nullptr, StatusRule::None, FormRule::Always, {}},
};
// clang-format on

// A page of a repository, or the answer that the request names none that is configured.
void printRepositoryPage(const Request& request, RepositoryPage page) {
    if (configTag* ct = findRepositoryByTag(request.query_repository)) {
        page(request, *ct);
        return;
    }
    if (request.format != ReplyFormat::Page) {
        reply::fail(reply::Failure::NotFound, "The request names no configured repository.");
        return;
    }
    const PageFrame frame(request);
    printUnknownRepository(request);
}

// A page that met the database files of two runs of the writer (a run renaming its files while
// the page read them), or a file that another program changed in place while the page read it,
// is run again from the start, so that its reply comes from one version of its files. Files of
// two runs that stay so (a run killed between two renames) give the reply of a file that cannot
// be read; so does a file still changing after the last run.
constexpr int PAGE_RUNS = 5;
constexpr auto PAGE_RUN_AGAIN_AFTER = std::chrono::milliseconds(20);

void runPage(const Request& request, const Route& route) {
    for (int run = 1;; run++) {
        output::holdOutput();
        if (route.page) route.page(request);
        if (route.repositoryPage) printRepositoryPage(request, route.repositoryPage);
        const std::string written = output::takeHeldOutput();
        const bool changed = metInPlaceChanges();
        if (!changed && !metMixedGenerations()) {
            output::write(written);
            return;
        }
        if (run == PAGE_RUNS) {
            if (!changed) {
                output::write(written);
                return;
            }
            noteChangedWhileRead();
            if (request.format == ReplyFormat::Page) {
                const PageFrame frame(request); // an element with the message alone
            }
            return;
        }
        forgetGenerations();
        forgetInPlaceChanges();
        forgetReadFailures();
        reply::forgetPageRun();
        std::this_thread::sleep_for(PAGE_RUN_AGAIN_AFTER);
    }
}

const Route& routeFor(const Request& request) {
    for (const Route& route : ROUTES)
        if (route.applies(request)) return route;
    return ROUTES[std::size(ROUTES) - 1];
}

void dispatch(const Request& request) {
    const Route& route = routeFor(request);
    if (!route.formats.has(request.format)) {
        reply::fail(reply::Failure::BadRequest,
                    "This request has no reply in the format that \"format\" asks for.");
        return;
    }
    runPage(request, route);
    if (request.format != ReplyFormat::Page) return;
    if (route.status == StatusRule::Blank && !request.reply_plain)
        emit("<querystatus><![CDATA[ ]]></querystatus>");
    if (route.form == FormRule::Always || request.searchbox) printInputForm(request);
}

// The start of the reply: the page's CGI header (and the root element in XML mode), or for the
// other formats the holding of the body until the header is known.
void beginReply(const Request& request) {
    if (request.format != ReplyFormat::Page)
        reply::begin(request.format);
    else if (request.reply_plain)
        emit("Content-Type: text/html;charset=utf-8\n\n");
    else
        emit("Content-Type: text/xml;charset=utf-8\n\n<ovelyn>");
}

void endReply(const Request& request) {
    if (request.format != ReplyFormat::Page)
        reply::finish(std::getenv("HTTP_IF_MODIFIED_SINCE"));
    else if (!request.reply_plain)
        emit("</ovelyn>\n");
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

    beginReply(request);

    if (request.lang) std::setlocale(LC_ALL, request.lang);
    bindtextdomain("tarnwick", OVELYN_LOCALE_DIR);
    bind_textdomain_codeset("tarnwick", "UTF-8"); // the reply is UTF-8 whatever the locale
    textdomain("tarnwick");

    if (request.format == ReplyFormat::Unknown)
        reply::fail(reply::Failure::BadRequest,
                    "Unknown value of \"format\": the formats are atom, json and suggest.");
    else
        dispatch(request);

    endReply(request);
    std::exit(0);
}
