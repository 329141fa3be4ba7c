// The replies for programs: the formats a request may ask for besides the page, and the
// framing of such a reply. Its body is held while the page runs (output::holdOutput), so that
// the header can follow what the page did: `Last-Modified` from the newest database file it
// read, "304 Not Modified" for a client that has that version, or an error status with a
// one-line plain-text reason in place of the body. With caching on (OVELYN_CACHE_MAX_AGE), the
// page is framed the same way, and every reply carries the caching headers of the files it read.
#pragma once

#include "file_look.h"

#include <optional>
#include <string>
#include <string_view>

// What a request asks for with the key "format": the page (the key absent), an Atom feed, JSON,
// OpenSearch suggestions, the page as a whole HTML document that needs no script, or a sitemap;
// Unknown for any other value.
enum class ReplyFormat { Page, Atom, Json, Suggest, Html, Sitemap, Unknown };

namespace reply {

// Why a reply fails. Unavailable: a database that is there could not be read (damaged, locked,
// or of two runs of the writer at once); the client may ask again shortly.
enum class Failure { BadRequest, NotFound, Unavailable };

// The format of a value of "format": Unknown for a value that names none.
ReplyFormat formatNamed(std::string_view value);

// Notes a database file the reply reads (the database layer calls it for every file it opens
// or attaches), as `look` found it just before; the newest such file gives the reply's
// Last-Modified. A file that cannot be read is left out.
void noteDatabaseFile(const std::string& file, const FileLook& look);

// Starts a reply in `format` (not Page): from now on what is written is held.
void begin(ReplyFormat format);
// Starts a page reply of `contentType` (a literal) whose header waits for the page: from now on
// what is written is held.
void beginPage(const char* contentType);
// Makes the reply a failure: its status and `reason` (a literal of one line) instead of what
// the page writes. The first failure stands, except that Unavailable replaces NotFound: what was
// not found may be in the file that could not be read.
void fail(Failure failure, const char* reason);
// Forgets the failure and the database files noted, for a page run again from the start.
void forgetPageRun();
// The conditional fields of the request as the web server hands them over
// (HTTP_IF_MODIFIED_SINCE, HTTP_IF_NONE_MATCH); each may be null.
struct Conditions {
    const char* ifModifiedSince = nullptr;
    const char* ifNoneMatch = nullptr;
};

// Writes the header and the body of the reply begun. A failure: its status and reason, or for
// a page its body as written. Else the reply's time is the newest database time, unless that
// file changed less than a second ago (a time of whole seconds would then also stand for a
// change later in that second); "304 Not Modified" and no body when the client has that
// version; else the content type, Last-Modified when the reply has a time, and the body held.
// Without `maxAge` (caching off) the client has the version when `ifModifiedSince` is a valid
// date, not later than the clock, at or after the reply's time. With it, a reply that has a time
// also carries its ETag, and If-None-Match, when given, decides in place of If-Modified-Since;
// a reply that has read a database and not failed carries "Cache-Control: public,
// max-age=<maxAge>", any other "Cache-Control: no-cache"; a 304 carries the validators and the
// Cache-Control of the full reply.
void finish(const Conditions& conditions, std::optional<long> maxAge);

} // namespace reply
