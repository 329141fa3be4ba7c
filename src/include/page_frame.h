// The frame pieces every page writes around its body in XML mode (nothing in plain mode): the
// page element named by the request's reply tag, the title element, and the answer to a request
// naming a repository that is not configured.
#pragma once

#include <string_view>

struct Request;

// "<reply_xmltag><![CDATA[" unless the reply is plain HTML.
void openPageElement(const Request& request);

// "]]></reply_xmltag>" unless the reply is plain HTML.
void closePageElement(const Request& request);

// "<title><![CDATA[" text " :: " distribution name "]]></title>" unless the reply is plain;
// `text` is outside text (database values) and is escaped.
void printTitle(const Request& request, std::string_view text);

// The body of a page whose request names no configured repository: a short translated message
// naming the requested tag.
void printUnknownRepository(const Request& request);
