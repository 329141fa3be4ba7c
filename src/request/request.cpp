// The request parser: fills a request record from the query string by the key rules, builds the
// pass-through text of the page links and chooses the repositories to search.
#include "request.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tarnwick.h"
#include "url_codec.h"

namespace {

enum class Handling {
    RawText,       // stored as given; absent: null
    Name,          // a name as links write it, decoded with url_decode_name; absent: null
    Locale,        // stored as given when it has the shape of a locale name; absent: null
    ReplyTag,      // stored as given when it is an XML element name; absent: unchanged
    Offset,        // decoded number, negative gives 0
    Limit,         // decoded number, negative gives 10, above 20 gives 20
    OnUnlessFalse, // flag: 0 when the value begins with "false"; absent: unchanged
    OnIfTrue,      // flag: 1 when the value begins with "true"; absent: unchanged
    Query,         // decoded; absent: the empty text
    Format,        // the reply format it names, or Unknown; absent: unchanged. Target: format
};

using TextField = const char*& (*)(Request&);
using NumberField = int& (*)(Request&);

template <auto member> const char*& text(Request& r) {
    return r.*member;
}
template <auto member> int& number(Request& r) {
    return r.*member;
}
template <int index> int& archFlag(Request& r) {
    return r.query_archs[index];
}

struct KeyRule {
    const char* key;
    Handling handling;
    TextField text;     // target of the text handlings
    NumberField number; // target of the number and flag handlings
    bool carried;       // whether the pair goes into query_next
};

const KeyRule KEY_RULES[] = {
    {"repository", Handling::RawText, text<&Request::query_repository>, nullptr, false},
    {"package", Handling::Name, text<&Request::query_package>, nullptr, false},
    {"arch", Handling::RawText, text<&Request::query_arch>, nullptr, false},
    {"offset", Handling::Offset, nullptr, number<&Request::query_offset>, false},
    {"limit", Handling::Limit, nullptr, number<&Request::query_limit>, false},
    {"searchbox", Handling::OnUnlessFalse, nullptr, number<&Request::searchbox>, false},
    {"lang", Handling::Locale, text<&Request::lang>, nullptr, false},
    {"replytag", Handling::ReplyTag, text<&Request::reply_xmltag>, nullptr, false},
    {"replyplain", Handling::OnIfTrue, nullptr, number<&Request::reply_plain>, false},
    {"query_compact", Handling::OnIfTrue, nullptr, number<&Request::query_compact>, false},
    {"path", Handling::Name, text<&Request::query_path>, nullptr, false},
    {"query", Handling::Query, text<&Request::query>, nullptr, true},
    {"format", Handling::Format, nullptr, nullptr, false},
    {"part", Handling::Offset, nullptr, number<&Request::sitemap_part>, false},
    {"search_orvale3", Handling::OnUnlessFalse, nullptr, number<&Request::search_orvale3>, true},
    {"search_orvale2", Handling::OnUnlessFalse, nullptr, number<&Request::search_orvale2>, true},
    {"search_orvale1", Handling::OnUnlessFalse, nullptr, number<&Request::search_orvale1>, true},
    {"search_devel", Handling::OnUnlessFalse, nullptr, number<&Request::search_devel>, true},
    {"search_i586", Handling::OnUnlessFalse, nullptr, archFlag<0>, true},
    {"search_x86_64", Handling::OnUnlessFalse, nullptr, archFlag<1>, true},
    {"search_arm", Handling::OnUnlessFalse, nullptr, archFlag<2>, true},
    {"search_sources", Handling::OnUnlessFalse, nullptr, number<&Request::search_sources>, true},
    {"search_files", Handling::OnUnlessFalse, nullptr, number<&Request::search_files>, true},
};

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isElementName(std::string_view s) {
    if (s.empty() || !(isAsciiLetter(s[0]) || s[0] == '_')) return false;
    for (char c : s)
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

bool isLocaleName(std::string_view s) {
    for (char c : s)
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == '@'))
            return false;
    return true;
}

bool beginsWith(const char* text, std::string_view word) {
    return std::strncmp(text, word.data(), word.size()) == 0;
}

