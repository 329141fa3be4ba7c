// The documents' search form.
#include "document_form.h"

#include "output.h"
#include "request.h"
#include "search_boxes.h"

// Writes the form in one pass, its hidden fields carrying the format and language into the next
// request, then a checkbox for each box of searchBoxes.
void printDocumentForm(const Request& request) {
    emit("<form class=\"ovelyn-form\" role=\"search\" method=\"get\">"
         "<input type=\"hidden\" name=\"format\" value=\"html\">");
    if (request.lang && *request.lang)
        emit("<input type=\"hidden\" name=\"lang\" value=\"%s\">", attr(request.lang));
    emit("<input id=\"query\" name=\"query\" type=\"search\" value=\"%s\" aria-label=\"%s\">"
         "<button type=\"submit\">%s</button>",
         attr(request.query), tr("Search"), tr("Search"));
    for (const SearchBox& box : searchBoxes(request)) {
        // Browsers send fields in document order, so a ticked box gives "false" then "true".
        emit("%s<input type=\"hidden\" name=\"%s\" value=\"false\"><label><input type=\"checkbox\" "
             "name=\"%s\" value=\"true\"",
             trusted(box.lead), trusted(box.id), trusted(box.id));
        // The input tag is still open here; the next emit closes it.
        if (box.ticked) emit(" checked");
        emit(">%s</label>", box.label);
    }
    emit("</form>\n");
}
