// Display formatting helpers: dependency signs, tag boxes, permission strings, dates, sizes,
// HTML-escaped copies and favicon addresses.
#pragma once

#include <string>

// One formatted date or size: at most 15 characters and the terminator.
typedef char humanDate[16];
typedef char sizeString[16];

inline constexpr int RPMSENSE_LESS_BIT = 2;
inline constexpr int RPMSENSE_GREATER_BIT = 4;
inline constexpr int RPMSENSE_EQUAL_BIT = 8;

// The comparison signs of a dependency sense, "<" ">" "=" in that order; other bits are ignored.
std::string rpmFlagsSigns(int flags);

// Prints rpmFlagsSigns escaped for element text: "&lt;" "&gt;" "=".
void printRPMFlags(int flags);

// Prints the coloured tag boxes of a package head: the architecture (or the translated
// "Source" when `arch` is null), the repository tag, the group and the licence. An absent group
// or licence prints as the empty text.
void printTagsLine(const char* arch, const char* tag, const char* group, const char* license);

// Writes the 10-character permission string of a file mode word into `buffer` (at least 11
// bytes) and returns `buffer`.
char* expandFileFlags(long flags, char* buffer);

// Formats `calendartime` in local time with the strftime template `tmpl` into `strdate` and
// returns it; the text is empty when the time cannot be converted or needs more than 15
// characters.
char* simpleTimeToTemplate(long calendartime, const char* tmpl, humanDate* strdate);

// simpleTimeToTemplate with "%a %h %d %Y", such as "Tue Mar 05 2013"; with "%x", the
// locale's numeric date, when that does not fit.
char* simpleTimeToHuman(long calendartime, humanDate* strdate);

// Writes a size in B, KB, MB, GB or TB (units of 1024, two decimals above bytes) into `s` and
// returns it.
char* humanSize(long long sbytes, sizeString* s);

// Copies `source` into `dest` (`max` bytes, at least 1) with " & < > as entities and each line
// feed preceded by "<br>". Returns `dest`; an absent source gives the empty text. When the
// result does not fit, writes a warning to standard error and returns `source` unescaped.
const char* htmlclean(const char* source, char* dest, unsigned max);

// As htmlclean, but line feeds stay as they are.
const char* htmlcleanNoBr(const char* source, char* dest, unsigned max);

// Writes into `buf` (`bufsize` bytes, positive) the favicon service address for the site of
// `url`: the service prefix followed by `url` up to its third "/", cut to fit. Returns 0.
int get_favicon_from_url(const char* url, char* buf, int bufsize);