// The decoded value read as a decimal integer: leading white space, an optional sign, digits
// up to the first non-digit; no digits give 0, values beyond an int are held at its limits.
int decodedNumber(const char* value) {
    char* decoded = url_decode(value);
    const long n = decoded ? std::strtol(decoded, nullptr, 10) : 0;
    std::free(decoded);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// Stores one pair into `r`; `value` is null when the key ends the query string.
void apply(Request& r, const KeyRule& rule, char* value) {
    switch (rule.handling) {
    case Handling::RawText:
        rule.text(r) = value;
        break;
    case Handling::Name:
        rule.text(r) = value ? r.keep(url_decode_name(value)) : nullptr;
        break;
    case Handling::Locale:
        if (!value)
            rule.text(r) = nullptr;
        else if (isLocaleName(value))
            rule.text(r) = value;
        break;
    case Handling::ReplyTag:
        if (value && isElementName(value)) rule.text(r) = value;
        break;
    case Handling::Offset: {
        const int n = decodedNumber(value);
        rule.number(r) = n < 0 ? 0 : n;
        break;
    }
    case Handling::Limit: {
        const int n = decodedNumber(value);
        rule.number(r) = n < 0 ? 10 : n > 20 ? 20 : n;
        break;
    }
    case Handling::OnUnlessFalse:
        if (value) rule.number(r) = beginsWith(value, "false") ? 0 : 1;
        break;
    case Handling::OnIfTrue:
        if (value) rule.number(r) = beginsWith(value, "true") ? 1 : 0;
        break;
    case Handling::Query:
        rule.text(r) = value ? r.keep(url_decode(value)) : "";
        break;
    case Handling::Format:
        if (value) r.format = reply::formatNamed(value);
        break;
    }
}

const KeyRule* ruleFor(const char* key) {
    for (const KeyRule& rule : KEY_RULES)
        if (std::strcmp(rule.key, key) == 0) return &rule;
    return nullptr;
}

// The carried pairs cut at the buffer's length, without a final '&'.
std::string queryNext(const std::string& carried) {
    std::string next = carried.substr(0, QUERY_NEXT_SIZE - 1);
    if (!next.empty() && next.back() == '&') next.pop_back();
    return next;
}

// The repository groups, in the order they are searched: the repositories whose tag begins
// with the prefix, and the search flag that chooses the group.
struct RepositoryGroup {
    const char* prefix;
    int Request::*searched;
};

constexpr RepositoryGroup REPOSITORY_GROUPS[] = {
    {"devel", &Request::search_devel},
    {"orvale3", &Request::search_orvale3},
    {"orvale2", &Request::search_orvale2},
    {"orvale1", &Request::search_orvale1},
};

// A package page searches only the repository group its repository belongs to: the first whose
// prefix begins its tag (none: the flags stay as the request set them).
void forceRepositoryGroup(Request& r) {
    if (!r.query_package || !r.query_repository) return;
    for (const RepositoryGroup& own : REPOSITORY_GROUPS) {
        if (!beginsWith(r.query_repository, own.prefix)) continue;
        for (const RepositoryGroup& group : REPOSITORY_GROUPS)
            r.*group.searched = &group == &own ? 1 : 0;
        return;
    }
}

// The repositories of each searched group, group by group, each group in configuration order.
std::vector<configTag*> chooseRepositories(const Request& r) {
    std::vector<configTag*> chosen;
    for (const RepositoryGroup& group : REPOSITORY_GROUPS) {
        if (!(r.*group.searched)) continue;
        for (configTag* ct = firstconfigtag; ct && chosen.size() < MAX_QUERY_REPOSITORIES;
             ct = ct->next)
            if (beginsWith(ct->tag, group.prefix)) chosen.push_back(ct);
    }
    return chosen;
}

} // namespace

const char* Request::keep(char* decoded) {
    if (decoded) decoded_.emplace_back(decoded);
    return decoded;
}

int find_query_arch(const Request& request, const char* arch) {
    for (int i = 0; i < ARCHS_COUNT; ++i)
        if (request.query_archs[i] && std::string_view(ARCHS[i]) == arch) return i;
    return -1;
}

Request parseRequest(char* data) {
    Request r;
    std::string carried;
    char* save = nullptr;
    for (char* key = strtok_r(data, "=", &save); key; key = strtok_r(nullptr, "=", &save)) {
        char* value = strtok_r(nullptr, "&", &save);
        const KeyRule* rule = ruleFor(key);
        if (rule) apply(r, *rule, value);
        if (value && (!rule || rule->carried) && carried.size() < QUERY_NEXT_SIZE)
            carried.append(key).append("=").append(value).append("&");
    }
    r.query_next = queryNext(carried);
    forceRepositoryGroup(r);
    r.query_repositories = chooseRepositories(r);
    return r;
}
