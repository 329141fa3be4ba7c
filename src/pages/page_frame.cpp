// Frame pieces shared by the pages.
#include "page_frame.h"

#include "output.h"
#include "request.h"
#include "tarnwick.h"

void openPageElement() {
    if (!reply_plain) emit("<%s><![CDATA[", html(reply_xmltag));
}

void closePageElement() {
    if (!reply_plain) emit("]]></%s>", html(reply_xmltag));
}

void printTitle(std::string_view text) {
    if (reply_plain) return;
    const configDefaults* defaults = firstconfigtag ? firstconfigtag->configdefaults : nullptr;
    emit("<title><![CDATA[%s :: %s]]></title>", html(text),
         html(defaults ? defaults->distribution_name : nullptr));
}

void printUnknownRepository() {
    emit("<p>%s: %s</p>", tr("Unknown repository"), html(query_repository));
}
