// The one way pages print: emit(format, values...). The format is a literal fragment with
// %s, %d, %ld, %lld, %u and %% placeholders, checked at compile time against the values. A %s
// takes only an escaping wrapper -- html(x), htmlBreaks(x), attr(x), jsattr(x), url(x) -- a
// page link (output::Escaped), or trusted(x) for the program's own literals and translations; a
// raw database, request or configuration string does not compile there. A null text prints as the
// empty text.
//
// The replies for programs have their own writers, each taking only the wrappers of its
// language: emitJson takes json(x) (a whole JSON string, quotes included) and trusted(x);
// emitXml takes xml(x) (element text or attribute value), page links and trusted(x). The
// wrappers of HTML pages do not compile there, nor json() and xml() in a page.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace output {

enum class Context { Html, HtmlBreaks, Attribute, JsAttribute, Link, Trusted, JsonString, XmlText };

// The language a fragment is written in, which decides the wrappers its placeholders take.
enum class Language { Page, Json, Xml };

constexpr bool takes(Language language, Context context) {
    switch (language) {
    case Language::Page:
        return context != Context::JsonString && context != Context::XmlText;
    case Language::Json:
        return context == Context::JsonString || context == Context::Trusted;
    case Language::Xml:
        return context == Context::XmlText || context == Context::Trusted;
    }
    return false;
}

template <Context C> struct Text {
    std::string_view text;
    constexpr Text(const char* s) : text(s ? std::string_view(s) : std::string_view()) {}
    Text(const unsigned char* s) : Text(reinterpret_cast<const char*>(s)) {}
    constexpr Text(std::string_view s) : text(s) {}
    Text(const std::string& s) : text(s) {}
};

// A fragment already escaped, piece by piece, for the place it is written to: the page links
// build it from their keys and their escaped values. It prints as it stands.
struct Escaped {
    std::string text;
};

template <class T> struct IsText : std::false_type {};
template <Context C> struct IsText<Text<C>> : std::true_type {};

template <class T> struct ContextOf {};
template <Context C> struct ContextOf<Text<C>> { static constexpr Context value = C; };

template <class T>
concept Number = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <Language L, class T> consteval char placeholderKind() {
    if constexpr (IsText<T>::value)
        return takes(L, ContextOf<T>::value) ? 's' : '?';
    else if constexpr (std::same_as<T, Escaped>)
        return L != Language::Json ? 's' : '?';
    else if constexpr (Number<T>)
        return 'd';
    else
        return '?';
}

// A format literal of language L whose placeholders match the value types; anything else fails
// to compile.
template <Language L, class... Args> struct FormatIn {
    const char* text;

    template <std::size_t N> consteval FormatIn(const char (&literal)[N]) : text(literal) {
        constexpr char kinds[] = {placeholderKind<L, Args>()..., '\0'};
        std::size_t used = 0;
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (literal[i] != '%') continue;
            ++i;
            if (literal[i] == '%') continue;
            while (literal[i] == 'l' || literal[i] == 'z')
                ++i;
            char kind = (literal[i] == 's')                                             ? 's'
                        : (literal[i] == 'd' || literal[i] == 'u' || literal[i] == 'i') ? 'd'
                                                                                        : '!';
            if (kind == '!') throw "unsupported placeholder in format";
            if (used >= sizeof...(Args)) throw "more placeholders than values";
            if (kinds[used] != kind) throw "placeholder does not match its value";
            ++used;
        }
        if (used != sizeof...(Args)) throw "more values than placeholders";
    }
};

template <class... Args> using Format = FormatIn<Language::Page, Args...>;
template <class... Args> using JsonFormat = FormatIn<Language::Json, Args...>;
template <class... Args> using XmlFormat = FormatIn<Language::Xml, Args...>;

void append(std::string& out, const Text<Context::Html>& v);
void append(std::string& out, const Text<Context::HtmlBreaks>& v);
void append(std::string& out, const Text<Context::Attribute>& v);
void append(std::string& out, const Text<Context::JsAttribute>& v);
void append(std::string& out, const Text<Context::Link>& v);
void append(std::string& out, const Text<Context::Trusted>& v);
void append(std::string& out, const Text<Context::JsonString>& v);
void append(std::string& out, const Text<Context::XmlText>& v);
void append(std::string& out, long long v);
void append(std::string& out, unsigned long long v);

template <class T> void appendValue(std::string& out, const T& v) {
    if constexpr (IsText<T>::value)
        append(out, v);
    else if constexpr (std::same_as<T, Escaped>)
        out += v.text;
    else if constexpr (std::is_signed_v<T>)
        append(out, static_cast<long long>(v));
    else
        append(out, static_cast<unsigned long long>(v));
}

// Replaces each placeholder of `format` by the next value's text and writes it to `out`.
void expandFormat(std::string& out, const char* format, const std::string* pieces);

// Writes the expanded fragment to standard output, or while output is held, to the held text.
void write(std::string_view bytes);

// From now on what the pages write is held, not written: for the replies whose header depends on
// what the page read, and for a page element whose body depends on whether its databases could
// be read. takeHeldOutput hands over the text held since the last holdOutput and ends that
// holding; holdings nest, the text of an inner one goes where the caller then writes it.
void holdOutput();
std::string takeHeldOutput();

} // namespace output

inline output::Text<output::Context::Html> html(output::Text<output::Context::Html> t) {
    return t;
}
inline output::Text<output::Context::HtmlBreaks>
htmlBreaks(output::Text<output::Context::HtmlBreaks> t) {
    return t;
}
inline output::Text<output::Context::Attribute> attr(output::Text<output::Context::Attribute> t) {
    return t;
}
inline output::Text<output::Context::JsAttribute>
jsattr(output::Text<output::Context::JsAttribute> t) {
    return t;
}
inline output::Text<output::Context::Link> url(output::Text<output::Context::Link> t) {
    return t;
}
inline output::Text<output::Context::Trusted> trusted(output::Text<output::Context::Trusted> t) {
    return t;
}
inline output::Text<output::Context::JsonString> json(output::Text<output::Context::JsonString> t) {
    return t;
}
inline output::Text<output::Context::XmlText> xml(output::Text<output::Context::XmlText> t) {
    return t;
}
// A JSON truth value.
inline output::Text<output::Context::Trusted> jsonBool(bool value) {
    return trusted(value ? "true" : "false");
}

// A name from a database as the value of a request key in a link (escape::appendRequestValue),
// to be wrapped in the escaping of its place: jsattr(linkValue(name)) or attr(linkValue(name)).
// A null name gives the empty value.
std::string linkValue(std::string_view name);
std::string linkValue(const char* name);

// The translation of an English label in the text domain "tarnwick" (the label itself when the
// catalogue has none); translations are ours, so they print as trusted text.
output::Text<output::Context::Trusted> tr(const char* english);

namespace output {
template <class... Args> void emitExpanded(const char* format, const Args&... values) {
    std::string line;
    std::string pieces[sizeof...(Args) + 1];
    std::size_t i = 0;
    ((appendValue(pieces[i++], values)), ...);
    (void)i;
    expandFormat(line, format, pieces);
    write(line);
}
} // namespace output

template <class... Args>
void emit(output::Format<std::type_identity_t<Args>...> format, const Args&... values) {
    output::emitExpanded(format.text, values...);
}
template <class... Args>
void emitJson(output::JsonFormat<std::type_identity_t<Args>...> format, const Args&... values) {
    output::emitExpanded(format.text, values...);
}
template <class... Args>
void emitXml(output::XmlFormat<std::type_identity_t<Args>...> format, const Args&... values) {
    output::emitExpanded(format.text, values...);
}
