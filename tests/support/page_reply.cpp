// Expected pieces of whole replies.
#include "page_reply.h"

// Both texts are inserted unescaped; a "]]>" in them would end the CDATA section early.
std::string xmlPage(const std::string& body, const std::string& title) {
    return "<ovelyn><queryreply><![CDATA[" + body + "]]></queryreply><title><![CDATA[" + title +
           " :: Orvale]]></title></ovelyn>\n";
}

std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // Advancing by one character finds "aa" twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}
