// The configuration reader: turns the configuration file into the repository registry, the
// shared defaults record and the maintainers of the packager registry.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "changelog.h"
#include "tarnwick.h"

namespace {

constexpr int LINE_SIZE = 4096;
constexpr std::size_t TEXT_LIMIT = 4095; // longest derived directory text
constexpr const char* TRIMMED = " \t\n";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct MemoryFreer {
    void operator()(void* block) const { std::free(block); }
};

// What the reader allocated for the registry it read last, freed as a whole when it reads again.
std::vector<std::unique_ptr<void, MemoryFreer>> registryMemory;

// `block` (allocated with malloc or calloc, may be null), kept until the next reading.
template <class T> T* kept(T* block) {
    if (block) registryMemory.emplace_back(block);
    return block;
}

enum class Section { Repository, Defaults, Maintainers };

// What the reader knows between lines.
struct ReaderState {
    configDefaults* defaults;
    Section section = Section::Repository;
    configTag* current = nullptr; // null until the first repository section opens
    configTag* last = nullptr;    // end of the registry, where new sections are appended
    int parents = 0;              // PARENT lines read for `current`
};

// A copy of `text` that the registry keeps; the process cannot go on without it.
char* keep(std::string_view text) {
    auto* copy = kept(static_cast<char*>(std::malloc(text.size() + 1)));
    if (!copy) {
        std::fputs("The system is out of memory\n", stderr);
        std::exit(1);
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// `text` cut at the length the directory texts may have.
char* keepCut(const std::string& text) {
    return keep(std::string_view(text).substr(0, TEXT_LIMIT));
}

// Whether `name` is the whole of `word` or a beginning of it (the empty name included).
bool isPrefixOf(std::string_view name, std::string_view word) {
    return name.size() <= word.size() && word.substr(0, name.size()) == name;
}

void openRepositorySection(ReaderState& state, const char* tag) {
    auto* ct = kept(static_cast<configTag*>(std::calloc(1, sizeof(configTag))));
    if (!ct) {
        std::fputs("The system is out of memory\n", stderr);
        state.current = nullptr;
        return;
    }
    ct->tag = keep(tag);
    ct->configdefaults = state.defaults;
    std::memcpy(ct->arch, state.defaults->arch, sizeof ct->arch);
    if (state.defaults->html_basedir)
        ct->html_dir = keepCut(std::string(state.defaults->html_basedir) + tag + "/");
    if (state.last)
        state.last->next = ct;
    else
        firstconfigtag = ct;
    state.last = ct;
    state.current = ct;
    state.parents = 0;
}

// Opens the section a header names; false when the reading fails.
bool openSection(ReaderState& state, std::string_view header) {
    const std::string name(header.substr(1, header.size() - 2));
    if (isPrefixOf(name, "defaults")) {
        state.section = Section::Defaults;
    } else if (isPrefixOf(name, "maintainers")) {
        state.section = Section::Maintainers;
    } else {
        state.section = Section::Repository;
        openRepositorySection(state, name.c_str());
        if (!state.current) return false;
    }
    return true;
}

// Splits an ARCHS value at blanks into `names` (copies); returns how many, or -1 when there
// are more than the list holds (reported).
int splitArchs(char* value, char* names[ARCHS_PER_REPOSITORY]) {
    if (!value) return 0;
    int count = 0;
    char* save = nullptr;
    for (char* name = strtok_r(value, " ", &save); name; name = strtok_r(nullptr, " ", &save)) {
        if (count == ARCHS_PER_REPOSITORY) {
            std::fprintf(stderr, "Error: exceeding number of archs defined; maximum is %d.",
                         ARCHS_PER_REPOSITORY);
            return -1;
        }
        names[count++] = keep(name);
    }
    return count;
}

bool readMaintainer(const char* name, char* value) {
    Packager* p = getPackagerByName(name, 1);
    if (!p) {
        std::fputs("Error: cannot create maintainers; aborting.", stderr);
        return false;
    }
    p->role |= PACKAGER_ROLE_MAINTAINER;
    if (!value) return true;
    char* save = nullptr;
    int piece = 0;
    for (char* text = strtok_r(value, "\"", &save); text;
         text = strtok_r(nullptr, "\"", &save), ++piece) {
        if (piece % 2 != 0) continue; // the text between two quoted aliases
        char* alias = strdup(text);   // the packager registry's own
        if (!alias) {
            std::fputs("The system is out of memory\n", stderr);
            std::exit(1);
        }
        if (!addPackagerAlias(p, alias)) {
            std::free(alias);
            std::fprintf(stderr, "Error: exceeding number of aliases defined for maintainer %s.",
                         p->name);
            return false;
        }
    }
    return true;
}

struct TextKey {
    const char* key;
    char* configDefaults::*field;
};

constexpr TextKey DEFAULTS_KEYS[] = {
    {"HTML_BASEDIR", &configDefaults::html_basedir},
    {"DISTRIBUTION_NAME", &configDefaults::distribution_name},
    {"URL_ADDRESS", &configDefaults::url_address},
    {"URL_PREFIX", &configDefaults::url_prefix},
    {"URL_SEARCH_PREFIX", &configDefaults::url_search_prefix},
    {"URL_DIR", &configDefaults::url_dir},
    {"BUG_TRACKER_URL", &configDefaults::bug_tracker_url},
};

bool readDefaultsKey(ReaderState& state, const char* key, char* value) {
    configDefaults* d = state.defaults;
    if (std::strcmp(key, "ARCHS") == 0) {
        char* names[ARCHS_PER_REPOSITORY];
        const int count = splitArchs(value, names);
        if (count < 0) return false;
        std::copy(names, names + count, d->arch); // the repositories read so far keep theirs
        return true;
    }
    for (const TextKey& k : DEFAULTS_KEYS) {
        if (std::strcmp(key, k.key) != 0) continue;
        if (value) d->*k.field = keep(value);
        return true;
    }
    std::fprintf(stderr, "Invalid token for `defaults' tag: %s\n", key);
    return false;
}

struct RepositoryKey {
    const char* key;
    char* configTag::*field;
};

constexpr RepositoryKey REPOSITORY_KEYS[] = {
    {"REPOSITORY_DIR", &configTag::repository_dir},
    {"HTML_DIR", &configTag::html_dir},
    {"DOWNLOAD_PREFIX", &configTag::download_prefix},
    {"DOWNLOAD_DIR", &configTag::download_dir},
    {"SHOWFILE_PREFIX", &configTag::showfile_prefix},
    {"REPOSITORY_SOURCE_DIR", &configTag::repository_source_dir},
    {"DESCRIPTION", &configTag::description},
};

bool readParent(ReaderState& state, const char* value) {
    if (!value) return true;
    configTag* parent = findRepositoryByTag(value);
    if (!parent) {
        std::fprintf(stderr,
                     "Error: repository %s requested in %s was not previously configured; "
                     "aborting.\n",
                     value, state.current->tag);
        std::exit(1);
    }
    if (state.parents == MAX_PARENTS) {
        std::fprintf(stderr, "Error: more than %d parents given for tag %s\n", MAX_PARENTS,
                     state.current->tag);
        return false;
    }
    state.current->repository[state.parents++] = parent;
    return true;
}

bool readRepositoryKey(ReaderState& state, const char* key, char* value) {
    configTag* ct = state.current;
    if (std::strcmp(key, "PARENT") == 0) return readParent(state, value);
    if (std::strcmp(key, "ARCHS") == 0) {
        char* names[ARCHS_PER_REPOSITORY];
        const int count = splitArchs(value, names);
        if (count < 0) return false;
        std::fill(std::copy(names, names + count, ct->arch), ct->arch + ARCHS_PER_REPOSITORY,
                  nullptr);
        return true;
    }
    for (const RepositoryKey& k : REPOSITORY_KEYS) {
        if (std::strcmp(key, k.key) != 0) continue;
        if (value) ct->*k.field = keep(value);
        return true;
    }
    std::fprintf(stderr, "Undefined token: %s\n", key);
    return false;
}

// Handles one line (or one piece of an over-long line); false when the reading fails.
bool readLine(ReaderState& state, char* line) {
    if (line[0] == '#') return true;
    char* save = nullptr;
    char* key = strtok_r(line, "=\n", &save);
    if (!key) return true;
    char* value = strtok_r(nullptr, "\n", &save);
    strip_separators(key, TRIMMED);
    strip_separators(value, TRIMMED);

    const std::string_view k(key);
    if (k.size() >= 2 && k.front() == '[' && k.back() == ']') return openSection(state, k);
    switch (state.section) {
    case Section::Defaults:
        return readDefaultsKey(state, key, value);
    case Section::Maintainers:
        return readMaintainer(key, value);
    case Section::Repository:
        return state.current ? readRepositoryKey(state, key, value) : true;
    }
    return true;
}

// Completes every repository record once the whole file is read; false when one lacks its
// directory (reported).
bool completeRepositories() {
    for (configTag* ct = firstconfigtag; ct; ct = ct->next) {
        if (!ct->repository_dir) {
            std::fprintf(stderr, "REPOSITORY_DIR not given for tag %s\n", ct->tag);
            return false;
        }
        if (!ct->repository_source_dir)
            ct->repository_source_dir = keepCut(std::string(ct->repository_dir) + "/SRPMS.base/");
        int level = 0;
        while (level < MAX_PARENTS && ct->repository[level])
            ++level;
        ct->repository_level = level;
        ct->repository[level] = ct;
        if (!ct->description) ct->description = ct->tag;
    }
    return true;
}

} // namespace

void free_configuration() {
    firstconfigtag = nullptr;
    registryMemory.clear();
    forgetPackagers();
}

configTag* read_configuration(const char* confFile) {
    free_configuration();
    File file(std::fopen(confFile, "r"));
    if (!file) return nullptr;

    auto* defaults = kept(static_cast<configDefaults*>(std::calloc(1, sizeof(configDefaults))));
    if (!defaults) {
        std::fputs("The system is out of memory\n", stderr);
        return nullptr;
    }
    defaults->arch[0] = keep("i586");
    ReaderState state{defaults};

    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, file.get()))
        if (!readLine(state, line)) return nullptr;
    if (!completeRepositories()) return nullptr;
    return firstconfigtag;
}
