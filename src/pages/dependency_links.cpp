// The dependencies as links.
#include "dependency_links.h"

#include "links.h"
#include "output.h"
#include "package_details.h"

// Prints a dependency as a linked name followed by its version comparison, or as plain text when a
// requirement has no provider or a capability no name. findProviders must run first, since the
// provider it sets decides the link.
void printLinkedRequirement(const Requirement& requirement) {
    const Dependency& dependency = requirement.dependency;
    const std::string_view name = shownValue(dependency.name);
    if (!requirement.provider) {
        printDependency(name, dependency.flags, orNull(dependency.version));
        return;
    }
    const DependencyProvider& provider = *requirement.provider;
    emit("<a %s>%s</a>",
         packageTarget(LinkStyle::OnClick, provider.repository.c_str(), provider.name.c_str(),
                       provider.arch.c_str()),
         html(name));
    printComparison(dependency.flags, orNull(dependency.version));
    // `more` leaves out the provider linked above: three providers give 2, a single one gives 0
    // and no suffix.
    if (provider.more > 0)
        emit(" (<a %s>%s %d %s</a>)", searchTarget(LinkStyle::OnClick, name), tr("and"),
             provider.more, tr("more"));
}

void printProvidedCapability(const Dependency& provided) {
    const std::string_view name = shownValue(provided.name);
    // Without a name there is nothing to search for, so no link.
    if (!provided.name) {
        printDependency(name, provided.flags, orNull(provided.version));
        return;
    }
    emit("<a %s>%s</a>", searchTarget(LinkStyle::OnClick, name), html(name));
    printComparison(provided.flags, orNull(provided.version));
}
