// The product's packager registry compiled into this file, so that emptyPackagerRegistry reaches
// the registry's own state. The harnesses that link this file do not link the library's copy.
#include "packager_registry.h"

#include "../../src/config/packagers.cpp"

void emptyPackagerRegistry(bool release) {
    while (release && firstpackager) {
        Packager* packager = firstpackager;
        firstpackager = packager->next;
        std::free(packager->name);
        for (char* alias : packager->alias)
            std::free(alias);
        std::free(packager);
    }
    firstpackager = nullptr;
    lastpackagerNext = &firstpackager;
    packagerListId = 0;
    packagerByName.clear(); // its texts are the names and aliases just freed
}
