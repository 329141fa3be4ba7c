// The frame every page writes around its body in XML mode (nothing in plain mode): the page
// element named by the request's reply tag and the title element after it; and the answer to a
// request naming a repository that is not configured.
#pragma once

#include <optional>
#include <string>

#include "output.h"

struct Request;

// The page element of one reply: "<reply_xmltag><![CDATA[" when made, "]]></reply_xmltag>" when
// it ends, on whatever path the page leaves by, followed by the title when one was given. What
// the page writes in between is held: when a database could not be read meanwhile
// (databaseReadFailed), the element holds printDatabasesUnreadable's message instead, never a
// page shortened by the rows that were not read. In plain mode there is no element, only the
// body or that message.
class PageFrame {
  public:
    explicit PageFrame(const Request& request);
    ~PageFrame();
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    // "<title><![CDATA[" text " :: " distribution name "]]></title>" after the element;
    // `text` is outside text (database values) and is escaped. A page left without a title
    // (one that failed midway) writes none.
    void setTitle(std::string text) { title_ = std::move(text); }

  private:
    const Request& request_;
    std::optional<std::string> title_;
};

// The sentence of a page that found nothing: what was not found and the name asked for, then the
// way back, a link with the attributes `wayBack` (a *Target of links.h) and the label
// `wayBackLabel`.
void printNotFound(output::Text<output::Context::Trusted> what, const char* name,
                   const output::Escaped& wayBack,
                   output::Text<output::Context::Trusted> wayBackLabel);

// The body of a page whose request names no configured repository: a short translated message
// naming the requested tag.
void printUnknownRepository(const Request& request);

// The short translated message that the page's databases cannot be read just now.
void printDatabasesUnreadable();
