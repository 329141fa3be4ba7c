// The repositories a page looks at around its own: its architecture slots, its parents, and the
// order in which the package pages visit the configured repositories.
#pragma once

#include <vector>

struct configTag;

// The number of architecture slots in use: up to the first empty one, at most five.
int archCount(const configTag* ct);

// The parents of `ct`: its chain before the repository itself, in chain order.
std::vector<const configTag*> parentsOf(const configTag* ct);

// `ct`, then its parents in chain order: where a page looks for what its repository builds on.
std::vector<const configTag*> ownThenParents(const configTag* ct);

// `ct`, its parents in chain order, then every other configured repository in configuration
// order.
std::vector<const configTag*> ownParentsThenRest(const configTag* ct);
