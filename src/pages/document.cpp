// The document of format=html around a page's own fragments.
#include "document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document_form.h"
#include "escape.h"
#include "links.h"
#include "pages.h"
#include "request.h"
#include "tarnwick.h"

namespace {

const int DEFAULT_LIMIT = Request().query_limit; // what a request without "limit" shows

// One element of a page's reply: "<name><![CDATA[text]]></name>".
struct ReplyElement {
    std::string_view name;
    std::string_view text;
};

// The elements of a reply in the order written. The texts are the page's fragments, escaped
// when they were written; none holds "]]>", which the escaping writes as "]]&gt;".
std::vector<ReplyElement> replyElements(std::string_view reply) {
    std::vector<ReplyElement> elements;
    constexpr std::string_view CDATA = "<![CDATA[";
    while (reply.starts_with("<")) {
        const std::size_t nameEnd = reply.find('>');
        if (nameEnd == std::string_view::npos) break;
        const std::string_view name = reply.substr(1, nameEnd - 1);
        reply.remove_prefix(nameEnd + 1);
        if (!reply.starts_with(CDATA)) break;
        reply.remove_prefix(CDATA.size());
        const std::string end = "]]></" + std::string(name) + ">";
        const std::size_t textEnd = reply.find(end);
        if (textEnd == std::string_view::npos) break;
        elements.push_back({name, reply.substr(0, textEnd)});
        reply.remove_prefix(textEnd + end.size());
    }
    return elements;
}

// What the document shows of a page's reply, as the embedding page's script reads the reply:
// the page element (the first other than the status, the form and the title), the status and
// the first title. A reply without elements (replyplain) is the page alone.
struct DocumentParts {
    std::string_view page;
    std::string_view status;
    std::optional<std::string_view> title;
};

DocumentParts documentParts(std::string_view reply, bool plain) {
    DocumentParts parts;
    if (plain) {
        parts.page = reply;
        return parts;
    }
    bool pageSeen = false;
    for (const ReplyElement& element : replyElements(reply)) {
        if (element.name == "querystatus")
            parts.status = element.text;
        else if (element.name == "title") {
            if (!parts.title) parts.title = element.text;
        } else if (element.name != "queryform" && !pageSeen) {
            parts.page = element.text;
            pageSeen = true;
        }
    }
    return parts;
}

// A fragment of the page's reply: escaped by the writers when the page wrote it, so it prints
// as it stands.
output::Escaped fragment(std::string_view written) {
    return output::Escaped{std::string(written)};
}

const char* distributionName() {
    return firstconfigtag ? firstconfigtag->configdefaults->distribution_name : nullptr;
}

// The language of the document: the locale's language and territory ("fr_FR.UTF-8": "fr-FR");
// English without one.
std::string documentLanguage(const char* locale) {
    std::string language;
    for (const char* c = locale ? locale : ""; *c && *c != '.' && *c != '@'; ++c)
        language += *c == '_' ? '-' : *c;
    if (language.empty() || language == "C" || language == "POSIX") return "en";
    return language;
}

// The site's style sheet: "ovelyn.css" beside the embedding page (URL_SEARCH_PREFIX).
std::string styleSheetAddress() {
    const char* prefix =
        firstconfigtag ? firstconfigtag->configdefaults->url_search_prefix : nullptr;
    const std::string_view page = prefix ? prefix : "";
    const std::size_t scheme = page.find("://");
    const std::size_t pathStart = scheme == std::string_view::npos ? 0 : page.find('/', scheme + 3);
    if (pathStart == std::string_view::npos) return std::string(page) + "/ovelyn.css";
    const std::size_t folderEnd = page.rfind('/');
    if (folderEnd == std::string_view::npos || folderEnd < pathStart) return "ovelyn.css";
    return std::string(page.substr(0, folderEnd + 1)) + "ovelyn.css";
}

void printHead(const Request& request, const output::Escaped& view, const DocumentParts& parts) {
    const output::Escaped keys = documentKeys(request);
    emit("<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
         attr(documentLanguage(request.lang)));
    if (parts.title)
        emit("<title>%s</title>\n", fragment(*parts.title));
    else
        emit("<title>%s</title>\n", html(distributionName()));
    const output::Escaped query{view.text.empty() ? keys.text.substr(1) : view.text + keys.text};
    emit("<link rel=\"canonical\" href=\"%s?%s\">\n", attr(request.program_address), query);
    emit("<link rel=\"stylesheet\" href=\"%s\">\n</head>\n", attr(styleSheetAddress()));
}

// The site's name and the views the embedding page's header links to, for the first
// repository of the configuration.
void printSiteHeader(const Request& request) {
    const output::Escaped keys = documentKeys(request);
    emit("<header class=\"site-header\"><a class=\"site-name\" href=\"?%s\">%s</a>",
         output::Escaped{keys.text.substr(1)}, html(distributionName()));
    const configTag* ct = firstconfigtag;
    if (ct) {
        emit("<nav class=\"site-nav\" aria-label=\"%s\"><a href=\"?%s%s\">%s</a>", tr("Site"),
             url(std::string("query=$latest$") + ct->tag), keys, tr("Latest builds"));
        if (ct->arch[0])
            emit(" <a %s>%s</a>", browseTarget(LinkStyle::ScriptAddress, ct->tag, ct->arch[0], "/"),
                 tr("Browse files"));
        emit("</nav>");
    }
    emit("</header>\n");
}

void printMain(const Request& request, const DocumentParts& parts) {
    emit("<main>\n");
    printDocumentForm(request);
    // The title is the heading, unless the page has its own (the package pages): one top heading.
    if (parts.page.find("<h1") == std::string_view::npos)
        emit("<h1 class=\"ovelyn-title\">%s</h1>\n", fragment(parts.title.value_or("")));
    const output::Escaped status = fragment(parts.status);
    emit("<div class=\"ovelyn-status\">%s</div>\n", status);
    emit("<div class=\"ovelyn-reply\">%s</div>\n", fragment(parts.page));
    // The page links once more below a long list, as the embedding page shows them.
    if (parts.status.find("<a ") != std::string_view::npos)
        emit("<div class=\"ovelyn-status ovelyn-status-end\">%s</div>\n", status);
    emit("</main>\n");
}

} // namespace

