// The program's absolute address from the CGI variables.
#include "program_address.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigitOrColon(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

bool isHostName(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!isHexDigitOrColon(c)) return false;
        return true;
    }
    for (char c : host)
        if (!isLetterOrDigit(c) && c != '-' && c != '.') return false;
    return true;
}

bool isPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isOn(const char* https) {
    return https && (std::strcmp(https, "on") == 0 || std::strcmp(https, "1") == 0);
}

void appendPath(std::string& out, std::string_view path) {
    for (char ch : path) {
        if (isLetterOrDigit(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
            out += ch;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02x", static_cast<unsigned char>(ch));
        out += escaped;
    }
}

} // namespace

std::string programAddress(const char* https, const char* serverName, const char* serverPort,
                           const char* scriptName) {
    if (!serverName || !isHostName(serverName)) return "";
    if (!scriptName || scriptName[0] != '/') return "";
    const bool secure = isOn(https);
    const std::string_view port = serverPort ? serverPort : "";
    if (!port.empty() && !isPort(port)) return "";
    std::string address = secure ? "https://" : "http://";
    address += serverName;
    if (!port.empty() && port != (secure ? "443" : "80")) address.append(":").append(port);
    appendPath(address, scriptName);
    return address;
}
