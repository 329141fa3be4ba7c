// Must build as part of the pages: the headers of the layers the pages use, so that the failure
// of page_includes_model.cpp is the layering's and not a broken setup.
#include "database.h"
#include "display.h"
#include "output.h"
#include "page_frame.h"
#include "request.h"
#include "tarnwick.h"
