// The request state of the process: variables filled once from QUERY_STRING and read by every
// page, the pass-through text of the page links, and the repositories chosen for searching.
#pragma once

struct configTag;

inline constexpr int ARCHS_COUNT = 5;
inline constexpr int QUERY_NEXT_SIZE = 4096;
inline constexpr int MAX_QUERY_REPOSITORIES = 99;

extern char* query;            // never null; "" by default
extern char* query_package;    // null when not given
extern char* query_repository; // "devel" by default; null when given without a value
extern char* query_arch;       // null when not given
extern int query_compact;
extern int query_limit;  // 0 to 20
extern int query_offset; // 0 or more
extern char query_next[QUERY_NEXT_SIZE];
extern char* reply_xmltag; // a well-formed XML element name
extern int reply_plain;
extern char* lang;       // "" by default: the environment's locale; null: leave "C"
extern char* query_path; // null when not given
extern int searchbox;
extern int search_devel;
extern int search_orvale3;
extern int search_orvale2;
extern int search_orvale1;
extern int search_sources;
extern int search_files;
extern int query_archs[ARCHS_COUNT];
extern const char* const ARCHS[ARCHS_COUNT];
extern configTag* query_repositories[MAX_QUERY_REPOSITORIES + 1]; // ended by a null entry

// Parses `data` (the text of QUERY_STRING, split in place) into the variables above, then
// builds query_next and query_repositories from the registry.
void parse_request_variables(char* data);

// URL codec. The returned texts are new, taken with malloc; the caller owns them and releases
// them with free. They are null only when memory runs out; a null `str` counts as "".

// '+' becomes a blank, '%' and the two characters after it one byte (the characters are not
// checked for being hexadecimal digits); a '%' without two characters after it is dropped.
char* url_decode(const char* str);
// A name as links write it (escape::appendRequestValue): '%' and two hexadecimal digits become
// one byte; everything else, '+' and any other '%' included, is copied.
char* url_decode_name(const char* str);
// ASCII letters, digits and "-._~" stay, a blank becomes '+', every other byte "%xx".
char* url_encode(const char* str);
// The value of a hexadecimal digit; another character gives its lower-case code - 'a' + 10.
char from_hex(char ch);
// The lower-case hexadecimal digit of the low four bits of `code`.
char to_hex(char code);
