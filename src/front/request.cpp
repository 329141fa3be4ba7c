// Placeholder request state until the parser is written.
#include "request.h"

char emptyText[] = "";
char develText[] = "devel";
char replyTagText[] = "queryreply";
char* query = emptyText;
char* query_package = nullptr;
char* query_repository = develText;
char* query_arch = nullptr;
int query_compact = 0;
int query_limit = 10;
int query_offset = 0;
char query_next[QUERY_NEXT_SIZE];
char* reply_xmltag = replyTagText;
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

void parse_request_variables(char*) {}
