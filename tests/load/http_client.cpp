// HTTP/1.0 GET over a loopback socket.
#include "http_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Fetches one page over a fresh loopback socket and splits the raw reply into status, headers and
// body. httpGet gathers bytes until the server closes, then cuts at the first CRLF and the first
// empty line; received is set only once all of that has worked, and the earlier returns carry an
// error text instead. headerValue later searches the header block that httpGet cut out.
class Socket {
  public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

} // namespace

HttpReply httpGet(int port, const std::string& target) {
    HttpReply reply;
    Socket socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The timeout applies to each recv, not to the whole reply, so a server that keeps sending a
    // little at a time is not cut off.
    const timeval timeout{10, 0};
    if (socket.fd() < 0 ||
        setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        reply.error = std::string("connect: ") + std::strerror(errno);
        return reply;
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return; without it SIGPIPE
    // would end the test process.
    if (send(socket.fd(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        reply.error = std::string("send: ") + std::strerror(errno);
        return reply;
    }
    std::string raw;
    char buffer[16384];
    for (;;) {
        const ssize_t got = recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got == 0) break;
        if (got < 0) {
            reply.error = std::string("recv: ") + std::strerror(errno);
            return reply;
        }
        raw.append(buffer, static_cast<size_t>(got));
    }
    const size_t lineEnd = raw.find("\r\n");
    const size_t headEnd = raw.find("\r\n\r\n");
    if (lineEnd == std::string::npos || headEnd == std::string::npos ||
        std::sscanf(raw.c_str(), "HTTP/%*d.%*d %d", &reply.status) != 1) {
        reply.error = "no HTTP reply: " + raw.substr(0, 200);
        return reply;
    }
    reply.received = true;
    // For "HTTP/1.0 200 OK\r\nA: b\r\n\r\nx" lineEnd is 15 and headEnd 21, so six bytes from 17
    // give "A: b\r\n" and the body starts at 25. Without headers the two positions are equal and
    // the length is 0.
    reply.headers = raw.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
    reply.body = raw.substr(headEnd + 4);
    return reply;
}

std::string headerValue(const HttpReply& reply, const std::string& name) {
    size_t start = 0;
    while (start < reply.headers.size()) {
        const size_t end = reply.headers.find("\r\n", start);
        const std::string line = reply.headers.substr(start, end - start);
        // The size test guards the index, and the colon must directly follow the name, so
        // "Content" does not match "Content-Type: x".
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            const size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return "";
}
