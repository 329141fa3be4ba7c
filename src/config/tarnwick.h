// The repository registry: one configTag per repository section of the configuration file, in
// file order, all sharing one configDefaults record; and the configuration reader that fills it.
#pragma once

struct headerList;
struct headerSourceList;
struct providedList;
struct fileTree;
struct fileUserList;
struct fileGroupList;
struct headerStats;

inline constexpr int ARCHS_PER_REPOSITORY = 5; // slots of an architecture list
inline constexpr int MAX_PARENTS = 10;         // parents a repository chain can hold
inline constexpr int CHAIN_SIZE = MAX_PARENTS + 1;
inline constexpr int PROVIDED_INDEX_SLOTS = 20;

struct configDefaults {
    char* html_basedir;               // derives html_dir of the repository sections that follow it
    char* distribution_name;          // shown after " :: " in page titles
    char* url_address;                // stored only
    char* url_prefix;                 // link prefix of the model library's changelog reports
    char* url_search_prefix;          // address of this program in the pages' links
    char* url_dir;                    // base address of the pages' images
    char* bug_tracker_url;            // the bug tracker's address for a package ("%s": its
                                      // name); null: the pages link no bug tracker
    char* arch[ARCHS_PER_REPOSITORY]; // default architecture list
};

struct configTag {
    configDefaults* configdefaults; // always the single defaults record
    char* tag;
    char* description;
    char* repository_dir;              // prefix of the database file names; ends with "/"
    char* repository_source_dir;       // source package files (model library)
    configTag* repository[CHAIN_SIZE]; // parents in PARENT order, then itself, then nulls
    int repository_level;              // index of the repository itself in `repository`
    char* html_dir;
    char* download_prefix;
    char* download_dir;
    char* showfile_prefix;
    char* arch[ARCHS_PER_REPOSITORY]; // ends at the first null entry or after the fifth
    configTag* next;

    // Filled only by the repository model library.
    headerList* headerlist[ARCHS_PER_REPOSITORY];
    headerSourceList* headersourcelist;
    providedList* providedlist_idx[ARCHS_PER_REPOSITORY][PROVIDED_INDEX_SLOTS];
    fileTree* filetree[ARCHS_PER_REPOSITORY];     // first entry directly under "/"
    fileTree* filetreeroot[ARCHS_PER_REPOSITORY]; // "/" itself, once a package owns it
    fileUserList* fileuserlist[ARCHS_PER_REPOSITORY];
    fileGroupList* filegrouplist[ARCHS_PER_REPOSITORY];
    headerStats* stats;
};

// Head of the registry of the process; set by read_configuration.
extern configTag* firstconfigtag;

// Reads the configuration file into the registry; returns its head, or null when the file cannot
// be opened, is rejected (the reason is written to standard error) or names no repository.
// Some faults end the process at once with status 1, as the messages say.
// Every reading first frees the registry an earlier one read (free_configuration).
configTag* read_configuration(const char* confFile);

// Frees the registry read last, its defaults record and texts, and empties the packager
// registry, whose maintainers the reading filled; the registry is then empty.
void free_configuration();

// The registry of `confFile` for a process that answers many requests: read at the first call,
// and again at a call that finds the file replaced or changed since the last reading that gave a
// registry (another file, modification time or size); null as read_configuration gives it, and
// a file that does not read gives null at every call until it reads.
configTag* currentConfiguration(const char* confFile);

// The first repository, in file order, whose tag equals `tag`; null for none or a null tag.
configTag* findRepositoryByTag(const char* tag);

// Whether `arch` is one of `ct`'s architectures (the list ends at its first null or empty
// entry); false for a null `arch`. Pages check a requested architecture with it before the name
// goes into a database file name.
bool hasArchitecture(const configTag* ct, const char* arch);

// Trims every character of `sepstr` from both ends of `st`, in place; returns `st`.
char* strip_separators(char* st, const char* sepstr);
