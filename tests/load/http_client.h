// A plain HTTP/1.0 GET over loopback, for the load test.
#pragma once

#include <string>

struct HttpReply {
    bool received = false; // the connection was made and closed by the server in time
    std::string error;     // why not, when not received
    int status = 0;        // status code of the status line
    std::string headers;   // the header lines, without the status line and the empty line
    std::string body;
};

// GET `target` (such as "/cgi-bin/ovelyn?query=bash") from 127.0.0.1:`port`, reading until the
// server closes the connection; gives up after 10 s without data.
HttpReply httpGet(int port, const std::string& target);

// The value of the header `name` (case-insensitive), or "" when the reply has none.
std::string headerValue(const HttpReply& reply, const std::string& name);
