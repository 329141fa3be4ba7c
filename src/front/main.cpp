// The program's entry: crash handler, then one request as a CGI, or request after request over
// FastCGI. Each request: what an earlier one left forgotten, configuration, request record,
// header, locale, exactly one page (with its repository looked up when it needs one; run again
// when it read files of two runs of the writer or a file changing in place), the search form
// where asked, and the closing of the reply.
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <iterator>
#include <libintl.h>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "caching_headers.h"
#include "database.h"
#include "document.h"
#include "fastcgi.h"
#include "generations.h"
#include "in_place_changes.h"
#include "layout_version.h"
#include "log.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "program_address.h"
#include "reply.h"
#include "request.h"
#include "sitemap.h"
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
    endFastCgiRequest(1);
    std::exit(1);
}

bool hasText(const char* s) {
    return s != nullptr && *s != '\0';
}

bool suggestionsAsked(const Request& r) {
    return r.format == ReplyFormat::Suggest;
}
bool sitemapAsked(const Request& r) {
    return r.format == ReplyFormat::Sitemap;
}
bool binaryPackageAsked(const Request& r) {
    return hasText(r.query_package) && r.query_arch;
}
bool packageAsked(const Request& r) {
    return hasText(r.query_package);
}
bool latestAsked(const Request& r) {
    return isLatestQuery(r.query);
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

// The answer to a request that names no configured repository for a page of one repository.
void printUnknownRepositoryReply(const Request& request) {
    if (request.format != ReplyFormat::Page) {
        reply::fail(reply::Failure::NotFound, "The request names no configured repository.");
        return;
    }
    const PageFrame frame(request);
    printUnknownRepository(request);
}

// A page's reply in one format.
using Answer = void (*)(const Request&);

// The page gathers its record (a page of one repository from the configured repository the
// request names), the format's renderer prints it.
template <auto gather, auto render> void answer(const Request& request) {
    if constexpr (std::is_invocable_v<decltype(gather), const Request&, configTag&>) {
        configTag* ct = findRepositoryByTag(request.query_repository);
        if (!ct) {
            printUnknownRepositoryReply(request);
            return;
        }
        render(request, gather(request, *ct));
    } else {
        render(request, gather(request));
    }
}

// The page of the route that shows the search form alone.
void noPage(const Request&) {}

struct Renderer {
    ReplyFormat format;
    Answer answer;
};

constexpr int FORMATS_PER_PAGE = 4;
constexpr char NO_SUCH_FORMAT[] =
    "This request has no reply in the format that \"format\" asks for.";

// One answer of the dispatch: when it applies; its renderer per format it answers in (the others
// are a bad request, for the reason given); whether an empty status line follows the page and
// whether the search form follows only when `searchbox` asks for it or in every case (both belong
// to the page format only).
struct Route {
    bool (*applies)(const Request&);
    Renderer renderers[FORMATS_PER_PAGE];
    StatusRule status = StatusRule::None;
    FormRule form = FormRule::WhenAsked;
    const char* noSuchFormat = NO_SUCH_FORMAT;

    // The renderer of `format`; null when the route does not answer in it.
    Answer answerIn(ReplyFormat format) const {
        for (const Renderer& renderer : renderers)
            if (renderer.answer && renderer.format == format) return renderer.answer;
        return nullptr;
    }
};

// Read top to bottom; the first route that applies answers. Suggestions and sitemaps win over
// everything, a package over a query, a query over a path; "$" queries other than "$latest$" ones
// are searches that have no feed.
// clang-format off
const Route ROUTES[] = {
    {suggestionsAsked,
        {{ReplyFormat::Suggest, answer<gatherSuggestions, printSuggestionsJson>}}},
    {sitemapAsked,
        {{ReplyFormat::Sitemap, answer<gatherRepositoryPages, printSitemap>}}},
    {binaryPackageAsked,
        {{ReplyFormat::Page, answer<gatherBinaryPackage, printBinaryPackageHtml>},
         {ReplyFormat::Json, answer<gatherBinaryPackage, printBinaryPackageJson>},
         {ReplyFormat::Html,
          answer<gatherBinaryPackage, printAsDocument<printBinaryPackageHtml, binaryPackageView>>}}},
    {packageAsked,
        {{ReplyFormat::Page, answer<gatherSourcePackage, printSourcePackageHtml>},
         {ReplyFormat::Json, answer<gatherSourcePackage, printSourcePackageJson>},
         {ReplyFormat::Html,
          answer<gatherSourcePackage, printAsDocument<printSourcePackageHtml, sourcePackageView>>}}},
    {latestAsked,
        {{ReplyFormat::Page, answer<gatherLatestQuery, printLatestBuildsHtml>},
         {ReplyFormat::Json, answer<gatherLatestQuery, printLatestBuildsJson>},
         {ReplyFormat::Atom, answer<gatherLatestQuery, printLatestBuildsAtom>},
         {ReplyFormat::Html, answer<gatherLatestQuery, printAsDocument<printLatestBuildsHtml, searchView>>}}},
    {specialQueryAsked,
        {{ReplyFormat::Page, answer<gatherSearch, printSearchHtml>},
         {ReplyFormat::Json, answer<gatherSearch, printSearchJson>},
         {ReplyFormat::Html, answer<gatherSearch, printAsDocument<printSearchHtml, searchView>>}},
        StatusRule::None, FormRule::WhenAsked, "Only $latest$ queries have a feed."},
    {searchAsked,
        {{ReplyFormat::Page, answer<gatherSearch, printSearchHtml>},
         {ReplyFormat::Json, answer<gatherSearch, printSearchJson>},
         {ReplyFormat::Html, answer<gatherSearch, printAsDocument<printSearchHtml, searchView>>}}},
    {pathAsked,
        {{ReplyFormat::Page, answer<gatherFileBrowser, printFileBrowserHtml>},
         {ReplyFormat::Json, answer<gatherFileBrowser, printFileBrowserJson>},
         {ReplyFormat::Html, answer<gatherFileBrowser, printAsDocument<printFileBrowserHtml, browseView>>}},
        StatusRule::Blank, FormRule::Always},
    {nothingElseAsked,
        {{ReplyFormat::Page, noPage},
         {ReplyFormat::Html, printFormDocument},
         {ReplyFormat::Json, answer<gatherRepositories, printRepositoriesJson>}},
        StatusRule::None, FormRule::Always},
};
// clang-format on

// A page that met the database files of two runs of the writer (a run renaming its files while
// the page read them), or a file that another program changed in place while the page read it,
// is run again from the start, so that its reply comes from one version of its files. Files of
// two runs that stay so (a run killed between two renames) give the reply of a file that cannot
// be read; so does a file still changing after the last run. The waits between the runs
// double (20, 40, 80, 160, 320 ms): the renames of a run take well under a millisecond, but a
// writer on a machine whose cores are all busy can be held for more than 100 ms between two of
// them (seen with the tests under the sanitizers), and a page that meets a killed run's files
// pays the 620 ms once.
constexpr int PAGE_RUNS = 6;
constexpr auto PAGE_RUN_FIRST_WAIT = std::chrono::milliseconds(20);

// Forgets what a page run learnt about its files and its reply.
void forgetPageRun() {
    forgetGenerations();
    forgetInPlaceChanges();
    forgetReadFailures();
    reply::forgetPageRun();
}

void runPage(const Request& request, Answer page) {
    for (int run = 1;; run++) {
        output::holdOutput();
        page(request);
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
        forgetPageRun();
        std::this_thread::sleep_for(PAGE_RUN_FIRST_WAIT * (1 << (run - 1)));
    }
}

const Route& routeFor(const Request& request) {
    for (const Route& route : ROUTES)
        if (route.applies(request)) return route;
    return ROUTES[std::size(ROUTES) - 1];
}

void dispatch(const Request& request) {
    const Route& route = routeFor(request);
    const Answer page = route.answerIn(request.format);
    if (!page) {
        reply::fail(reply::Failure::BadRequest, route.noSuchFormat);
        return;
    }
    runPage(request, page);
    if (request.format != ReplyFormat::Page) return;
    if (route.status == StatusRule::Blank && !request.reply_plain)
        emit("<querystatus><![CDATA[ ]]></querystatus>");
    if (route.form == FormRule::Always || request.searchbox) printInputForm(request);
}

const char* pageContentType(const Request& request) {
    return request.reply_plain ? "text/html;charset=utf-8" : "text/xml;charset=utf-8";
}

// The start of the reply: the page's CGI header (and the root element in XML mode), or for the
// other formats, and for the page when caching headers are on, the holding of the body until
// the header is known.
void beginReply(const Request& request, std::optional<long> cacheMaxAge) {
    if (request.format != ReplyFormat::Page)
        reply::begin(request.format);
    else if (cacheMaxAge)
        reply::beginPage(pageContentType(request));
    else
        emit("Content-Type: %s\n\n", trusted(pageContentType(request)));
    if (request.format == ReplyFormat::Page && !request.reply_plain) emit("<ovelyn>");
}

void endReply(const Request& request, CgiVariable variable, std::optional<long> cacheMaxAge) {
    if (request.format == ReplyFormat::Page && !request.reply_plain) emit("</ovelyn>\n");
    if (request.format != ReplyFormat::Page || cacheMaxAge)
        reply::finish({variable("HTTP_IF_MODIFIED_SINCE"), variable("HTTP_IF_NONE_MATCH")},
                      cacheMaxAge);
}

// What an earlier request of the process left behind, forgotten, so that the request starts as
// in a fresh process: the page run's records, the diagnostics already written once, the locale.
void forgetEarlierRequest() {
    forgetPageRun();
    log_forget_written();
    forgetReportedLayouts();
    std::setlocale(LC_ALL, "C");
}

// The configuration, read again when the file changed since the last request; false (with the
// message written) when it cannot be read.
bool configurationRead() {
    if (currentConfiguration(OVELYN_CONFIG_FILE)) return true;
    std::fprintf(stderr, "Fatal error while parsing config file %s; aborting.\n",
                 OVELYN_CONFIG_FILE);
    return false;
}

// One request, answered on standard output; the result is the CGI's exit status.
int answerRequest(CgiVariable variable) {
    forgetEarlierRequest();
    if (!configurationRead()) return 1;

    // The request's raw texts point into this copy of the query string.
    std::string query;
    if (const char* qs = variable("QUERY_STRING"); hasText(qs)) query = qs;
    Request parsed = query.empty() ? Request() : parseRequest(query.data());
    parsed.program_address = programAddress(variable("HTTPS"), variable("SERVER_NAME"),
                                            variable("SERVER_PORT"), variable("SCRIPT_NAME"));
    const Request& request = parsed;
    const std::optional<long> cacheMaxAge =
        caching::maxAgeSetting(variable("OVELYN_CACHE_MAX_AGE"));

    beginReply(request, cacheMaxAge);

    if (request.lang) std::setlocale(LC_ALL, request.lang);
    bindtextdomain("tarnwick", OVELYN_LOCALE_DIR);
    bind_textdomain_codeset("tarnwick", "UTF-8"); // the reply is UTF-8 whatever the locale
    textdomain("tarnwick");

    if (request.format == ReplyFormat::Unknown)
        reply::fail(reply::Failure::BadRequest,
                    "Unknown value of \"format\": the formats are atom, html, json, sitemap and "
                    "suggest.");
    else
        dispatch(request);

    endReply(request, variable, cacheMaxAge);
    return 0;
}

const char* environmentVariable(const char* name) {
    return std::getenv(name);
}

} // namespace

int main() {
    std::signal(SIGSEGV, backtraceHandler);
    configureDatabaseLibrary();
    if (startedAsFastCgi()) {
        serveFastCgi(answerRequest);
        return 0;
    }
    static char stdoutBuffer[1 << 16];
    std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
    std::exit(answerRequest(environmentVariable));
}
