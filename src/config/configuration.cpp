// Placeholder configuration reader.
#include "tarnwick.h"

configTag* firstconfigtag = nullptr;

configTag* read_configuration(const char*) { return nullptr; }
configTag* findRepositoryByTag(const char*) { return nullptr; }
char* strip_separators(char* st, const char*) { return st; }
