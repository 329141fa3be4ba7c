// Frame pieces shared by the pages.
#include "page_frame.h"

#include "output.h"
#include "request.h"
#include "tarnwick.h"

void openPageElement(const Request& request) {
    if (!request.reply_plain) emit("<%s><![CDATA[", html(request.reply_xmltag));
}

void closePageElement(const Request& request) {
    if (!request.reply_plain) emit("]]></%s>", html(request.reply_xmltag));
}

void printTitle(const Request& request, std::string_view text) {
    if (request.reply_plain) return;
    const configDefaults* defaults = firstconfigtag ? firstconfigtag->configdefaults : nullptr;
    emit("<title><![CDATA[%s :: %s]]></title>", html(text),
         html(defaults ? defaults->distribution_name : nullptr));
}

void printUnknownRepository(const Request& request) {
    emit("<p>%s: %s</p>", tr("Unknown repository"), html(request.query_repository));
}