void printDocument(const Request& request, const output::Escaped& view,
                   const std::function<void()>& printPage) {
    const DocumentLinks links(request);
    output::holdOutput();
    printPage();
    const std::string reply = output::takeHeldOutput();
    const DocumentParts parts = documentParts(reply, request.reply_plain);
    printHead(request, view, parts);
    emit("<body class=\"ovelyn-document\">\n");
    printSiteHeader(request);
    printMain(request, parts);
    emit("</body>\n</html>\n");
}

output::Escaped binaryPackageView(const Request& request) {
    return packageLink(LinkPlace::Attribute, request.query_repository, request.query_package,
                       request.query_arch);
}

output::Escaped sourcePackageView(const Request& request) {
    return sourcePackageLink(LinkPlace::Attribute, request.query_repository, request.query_package);
}

output::Escaped searchView(const Request& request) {
    output::Escaped view;
    escape::appendLinkText(view.text, request.query_next);
    if (request.query_offset > 0 || request.query_limit != DEFAULT_LIMIT)
        view.text += "&limit=" + std::to_string(request.query_limit) +
                     "&offset=" + std::to_string(request.query_offset);
    return view;
}

output::Escaped browseView(const Request& request) {
    return browseLink(LinkPlace::Attribute, request.query_repository, request.query_arch,
                      request.query_path ? request.query_path : "/");
}

void printFormDocument(const Request& request) {
    printDocument(request, output::Escaped{}, [&] { printInputForm(request); });
}
