// Expansion of checked format fragments and the single writer to standard output.
#include "output.h"

#include <libintl.h>

#include <vector>

#include "escape.h"

namespace output {

// Turns values into text escaped for their place and prints them inside format fragments. The
// context in a value's type selects the append overload, and so the escaping; expandFormat then
// sets the finished pieces into the fragment. The result goes through write to standard output or,
// while a holding is open, to one shared buffer, so holdOutput and takeHeldOutput must come in
// pairs.
void append(std::string& out, const Text<Context::Html>& v) {
    escape::appendHtml(out, v.text);
}
void append(std::string& out, const Text<Context::HtmlBreaks>& v) {
    escape::appendHtmlWithBreaks(out, v.text);
}
void append(std::string& out, const Text<Context::Attribute>& v) {
    escape::appendAttribute(out, v.text);
}
void append(std::string& out, const Text<Context::JsAttribute>& v) {
    escape::appendJsInAttribute(out, v.text);
}
void append(std::string& out, const Text<Context::Link>& v) {
    escape::appendLinkText(out, v.text);
}
void append(std::string& out, const Text<Context::Trusted>& v) {
    out.append(v.text);
}
void append(std::string& out, const Text<Context::JsonString>& v) {
    escape::appendJsonString(out, v.text);
}
void append(std::string& out, const Text<Context::XmlText>& v) {
    escape::appendXmlText(out, v.text);
}
void append(std::string& out, long long v) {
    out += std::to_string(v);
}
void append(std::string& out, unsigned long long v) {
    out += std::to_string(v);
}

// Takes one piece per placeholder without counting them; the compile-time check in FormatIn
// ensures there are enough.
void expandFormat(std::string& out, const char* format, const std::string* pieces) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        // For "%lld" this stops at the 'd', which the loop's own step then passes; the piece is
        // already text, so the letter changes nothing.
        while (*p == 'l' || *p == 'z')
            ++p;
        out += *pieces++;
    }
}

namespace {
std::string held;
std::vector<std::size_t> holds; // where the text of each holding begun begins in `held`
} // namespace

void write(std::string_view bytes) {
    if (!holds.empty())
        held.append(bytes);
    else
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void holdOutput() {
    holds.push_back(held.size());
}

std::string takeHeldOutput() {
    // Needs an open holding. With "abc" held and an inner holding begun at 3, writing "de" makes
    // this return "de" and leave "abc" for the outer one.
    const std::size_t begin = holds.back();
    holds.pop_back();
    std::string text = held.substr(begin);
    held.resize(begin);
    return text;
}

} // namespace output

std::string linkValue(std::string_view name) {
    std::string value;
    escape::appendRequestValue(value, name);
    return value;
}

std::string linkValue(const char* name) {
    return linkValue(std::string_view(name ? name : ""));
}

output::Text<output::Context::Trusted> tr(const char* english) {
    return {gettext(english)};
}
