// Fuzzer of the request parser and the URL codec. The input is a query string: the codec must
// give it back through an encode and decode round trip, and the parser must leave the request
// record's fields in their documented ranges, texts taken raw pointing into the query string,
// names decoded so that the links' encoding reads them back the same, and the repositories to
// search chosen by their groups from the registry. The record frees what it decoded (the leak
// checker sees to that).
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "escape.h"
#include "fuzz_check.h"
#include "input_file.h"
#include "request.h"
#include "tarnwick.h"
#include "url_codec.h"

namespace {

// A registry with a repository of each search group, one whose tag only begins with "devel",
// and one that no group searches.
constexpr char CONFIGURATION[] = "[defaults]\n"
                                 "ARCHS = i586 x86_64\n"
                                 "[devel]\nREPOSITORY_DIR = /nowhere/\n"
                                 "[orvale3]\nREPOSITORY_DIR = /nowhere/\nPARENT = devel\n"
                                 "[orvale2]\nREPOSITORY_DIR = /nowhere/\n"
                                 "[develop]\nREPOSITORY_DIR = /nowhere/\n"
                                 "[orvale1]\nREPOSITORY_DIR = /nowhere/\n"
                                 "[contrib]\nREPOSITORY_DIR = /nowhere/\n";

// The record's defaults, as a request without keys has them.
const Request defaults;

bool isFlag(int value) {
    return value == 0 || value == 1;
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void checkCodec(const std::string& text) {
    char* encoded = url_encode(text.c_str());
    FUZZ_CHECK(encoded && std::strlen(encoded) <= 3 * text.size());
    for (const char* c = encoded; *c; c++)
        FUZZ_CHECK(isAsciiAlnum(*c) || std::strchr("-._~+%", *c));
    for (const char* c = std::strchr(encoded, '%'); c; c = std::strchr(c + 1, '%'))
        FUZZ_CHECK(std::strchr("0123456789abcdef", c[1]) && std::strchr("0123456789abcdef", c[2]));
    char* decoded = url_decode(encoded);
    FUZZ_CHECK(decoded && text == decoded);
    std::free(encoded);
    std::free(decoded);

    char* once = url_decode(text.c_str());
    FUZZ_CHECK(once && std::strlen(once) <= text.size());
    std::free(once);
}

// A text the parser keeps raw is null, the default (the same text; the literal may have one
// address per translation unit) or a piece of the query string.
bool isRawPiece(const char* value, const char* defaultValue, const std::vector<char>& data) {
    return !value || (defaultValue && std::strcmp(value, defaultValue) == 0) ||
           (value >= data.data() && value + std::strlen(value) < data.data() + data.size());
}

// A name the parser decodes ("package", "path") is null, the default, or a new text no longer
// than the query string that the links' encoding and the parser's decoding give back unchanged.
bool isDecodedName(const char* value, const char* defaultValue, const std::vector<char>& data) {
    if (!value || value == defaultValue) return true;
    std::string link;
    escape::appendRequestValue(link, value);
    char* again = url_decode_name(link.c_str());
    const bool same = again && std::strcmp(again, value) == 0;
    std::free(again);
    return same && std::strlen(value) < data.size();
}

bool beginsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

void checkRepositories(const Request& r) {
    const struct {
        const char* prefix;
        int searched;
    } groups[] = {{"devel", r.search_devel},
                  {"orvale3", r.search_orvale3},
                  {"orvale2", r.search_orvale2},
                  {"orvale1", r.search_orvale1}};
    std::vector<configTag*> expected;
    for (const auto& g : groups)
        for (configTag* ct = firstconfigtag; g.searched && ct; ct = ct->next)
            if (beginsWith(ct->tag, g.prefix)) expected.push_back(ct);
    FUZZ_CHECK(r.query_repositories == expected);
}

void checkRequest(const Request& r, const std::vector<char>& data) {
    FUZZ_CHECK(r.query);
    FUZZ_CHECK(r.query_limit >= 0 && r.query_limit <= 20);
    FUZZ_CHECK(r.query_offset >= 0);
    for (int flag : {r.query_compact, r.reply_plain, r.searchbox, r.search_devel, r.search_orvale3,
                     r.search_orvale2, r.search_orvale1, r.search_sources, r.search_files})
        FUZZ_CHECK(isFlag(flag));
    for (int flag : r.query_archs)
        FUZZ_CHECK(isFlag(flag));
    FUZZ_CHECK(r.query_next.size() < QUERY_NEXT_SIZE);

    FUZZ_CHECK(isDecodedName(r.query_package, defaults.query_package, data));
    FUZZ_CHECK(isRawPiece(r.query_repository, defaults.query_repository, data));
    FUZZ_CHECK(isRawPiece(r.query_arch, defaults.query_arch, data));
    FUZZ_CHECK(isDecodedName(r.query_path, defaults.query_path, data));
    FUZZ_CHECK(isRawPiece(r.lang, defaults.lang, data));
    FUZZ_CHECK(isRawPiece(r.reply_xmltag, defaults.reply_xmltag, data));

    FUZZ_CHECK(r.reply_xmltag[0] && !std::strchr("0123456789-.", r.reply_xmltag[0]));
    for (const char* c = r.reply_xmltag; *c; c++)
        FUZZ_CHECK(isAsciiAlnum(*c) || std::strchr("_-.", *c));
    for (const char* c = r.lang ? r.lang : ""; *c; c++)
        FUZZ_CHECK(isAsciiAlnum(*c) || std::strchr("_-.@", *c));

    if (r.query_package && r.query_repository && beginsWith(r.query_repository, "devel"))
        FUZZ_CHECK(r.search_devel == 1 && r.search_orvale3 == 0 && r.search_orvale2 == 0 &&
                   r.search_orvale1 == 0);
    checkRepositories(r);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const InputFile configuration("tarnwick.conf");
    const char* path = configuration.write(reinterpret_cast<const std::uint8_t*>(CONFIGURATION),
                                           sizeof CONFIGURATION - 1);
    __lsan_disable(); // the registry lives as long as the process, as in the program
    const configTag* registry = read_configuration(path);
    __lsan_enable();
    if (!registry) {
        std::fputs("the registry of the request fuzzer cannot be read\n", stderr);
        std::abort();
    }
    return 0;
}

// QUERY_STRING cannot hold a NUL: the query string is the input up to its first one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes),
                           strnlen(reinterpret_cast<const char*>(bytes), size));
    checkCodec(text);

    std::vector<char> data(text.begin(), text.end());
    data.push_back('\0');
    const Request request = parseRequest(data.data());
    checkRequest(request, data);
    return 0;
}
