// Escaping of outside text (request and database values) for each place it is written to.
// Every function appends to `out` and also replaces control characters other than tab, line
// feed and carriage return, and byte sequences that are not valid UTF-8, by U+FFFD, so that the
// reply stays well-formed XML whatever the databases hold. Text without <>&"'\ and without such
// bytes comes out unchanged, except where a context encodes more (link text).
#pragma once

#include <string>
#include <string_view>

namespace escape {

// Element text: " & < > become &quot; &amp; &lt; &gt;.
void appendHtml(std::string& out, std::string_view text);

// Element text with line breaks: as appendHtml, and a line feed becomes "<br>" and a line feed.
void appendHtmlWithBreaks(std::string& out, std::string_view text);

// Attribute value, double- or single-quoted: & < > " ' become entities.
void appendAttribute(std::string& out, std::string_view text);

// A JavaScript string literal inside an attribute: \ " ' < > & % and control characters become
// \xNN escapes for the script, and the result is then escaped for the attribute. '%' is escaped
// because a browser percent-decodes a "javascript:" address before it runs it: a "%22" left in
// the text would end the string literal there.
void appendJsInAttribute(std::string& out, std::string_view text);

// Pass-through request text in page links, which stand in attributes: '&' becomes "&amp;" (a
// raw one followed by a key such as "quot.x" would be read as a character reference), and every
// byte other than ASCII letters, digits and % = + - . _ ~ becomes '%' and two lower-case
// hexadecimal digits.
void appendLinkText(std::string& out, std::string_view text);

// A name from a database as a request value in a link ("package", "path"): every byte other
// than ASCII letters, digits and - . _ + ~ { } / becomes '%' and two lower-case hexadecimal
// digits, except a '%' that no two hexadecimal digits follow, which stays. The request parser
// reads the value back as the same name (url_decode_name), and no name can end the value or
// add a key; names of the characters RPM allows come out as they are unless a '%' in them
// starts an escape. Wrap the result in the escaping of its place (attribute or script string).
void appendRequestValue(std::string& out, std::string_view name);

// A whole JSON string, quotes included: " and \ are escaped with a backslash, tab, line feed
// and carriage return become \t \n \r, and < > & and U+2028 U+2029 become \u escapes, so that
// the text can stand in a script element or a script of an HTML page as it is.
void appendJsonString(std::string& out, std::string_view text);

// Text of an XML element or an attribute value: & < > " ' become entities (as for HTML
// attributes; the five entities of XML, with ' written as &#39;).
void appendXmlText(std::string& out, std::string_view text);

} // namespace escape
