// The configured repositories, in the order of the configuration file, each with the
// architectures it has (up to the first empty slot).
#include "pages.h"
#include "tarnwick.h"

ConfiguredRepositories gatherRepositories(const Request&) {
    ConfiguredRepositories repositories;
    for (const configTag* ct = firstconfigtag; ct; ct = ct->next) {
        ConfiguredRepository& repository = repositories.emplace_back();
        repository.tag = ct->tag ? ct->tag : "";
        for (int slot = 0; slot < ARCHS_PER_REPOSITORY && ct->arch[slot] && *ct->arch[slot]; ++slot)
            repository.archs.emplace_back(ct->arch[slot]);
    }
    return repositories;
}
