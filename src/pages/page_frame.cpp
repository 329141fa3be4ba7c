// The page frame shared by the pages.
#include "page_frame.h"

#include "output.h"
#include "read_failures.h"
#include "request.h"
#include "tarnwick.h"

// Writes the markup around a page and the short messages that can stand in for its body. The
// constructor opens the element before it starts holding output, so the opening tag goes out ahead
// of the body. The destructor then chooses between the held body and the failure message, so the
// page has to write its body while the frame lives, and the request has to outlive the frame.
PageFrame::PageFrame(const Request& request) : request_(request) {
    if (!request_.reply_plain) emit("<%s><![CDATA[", html(request_.reply_xmltag));
    output::holdOutput();
}

PageFrame::~PageFrame() {
    // Taken first, so that the message, the closing tag and the title below are written out and
    // not added to the held text.
    const std::string body = output::takeHeldOutput();
    if (databaseReadFailed())
        printDatabasesUnreadable();
    else
        output::write(body);
    if (request_.reply_plain) return;
    emit("]]></%s>", html(request_.reply_xmltag));
    if (!title_) return;
    const configDefaults* defaults = firstconfigtag ? firstconfigtag->configdefaults : nullptr;
    emit("<title><![CDATA[%s :: %s]]></title>", html(*title_),
         html(defaults ? defaults->distribution_name : nullptr));
}

void printNotFound(output::Text<output::Context::Trusted> what, const char* name,
                   const output::Escaped& wayBack,
                   output::Text<output::Context::Trusted> wayBackLabel) {
    emit("<p class=\"ovelyn-not-found\">%s: %s. <a %s>%s</a></p>", what, html(name), wayBack,
         wayBackLabel);
}

void printUnknownRepository(const Request& request) {
    emit("<p>%s: %s</p>", tr("Unknown repository"), html(request.query_repository));
}

void printDatabasesUnreadable() {
    emit("<p>%s</p>", tr("The package databases cannot be read just now. Please try again in a "
                         "moment."));
}
