// Escaping of outside text for each output context, with U+FFFD in place of control characters
// and invalid UTF-8.
#include "escape.h"

#include "utf8.h"

namespace escape {
namespace {

// U+FFFD as its three UTF-8 bytes, so replacing a single bad byte makes the text longer.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `s` that is an XML character, or 0: U+FFFE
// and U+FFFF are valid UTF-8 but no characters of XML.
std::size_t xmlSequenceLength(std::string_view s) {
    const std::size_t len = utf8::sequenceLength(s);
    if (len == 3 && (s.starts_with("\xEF\xBF\xBE") || s.starts_with("\xEF\xBF\xBF"))) return 0;
    return len;
}

// Walks `text`, handing each ASCII byte to `ascii` (which returns false to have it copied) and
// copying valid multi-byte sequences; everything else becomes U+FFFD.
template <class AsciiHandler>
void walk(std::string& out, std::string_view text, AsciiHandler ascii) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
            // allows. The others are replaced before the handler is asked, so no handler has to
            // deal with them; 0x7f does reach it.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += kReplacement;
            else if (!ascii(out, static_cast<char>(c)))
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t len = xmlSequenceLength(text.substr(i));
        if (len == 0) {
            out += kReplacement;
            // Moves on by one byte only, so that an ASCII byte after a broken sequence still meets
            // the handler. E2 82 followed by "<" gives two replacements and then the escaped "<";
            // skipping three bytes would swallow it.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
}

// A handler for walk: true means the output has been written, false that walk copies the byte. The
// apostrophe is left alone here, so this suits element text and double-quoted attributes only.
bool htmlEntity(std::string& out, char c) {
    switch (c) {
    case '"':
        out += "&quot;";
        return true;
    case '&':
        out += "&amp;";
        return true;
    case '<':
        out += "&lt;";
        return true;
    case '>':
        out += "&gt;";
        return true;
    default:
        return false;
    }
}

// Adds the apostrophe, so the result fits attributes in either kind of quotes. The numeric form is
// understood by both HTML and XML parsers.
bool attributeEntity(std::string& out, char c) {
    if (c == '\'') {
        out += "&#39;";
        return true;
    }
    return htmlEntity(out, c);
}

constexpr char kHexDigits[] = "0123456789abcdef";

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The parameter is unsigned so that the shift gives an index from 0 to 15; a negative char would
// index before the table. "<" (0x3c) becomes \x3c.
void appendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

void appendPercentEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

// Appends `script`, a script string's text, with U+2028 and U+2029 written as \u escapes: they
// end a line inside a script string in older engines.
void appendWithoutLineSeparators(std::string& out, std::string_view script) {
    out.reserve(out.size() + script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        // compare shortens its range at the end of the text, so a cut-off sequence is merely
        // unequal and script[i + 2] is read only after a full match.
        if (script.compare(i, 3, "\xE2\x80\xA8") == 0 ||
            script.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += script[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // The loop's own step passes the third byte.
            i += 2;
        } else {
            out += script[i];
        }
    }
}

} // namespace

void appendHtml(std::string& out, std::string_view text) {
    walk(out, text, htmlEntity);
}

void appendHtmlWithBreaks(std::string& out, std::string_view text) {
    walk(out, text, [](std::string& o, char c) {
        // What a handler writes is not examined again, so this tag stays markup while a "<" from
        // the text becomes an entity.
        if (c == '\n') {
            o += "<br>\n";
            return true;
        }
        return htmlEntity(o, c);
    });
}

void appendAttribute(std::string& out, std::string_view text) {
    walk(out, text, attributeEntity);
}

// Escapes in the reverse of the order in which a browser decodes: the script string first, the
// attribute around it last. An apostrophe becomes \x27, which holds nothing the attribute step
// changes; as an entity alone it would be decoded before the script runs and end the string.
void appendJsInAttribute(std::string& out, std::string_view text) {
    std::string script;
    walk(script, text, [](std::string& o, char c) {
        switch (c) {
        case '\\':
        case '"':
        case '\'':
        case '<':
        case '>':
        case '&':
        // In a javascript: address percent escapes are decoded before the script is parsed. "%27"
        // therefore goes out as \x2527, which the script reads as the text %27 and not as a quote.
        case '%':
        case '\t':
        case '\n':
        case '\r':
        case '\x7f':
            appendHexEscape(o, static_cast<unsigned char>(c));
            return true;
        default:
            return false;
        }
    });
    std::string safe;
    // Has to follow walk, which copies multi-byte sequences without asking the handler, so the
    // handler never sees U+2028 or U+2029.
    appendWithoutLineSeparators(safe, script);
    appendAttribute(out, safe);
}

// Writes the surrounding quotes itself, so callers add none.
void appendJsonString(std::string& out, std::string_view text) {
    std::string string;
    walk(string, text, [](std::string& o, char c) {
        switch (c) {
        case '"':
            o += "\\\"";
            return true;
        case '\\':
            o += "\\\\";
            return true;
        case '\t':
            o += "\\t";
            return true;
        case '\n':
            o += "\\n";
            return true;
        case '\r':
            o += "\\r";
            return true;
        case '<':
            o += "\\u003c";
            return true;
        case '>':
            o += "\\u003e";
            return true;
        case '&':
            o += "\\u0026";
            return true;
        default:
            return false;
        }
    });
    out += '"';
    appendWithoutLineSeparators(out, string);
    out += '"';
}

void appendXmlText(std::string& out, std::string_view text) {
    walk(out, text, attributeEntity);
}

// Expects pairs that are already encoded: "%", "=" and "+" stay, so existing escapes are not
// encoded twice. a=1&b=%20 becomes a=1&amp;b=%20, while a "/" becomes %2f. Bytes are taken singly,
// without a UTF-8 check.
void appendLinkText(std::string& out, std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = isAsciiAlphanumeric(c) || c == '%' || c == '=' || c == '+' || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (c == '&') {
            out += "&amp;"; // the pairs' separator, written for the attribute around the link
        } else if (keep) {
            out += ch;
        } else {
            appendPercentEscape(out, c);
        }
    }
}

// The counterpart of url_decode_name, which copies "+" and any "%" without two hexadecimal digits
// after it. Only a "%" that would be read as an escape is therefore written as %25: "%41" becomes
// "%2541" and decodes to "%41" again, while "100%" stays as it is.
void appendRequestValue(std::string& out, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool startsEscape =
            c == '%' && i + 2 < name.size() && isHexDigit(name[i + 1]) && isHexDigit(name[i + 2]);
        const bool keep = isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '+' ||
                          c == '~' || c == '{' || c == '}' || c == '/' ||
                          (c == '%' && !startsEscape);
        if (keep)
            out += static_cast<char>(c);
        else
            appendPercentEscape(out, c);
    }
}

} // namespace escape
