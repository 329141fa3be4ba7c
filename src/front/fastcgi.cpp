// The FastCGI loop over the library Debian ships (libfcgi): standard output and standard error
// become streams of the request being answered, so that every writer of the program sends the
// request's bytes as it writes them in a CGI run.
#include "fastcgi.h"
#include "request_databases.h"

#include <fcgiapp.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>

namespace {

FCGX_Request request;
bool answering = false;

// Between two requests (the crash handler's report, say) there is no stream to write to.
ssize_t writeToStream(void* stream, const char* bytes, size_t size) {
    FCGX_Stream* to = *static_cast<FCGX_Stream**>(stream);
    if (!to || FCGX_PutStr(bytes, static_cast<int>(size), to) < 0) return -1;
    return static_cast<ssize_t>(size);
}

// A standard stream whose writes go to the request's stream that `stream` points to, buffered
// as the CGI's own standard stream is.
std::FILE* streamOver(FCGX_Stream** stream, char* buffer, std::size_t size, int mode) {
    std::FILE* file =
        fopencookie(stream, "w", cookie_io_functions_t{nullptr, writeToStream, nullptr, nullptr});
    if (file) std::setvbuf(file, buffer, mode, size);
    return file;
}

const char* requestVariable(const char* name) {
    return FCGX_GetParam(name, request.envp);
}

} // namespace

bool startedAsFastCgi() {
    int listening = 0;
    socklen_t length = sizeof listening;
    return getsockopt(0, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
}

void serveFastCgi(RequestAnswer answer) {
    // A client that goes away mid-reply fails that reply's writes, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (FCGX_Init() != 0 || FCGX_InitRequest(&request, 0, 0) != 0) return;
    static char outBuffer[1 << 16];
    std::FILE* out = streamOver(&request.out, outBuffer, sizeof outBuffer, _IOFBF);
    std::FILE* err = streamOver(&request.err, nullptr, 0, _IONBF);
    if (!out || !err) return;
    stdout = out;
    stderr = err;
    keepDatabasesBetweenRequests();
    while (FCGX_Accept_r(&request) >= 0) {
        answering = true;
        endFastCgiRequest(answer(requestVariable));
    }
    closeKeptDatabases();
}

void endFastCgiRequest(int status) {
    if (!answering) return;
    answering = false;
    std::fflush(stdout);
    std::fflush(stderr);
    FCGX_SetExitStatus(status, request.out);
    FCGX_Finish_r(&request);
}
