// The switches of the search form, in the order the form shows them: repository groups,
// architectures, source packages and files, each with the request key it sets.
#pragma once

#include <array>

#include "output.h"

struct Request;

struct SearchBox {
    const char* lead; // written before the box
    const char* id;   // the request key the box sets
    int ticked;
    output::Text<output::Context::Trusted> label;
};

std::array<SearchBox, 9> searchBoxes(const Request& request);
