// The dependencies of the package pages as links: a requirement to the package that provides
// it, a provided capability to the search for it.
#pragma once

#include "package_records.h"

// Writes a requirement as printDependency does, its capability linked to its provider's page,
// followed by " (and N more)" linked to the search for the capability when N other packages
// provide it too; plain text when nobody provides it.
void printLinkedRequirement(const Requirement& requirement);

// Writes a provided capability as printDependency does, its name linked to the search for it.
void printProvidedCapability(const Dependency& provided);
