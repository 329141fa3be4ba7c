// The numbers a repository's databases give its source packages and the people they name. The
// model counts its ids over every repository of a run, so the same repository would be numbered
// otherwise when written alone or after another one took no model (an update that keeps every
// build): the databases number each repository's own from 1 instead, in the order of the
// model's ids, which the pages' orderings follow.
#pragma once

#include <unordered_map>

struct headerSourceList;
struct Packager;

class SourceNumbers {
  public:
    // Numbers the source packages of `list`, and the maintainers and changelog authors they name.
    explicit SourceNumbers(const headerSourceList* list);

    // The number of `source`, one of the list's.
    long of(const headerSourceList* source) const { return sources_.at(source); }
    // The number of `packager`, one the list names; 0 for none (the row of no packager).
    long of(const Packager* packager) const { return packager ? packagers_.at(packager) : 0; }

  private:
    std::unordered_map<const headerSourceList*, long> sources_;
    std::unordered_map<const Packager*, long> packagers_;
};
