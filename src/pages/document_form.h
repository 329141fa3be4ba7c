// The search form of the documents of format=html: a form sent by the browser itself.
#pragma once

struct Request;

// The query field, the search button and the switches of the page's form (search_boxes.h), as
// a GET form to the program's own address that keeps the document format and the language.
// A switch sends "false" from a hidden field and, when ticked, "true" after it (the later pair
// wins), so that a box left empty turns off a search that is on by default.
void printDocumentForm(const Request& request);
