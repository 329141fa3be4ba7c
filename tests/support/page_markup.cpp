/*
 * Builds expected HTML by plain concatenation: versionsRow makes rows for versionsGrid to wrap,
 * and a cell takes ready markup such as a pageLink. Arguments go in unescaped, so callers pass
 * text in the form the reply should show.
 */
#include "page_markup.h"

std::string pageLink(const std::string& args, const std::string& text) {
    return "<a href=#reply onclick='ovelyn_request(\"" + args + "\")'>" + text + "</a>";
}

std::string versionsGrid(const std::string& rows) {
    return "<table class=\"ovelynversions\"><caption>Versions</caption><tr><th "
           "scope=\"col\">Repository</th><th scope=\"col\">i586</th><th scope=\"col\">x86_64</th>"
           "</tr>" +
           rows + "</table>";
}

std::string versionsRow(const std::string& repository, const std::string& i586,
                        const std::string& x86_64) {
    return "<tr><th scope=\"row\">" + repository + "</th><td>" + i586 + "</td><td>" + x86_64 +
           "</td></tr>";
}
