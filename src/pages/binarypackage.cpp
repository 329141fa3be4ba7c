// Placeholder until the page is written: the page writes nothing yet.
#include "pages.h"

void printPackageData() {}
