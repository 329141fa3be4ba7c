// The request variables of the process with their defaults, and the parser that fills them from
// the query string, builds the pass-through text of the page links and chooses the
// repositories to search.
#include "request.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tarnwick.h"

namespace {
char emptyText[] = "";
char defaultRepository[] = "devel";
char defaultReplyTag[] = "queryreply";
} // namespace

char* query = emptyText;
char* query_package = nullptr;
char* query_repository = defaultRepository;
char* query_arch = nullptr;
int query_compact = 0;
int query_limit = 10;
int query_offset = 0;
char query_next[QUERY_NEXT_SIZE];
char* reply_xmltag = defaultReplyTag;
int reply_plain = 0;
char* lang = emptyText;
char* query_path = nullptr;
int searchbox = 0;
int search_devel = 1;
int search_orvale3 = 1;
int search_orvale2 = 0;
int search_orvale1 = 0;
int search_sources = 0;
int search_files = 0;
int query_archs[ARCHS_COUNT] = {1, 0, 0, 0, 0};
const char* const ARCHS[ARCHS_COUNT] = {"i586", "x86_64", "arm", "", ""};
configTag* query_repositories[MAX_QUERY_REPOSITORIES + 1];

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
};

struct KeyRule {
    const char* key;
    Handling handling;
    char** text;  // target of the text handlings
    int* number;  // target of the number and flag handlings
    bool carried; // whether the pair goes into query_next
};

const KeyRule KEY_RULES[] = {
    {"repository", Handling::RawText, &query_repository, nullptr, false},
    {"package", Handling::Name, &query_package, nullptr, false},
    {"arch", Handling::RawText, &query_arch, nullptr, false},
    {"offset", Handling::Offset, nullptr, &query_offset, false},
    {"limit", Handling::Limit, nullptr, &query_limit, false},
    {"searchbox", Handling::OnUnlessFalse, nullptr, &searchbox, false},
    {"lang", Handling::Locale, &lang, nullptr, false},
    {"replytag", Handling::ReplyTag, &reply_xmltag, nullptr, false},
    {"replyplain", Handling::OnIfTrue, nullptr, &reply_plain, false},
    {"query_compact", Handling::OnIfTrue, nullptr, &query_compact, false},
    {"path", Handling::Name, &query_path, nullptr, false},
    {"query", Handling::Query, &query, nullptr, true},
    {"search_orvale3", Handling::OnUnlessFalse, nullptr, &search_orvale3, true},
    {"search_orvale2", Handling::OnUnlessFalse, nullptr, &search_orvale2, true},
    {"search_orvale1", Handling::OnUnlessFalse, nullptr, &search_orvale1, true},
    {"search_devel", Handling::OnUnlessFalse, nullptr, &search_devel, true},
    {"search_i586", Handling::OnUnlessFalse, nullptr, &query_archs[0], true},
    {"search_x86_64", Handling::OnUnlessFalse, nullptr, &query_archs[1], true},
    {"search_arm", Handling::OnUnlessFalse, nullptr, &query_archs[2], true},
    {"search_sources", Handling::OnUnlessFalse, nullptr, &search_sources, true},
    {"search_files", Handling::OnUnlessFalse, nullptr, &search_files, true},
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

// Stores one pair; `value` is null when the key ends the query string.
void apply(const KeyRule& rule, char* value) {
    switch (rule.handling) {
    case Handling::RawText:
        *rule.text = value;
        break;
    case Handling::Name:
        *rule.text = value ? url_decode_name(value) : nullptr;
        break;
    case Handling::Locale:
        if (!value)
            *rule.text = nullptr;
        else if (isLocaleName(value))
            *rule.text = value;
        break;
    case Handling::ReplyTag:
        if (value && isElementName(value)) *rule.text = value;
        break;
    case Handling::Offset: {
        const int n = decodedNumber(value);
        *rule.number = n < 0 ? 0 : n;
        break;
    }
    case Handling::Limit: {
        const int n = decodedNumber(value);
        *rule.number = n < 0 ? 10 : n > 20 ? 20 : n;
        break;
    }
    case Handling::OnUnlessFalse:
        if (value) *rule.number = beginsWith(value, "false") ? 0 : 1;
        break;
    case Handling::OnIfTrue:
        if (value) *rule.number = beginsWith(value, "true") ? 1 : 0;
        break;
    case Handling::Query:
        *rule.text = value ? url_decode(value) : emptyText;
        break;
    }
}

const KeyRule* ruleFor(const char* key) {
    for (const KeyRule& rule : KEY_RULES)
        if (std::strcmp(rule.key, key) == 0) return &rule;
    return nullptr;
}

// Copies the carried pairs into query_next, cut at the buffer's length, without a final '&'.
void storeQueryNext(const std::string& carried) {
    std::size_t length = std::min(carried.size(), sizeof query_next - 1);
    std::memcpy(query_next, carried.data(), length);
    if (length > 0 && query_next[length - 1] == '&') --length;
    query_next[length] = '\0';
}

// A package page searches only the repository group its repository belongs to.
void forceRepositoryGroup() {
    if (!query_package || !query_repository) return;
    struct Group {
        const char* prefix;
        int devel, orvale3, orvale2, orvale1;
    };
    static constexpr Group groups[] = {
        {"devel", 1, 0, 0, 0},
        {"orvale3", 0, 1, 0, 0},
        {"orvale2", 0, 0, 1, 0},
        {"orvale1", 0, 0, 0, 1},
    };
    for (const Group& g : groups) {
        if (!beginsWith(query_repository, g.prefix)) continue;
        search_devel = g.devel;
        search_orvale3 = g.orvale3;
        search_orvale2 = g.orvale2;
        search_orvale1 = g.orvale1;
        return;
    }
}

// Fills query_repositories: the repositories of each searched group, group by group, each
// group in configuration order.
void chooseRepositories() {
    const struct {
        const char* prefix;
        int searched;
    } groups[] = {
        {"devel", search_devel},
        {"orvale3", search_orvale3},
        {"orvale2", search_orvale2},
        {"orvale1", search_orvale1},
    };
    int count = 0;
    for (const auto& g : groups) {
        if (!g.searched) continue;
        for (configTag* ct = firstconfigtag; ct && count < MAX_QUERY_REPOSITORIES; ct = ct->next)
            if (beginsWith(ct->tag, g.prefix)) query_repositories[count++] = ct;
    }
    query_repositories[count] = nullptr;
}

} // namespace

void parse_request_variables(char* data) {
    std::string carried;
    char* save = nullptr;
    for (char* key = strtok_r(data, "=", &save); key; key = strtok_r(nullptr, "=", &save)) {
        char* value = strtok_r(nullptr, "&", &save);
        const KeyRule* rule = ruleFor(key);
        if (rule) apply(*rule, value);
        if (value && (!rule || rule->carried) && carried.size() < sizeof query_next)
            carried.append(key).append("=").append(value).append("&");
    }
    storeQueryNext(carried);
    forceRepositoryGroup();
    chooseRepositories();
}
