// Display formatting helpers: dependency signs, tag boxes, permission strings, dates, sizes,
// HTML-escaped copies and favicon addresses.
#pragma once

// Declares helpers that turn raw flags, times, sizes and texts into display form, several of them
// filling a buffer the caller supplies. Date and size buffers are passed as pointers to 16-byte
// arrays, so the compiler rejects one of another length.
typedef char humanDate[16];
typedef char sizeString[16];

// The signs are separate bits, so one value can combine them: 10 is 2 + 8, less or equal.
inline constexpr int RPMSENSE_LESS_BIT = 2;
inline constexpr int RPMSENSE_GREATER_BIT = 4;
inline constexpr int RPMSENSE_EQUAL_BIT = 8;

void printRPMFlags(int flags);
void printTagsLine(const char* arch, const char* tag, const char* group, const char* license);
char* expandFileFlags(long flags, char* buffer);
char* simpleTimeToTemplate(long calendartime, const char* tmpl, humanDate* strdate);
char* simpleTimeToHuman(long calendartime, humanDate* strdate);
char* humanSize(long long sbytes, sizeString* s);
const char* htmlclean(const char* source, char* dest, unsigned max);
const char* htmlcleanNoBr(const char* source, char* dest, unsigned max);
int get_favicon_from_url(const char* url, char* buf, int bufsize);
