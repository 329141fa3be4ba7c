// Must not build as part of the pages: the model library's headers are not among the folders
// the pages library may see.
#include "headerlist.h"
