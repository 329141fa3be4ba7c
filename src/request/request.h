// The request record: what one request asks for, read once from QUERY_STRING by main and handed
// to every page as `const Request&`; the pass-through text of the page links and the
// repositories chosen for searching are part of it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "reply.h"

struct configTag;

inline constexpr int ARCHS_COUNT = 5;
inline constexpr std::size_t QUERY_NEXT_SIZE = 4096;
inline constexpr int MAX_QUERY_REPOSITORIES = 99;

// The architectures the search switches name, in the order of query_archs.
inline constexpr const char* ARCHS[ARCHS_COUNT] = {"i586", "x86_64", "arm", "", ""};

// Texts taken raw point into the query string given to parseRequest, which must outlive the
// record; decoded texts are owned by the record. Move-only, so that no copy outlives them.
struct Request {
    const char* query = "";                 // never null; decoded
    const char* query_package = nullptr;    // null when not given; decoded as a name
    const char* query_repository = "devel"; // null when given without a value; raw
    const char* query_arch = nullptr;       // null when not given; raw
    int query_compact = 0;
    int query_limit = 10;   // 0 to 20
    int query_offset = 0;   // 0 or more
    std::string query_next; // the pass-through pairs, at most QUERY_NEXT_SIZE - 1 bytes
    const char* reply_xmltag = "queryreply"; // a well-formed XML element name
    int reply_plain = 0;
    ReplyFormat format = ReplyFormat::Page; // what "format" asks for; the page when absent
    const char* lang = "";                  // "": the environment's locale; null: leave "C"
    const char* query_path = nullptr;       // null when not given; decoded as a name
    int searchbox = 0;
    int search_devel = 1;
    int search_orvale3 = 1;
    int search_orvale2 = 0;
    int search_orvale1 = 0;
    int search_sources = 0;
    int search_files = 0;
    int query_archs[ARCHS_COUNT] = {1, 0, 0, 0, 0}; // search flags of the ARCHS entries
    int sitemap_part = 0; // "part" of a sitemap split in parts, from 1; 0: the whole or its index
    std::string program_address; // this program's absolute address (programAddress); "": none
    std::vector<configTag*> query_repositories; // at most MAX_QUERY_REPOSITORIES

    Request() = default;
    Request(Request&&) = default;
    Request& operator=(Request&&) = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Takes ownership of a text from the URL codec and returns it (null stays null).
    const char* keep(char* decoded);

  private:
    struct FreeText {
        void operator()(char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char, FreeText>> decoded_;
};

// The index of the first ARCHS entry named `arch` whose search flag is set; -1 for none. An
// architecture of a repository is searched exactly when this is 0 or more for its name.
int find_query_arch(const Request& request, const char* arch);

// Parses `data` (the text of QUERY_STRING, split in place; it must outlive the record) into a
// record, then builds query_next and query_repositories from the registry.
Request parseRequest(char* data);
