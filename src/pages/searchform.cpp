// The search form: the query field, the search button and the switches for repository groups,
// architectures, source packages and files. Reads the request's query, search flags,
// query_archs and reply mode, and the distribution name.
#include "output.h"
#include "pages.h"
#include "request.h"
#include "search_boxes.h"
#include "tarnwick.h"

namespace {

// The script call of every control: a new search from the state of all controls. The field's
// text is percent-encoded, so that "+", "&", "%" and "#" reach the program as typed.
constexpr const char* SEARCH_CALL = "ovelyn_request('query='+encodeURIComponent("
                                    "getElementById('query').value)"
                                    "+'&search_devel='+getElementById('search_devel').checked"
                                    "+'&search_orvale3='+getElementById('search_orvale3').checked"
                                    "+'&search_orvale2='+getElementById('search_orvale2').checked"
                                    "+'&search_orvale1='+getElementById('search_orvale1').checked"
                                    "+'&search_i586='+getElementById('search_i586').checked"
                                    "+'&search_x86_64='+getElementById('search_x86_64').checked"
                                    "+'&search_arm='+getElementById('search_arm').checked"
                                    "+'&search_sources='+getElementById('search_sources').checked"
                                    "+'&search_files='+getElementById('search_files').checked)";

void printCheckBox(const SearchBox& box) {
    emit("%s<input type=checkbox id=\"%s\" ", trusted(box.lead), trusted(box.id));
    if (box.ticked) emit("checked=checked ");
    emit("onclick=%s>%s&nbsp;", trusted(SEARCH_CALL), box.label);
}

} // namespace

std::array<SearchBox, 9> searchBoxes(const Request& request) {
    return {{
        {"", "search_devel", request.search_devel, trusted("devel")},
        {"", "search_orvale3", request.search_orvale3, trusted("orvale3")},
        {"", "search_orvale2", request.search_orvale2, trusted("orvale2")},
        {"", "search_orvale1", request.search_orvale1, trusted("orvale1")},
        {"&nbsp;", "search_i586", request.query_archs[0], trusted("i586")},
        {"", "search_x86_64", request.query_archs[1], trusted("x86_64")},
        {"", "search_arm", request.query_archs[2], trusted("arm")},
        {"", "search_sources", request.search_sources, tr("sources")},
        {"", "search_files", request.search_files, tr("files")},
    }};
}

void printInputForm(const Request& request) {
    if (!request.reply_plain) emit("<queryform><![CDATA[");
    emit("<input id=query onkeyup=if(checkMinLength(this.value,3))%s value=\"%s\">",
         trusted(SEARCH_CALL), html(request.query));
    emit("<button onclick=%s>%s</button>", trusted(SEARCH_CALL), tr("Search"));

    for (const SearchBox& box : searchBoxes(request))
        printCheckBox(box);
    emit("<br>");

    if (request.reply_plain) return;
    const configDefaults* defaults = firstconfigtag ? firstconfigtag->configdefaults : nullptr;
    emit("]]></queryform><title><![CDATA[%s :: %s]]></title>", tr("Search software packages"),
         html(defaults ? defaults->distribution_name : nullptr));
}
