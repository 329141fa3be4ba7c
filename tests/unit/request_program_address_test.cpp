// Tests of the program's absolute address from the CGI variables: scheme, host, port and path,
// and the variables that give no address.
#include <gtest/gtest.h>

#include "program_address.h"

namespace {

struct AddressCase {
    const char* https;
    const char* serverName;
    const char* serverPort;
    const char* scriptName;
    const char* expected; // "": no address
};

TEST(ProgramAddress, FromTheCgiVariables) {
    const AddressCase cases[] = {
        {nullptr, "pk.example", "80", "/cgi-bin/ovelyn", "http://pk.example/cgi-bin/ovelyn"},
        {"on", "pk.example", "443", "/cgi-bin/ovelyn", "https://pk.example/cgi-bin/ovelyn"},
        {"1", "pk.example", nullptr, "/o", "https://pk.example/o"},
        {"off", "pk.example", "443", "/o", "http://pk.example:443/o"},
        {"on", "pk.example", "8443", "/o", "https://pk.example:8443/o"},
        {nullptr, "[::1]", "8080", "/o", "http://[::1]:8080/o"},
        {nullptr, "127.0.0.1", "", "/o", "http://127.0.0.1/o"},
        // The path is percent-encoded where a byte would end it or start a query.
        {nullptr, "pk.example", "80", "/cgi bin/o?x#y&\"",
         "http://pk.example/cgi%20bin/o%3fx%23y%26%22"},
        // A host name some client put in the Host header gives no address.
        {nullptr, "pk.example/evil?", "80", "/o", ""},
        {nullptr, "pk.example:80", "80", "/o", ""},
        {nullptr, "user@pk.example", "80", "/o", ""},
        {nullptr, "[::1", "80", "/o", ""},
        {nullptr, "", "80", "/o", ""},
        {nullptr, nullptr, "80", "/o", ""},
        {nullptr, "pk.example", "8x", "/o", ""},
        {nullptr, "pk.example", "123456", "/o", ""},
        {nullptr, "pk.example", "80", "o", ""},
        {nullptr, "pk.example", "80", nullptr, ""},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.serverName ? c.serverName : "(null)") + " " +
                     (c.scriptName ? c.scriptName : "(null)"));
        EXPECT_EQ(programAddress(c.https, c.serverName, c.serverPort, c.scriptName), c.expected);
    }
}

} // namespace
