// The absolute address of this program, as the web server's CGI variables give it: what the
// replies that must name whole addresses (sitemaps, the documents' canonical links) start with.
#pragma once

#include <string>

// "<scheme>://<host>[:<port>]<path>" from HTTPS ("on" or "1": https, else http), SERVER_NAME,
// SERVER_PORT (left out when it is the scheme's own or absent) and SCRIPT_NAME (percent-encoded
// where it holds other than letters, digits, "-._~/"). Empty when SERVER_NAME is absent or not
// a host name (letters, digits, "-" and "." only, or a bracketed IPv6 address), SERVER_PORT is
// not a number or SCRIPT_NAME does not begin with "/": a value some client put in the Host
// header is no place to send others to. Null arguments are absent variables.
std::string programAddress(const char* https, const char* serverName, const char* serverPort,
                           const char* scriptName);
