// Serving over FastCGI: one process answers request after request, each as a CGI run with the
// same CGI variables would.
#pragma once

// Whether the process was started the FastCGI way: its standard input is a listening socket (as
// spawn-fcgi, a web server's FastCGI process manager and a systemd socket unit start it).
bool startedAsFastCgi();

// The value of one CGI variable of the request being answered, or null.
using CgiVariable = const char* (*)(const char* name);

// Answers one request from its CGI variables. What it writes on standard output is the reply,
// what it writes on standard error its diagnostics; it returns what a CGI run exits with.
using RequestAnswer = int (*)(CgiVariable variable);

// Accepts the requests of the listening socket on standard input one at a time and answers each
// with `answer`, standard output and standard error being the request's FCGI_STDOUT and
// FCGI_STDERR meanwhile; the answer's result is the request's application status. The database
// connections are kept from one request to the next (request_databases.h). Returns when the
// socket gives no further request.
void serveFastCgi(RequestAnswer answer);

// Ends the request being answered, if any, as a CGI run that exits with `status` ends: what was
// written is sent, and the request ends with that status. For the crash handler, before the
// process ends.
void endFastCgiRequest(int status);
