// The replies for programs: the formats a request may ask for besides the page, and the
// framing of such a reply. Its body is held while the page runs (output::holdOutput), so that
// the header can follow what the page did: `Last-Modified` from the newest database file it
// read, "304 Not Modified" for a client that has that version, or an error status with a
// one-line plain-text reason in place of the body.
#pragma once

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
// or attaches); the newest such file gives the reply's Last-Modified. A file that cannot be
// read is left out.
void noteDatabaseFile(const std::string& file);

// Starts a reply in `format` (not Page): from now on what is written is held.
void begin(ReplyFormat format);
// Makes the reply a failure: its status and `reason` (a literal of one line) instead of what
// the page writes. The first failure stands, except that Unavailable replaces NotFound: what was
// not found may be in the file that could not be read.
void fail(Failure failure, const char* reason);
// Forgets the failure and the database files noted, for a page run again from the start.
void forgetPageRun();
// Writes the header and the body of the reply begun: a failure as its status and reason; else
// the reply's time is the newest database time, unless that file changed less than a second
// ago (a time of whole seconds would then also stand for a change later in that second);
// "304 Not Modified" and no body when `ifModifiedSince` (the HTTP_IF_MODIFIED_SINCE of the
// request, may be null) is a valid date, not later than the clock, at or after the reply's time;
// else the content type of the format, Last-Modified when the reply has a time, and the body
// held.
void finish(const char* ifModifiedSince);

} // namespace reply
