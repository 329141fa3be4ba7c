// The packager registry (people who package software, with up to five aliases) and the records
// of changelog entries that the repository model library reads.
#pragma once

struct headerSourceList;

inline constexpr int PACKAGER_ALIASES = 5;
inline constexpr int PACKAGER_ROLE_MAINTAINER = 1;

struct Packager {
    char* name;                    // the name first entered (a copy)
    char* alias[PACKAGER_ALIASES]; // used entries first, then nulls
    int role;                      // PACKAGER_ROLE_MAINTAINER when named in the configuration
    int changes_count;             // changelog entries attributed (model library)
    int packages_count;            // source packages attributed (model library)
    Packager* next;                // creation order
    long id;                       // 1, 2, 3 ... in creation order
};

struct changeLog {
    long time;       // seconds since the epoch
    Packager* pkg;   // the author, or null
    char* release;   // version-release word at the end of the name line
    char* text;      // the entry text, or null
    changeLog* next; // next entry of the same package, in header order
    long id;         // not set
};

struct changeLogFull {
    headerSourceList* source;
    changeLog* changelog;
    changeLogFull* next; // ordered by time, newest first
};

// The packager whose name or one of whose aliases equals `name`; with `create`, a new one when
// none matches. Null for a null name, or no match without `create`, or no memory.
Packager* getPackagerByName(const char* name, int create);

// Appends `alias` (a copy that the packager keeps) to the aliases of `packager`, so that lookups
// find the packager by it; false, with nothing changed, when five aliases are held already.
// Aliases are added only through here.
bool addPackagerAlias(Packager* packager, char* alias);

// Head of the registry, in creation order; null when it is empty.
Packager* firstPackager();

// Empties the registry: every packager, its name and its aliases are freed, and the ids start
// again from 1.
void forgetPackagers();
