// The page frame shared by the pages.
#include "page_frame.h"

#include "output.h"
#include "request.h"
#include "tarnwick.h"

// Ties the page element to the object's lifetime: the constructor opens it, the destructor closes
// it and only then writes the stored title, which belongs after the element.
PageFrame::PageFrame(const Request& request) : request_(request) {
    if (!request_.reply_plain) emit("<%s><![CDATA[", html(request_.reply_xmltag));
}

PageFrame::~PageFrame() {
    if (request_.reply_plain) return;
    emit("]]></%s>", html(request_.reply_xmltag));
    if (!title_) return;
    // With no repository configured there is no distribution name to read.
    const configDefaults* defaults = firstconfigtag ? firstconfigtag->configdefaults : nullptr;
    emit("<title><![CDATA[%s :: %s]]></title>", html(*title_),
         html(defaults ? defaults->distribution_name : nullptr));
}

void printUnknownRepository(const Request& request) {
    emit("<p>%s: %s</p>", tr("Unknown repository"), html(request.query_repository));
}
