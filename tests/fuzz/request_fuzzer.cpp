// Fuzzer of the request parser and the URL codec. The input is a query string: the codec must
// give it back through an encode and decode round trip, and the parser must leave the request
// variables in their documented ranges, texts taken raw pointing into the query string, names
// decoded so that the links' encoding reads them back the same, and the repositories to search
// chosen by their groups from the registry.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_scope.h"
#include "escape.h"
#include "fuzz_check.h"
#include "input_file.h"
#include "request.h"
#include "tarnwick.h"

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

// The request variables as the process starts, restored before each input.
struct RequestDefaults {
    char* query = ::query;
    char* query_package = ::query_package;
    char* query_repository = ::query_repository;
    char* query_arch = ::query_arch;
    char* reply_xmltag = ::reply_xmltag;
    char* lang = ::lang;
    char* query_path = ::query_path;
    int flags[11] = {query_compact,  reply_plain,    searchbox,      search_devel,
                     search_orvale3, search_orvale2, search_orvale1, search_sources,
                     search_files,   query_limit,    query_offset};
    int archs[ARCHS_COUNT];
    RequestDefaults() { std::memcpy(archs, query_archs, sizeof archs); }

    void restore() const {
        ::query = query;
        ::query_package = query_package;
        ::query_repository = query_repository;
        ::query_arch = query_arch;
        ::reply_xmltag = reply_xmltag;
        ::lang = lang;
        ::query_path = query_path;
        int* targets[] = {&query_compact,  &reply_plain,    &searchbox,      &search_devel,
                          &search_orvale3, &search_orvale2, &search_orvale1, &search_sources,
                          &search_files,   &query_limit,    &query_offset};
        for (int i = 0; i < 11; i++)
            *targets[i] = flags[i];
        std::memcpy(query_archs, archs, sizeof archs);
        std::memset(query_next, 'x', sizeof query_next); // the parser must write it
    }
};
const RequestDefaults* defaults;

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

// A text the parser keeps raw is null, the default or a piece of the query string.
bool isRawPiece(const char* value, const char* defaultValue, const std::vector<char>& data) {
    return !value || value == defaultValue ||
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

void checkRepositories() {
    const struct {
        const char* prefix;
        int searched;
    } groups[] = {{"devel", search_devel},
                  {"orvale3", search_orvale3},
                  {"orvale2", search_orvale2},
                  {"orvale1", search_orvale1}};
    std::vector<configTag*> expected;
    for (const auto& g : groups)
        for (configTag* ct = firstconfigtag; g.searched && ct; ct = ct->next)
            if (beginsWith(ct->tag, g.prefix)) expected.push_back(ct);
    for (std::size_t i = 0; i < expected.size(); i++)
        FUZZ_CHECK(query_repositories[i] == expected[i]);
    FUZZ_CHECK(query_repositories[expected.size()] == nullptr);
}

void checkRequest(const std::vector<char>& data) {
    FUZZ_CHECK(query);
    FUZZ_CHECK(query_limit >= 0 && query_limit <= 20);
    FUZZ_CHECK(query_offset >= 0);
    for (int flag : {query_compact, reply_plain, searchbox, search_devel, search_orvale3,
                     search_orvale2, search_orvale1, search_sources, search_files})
        FUZZ_CHECK(isFlag(flag));
    for (int flag : query_archs)
        FUZZ_CHECK(isFlag(flag));
    FUZZ_CHECK(std::memchr(query_next, '\0', sizeof query_next));

    FUZZ_CHECK(isDecodedName(query_package, defaults->query_package, data));
    FUZZ_CHECK(isRawPiece(query_repository, defaults->query_repository, data));
    FUZZ_CHECK(isRawPiece(query_arch, defaults->query_arch, data));
    FUZZ_CHECK(isDecodedName(query_path, defaults->query_path, data));
    FUZZ_CHECK(isRawPiece(lang, defaults->lang, data));
    FUZZ_CHECK(isRawPiece(reply_xmltag, defaults->reply_xmltag, data));

    FUZZ_CHECK(reply_xmltag[0] && !std::strchr("0123456789-.", reply_xmltag[0]));
    for (const char* c = reply_xmltag; *c; c++)
        FUZZ_CHECK(isAsciiAlnum(*c) || std::strchr("_-.", *c));
    for (const char* c = lang ? lang : ""; *c; c++)
        FUZZ_CHECK(isAsciiAlnum(*c) || std::strchr("_-.@", *c));

    if (query_package && query_repository && beginsWith(query_repository, "devel"))
        FUZZ_CHECK(search_devel == 1 && search_orvale3 == 0 && search_orvale2 == 0 &&
                   search_orvale1 == 0);
    checkRepositories();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    defaults = new RequestDefaults();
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
    defaults->restore();
    const AllocationScope scope; // the process keeps every decoded value; the fuzzer does not
    parse_request_variables(data.data());
    checkRequest(data);
    return 0;
}
