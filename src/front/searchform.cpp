// Placeholder until the search form is written.
#include "pages.h"

void printInputForm() {}
