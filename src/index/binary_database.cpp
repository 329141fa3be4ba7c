// The binary package database of one architecture of a repository.
#include <string_view>
#include <unordered_map>

#include "database_writers.h"
#include "headerlist.h"
#include "source_numbers.h"

namespace {

// Both the whole array and a single entry may be null, and either gives the empty text. `j` is not
// checked, so the caller keeps it below the count of the list.
const char* versionText(char** versions, int j) {
    return versions && versions[j] ? versions[j] : "";
}

// The rows of `provided`: one per capability name that a package provides or requires, each
// written when first met.
class Capabilities {
  public:
    explicit Capabilities(DatabaseFile& file)
        : insert_(file, "INSERT INTO provided (id, name) VALUES (?,?)") {}

    // The number is worked out before the insertion, so ids run 1, 2, 3 without gaps: with two
    // names held, a new third one gets 3 and its row, while a known name only returns its old id.
    long id(const char* name) {
        const auto [place, added] = ids_.try_emplace(name, static_cast<long>(ids_.size()) + 1);
        if (added) insert_.integer(place->second).text(name).run();
        return place->second;
    }

  private:
    Insert insert_;
    // The keys are views, not copies: the name texts must outlive this object and stay unchanged.
    std::unordered_map<std::string_view, long> ids_;
};

struct PackageInserts {
    explicit PackageInserts(DatabaseFile& file)
        : packages(file,
                   "INSERT INTO packages (id, name, version, release, summary, description, "
                   "groupdescr, size, id_source, filename, sha256) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
          provides(file, "INSERT INTO provides (id_package, id_provided, provideflags, "
                         "provideversion) VALUES (?,?,?,?)"),
          requirements(file, "INSERT INTO requires (id_package, id_provided, requireflags, "
                             "requireversion) VALUES (?,?,?,?)"),
          obsoletes(file, "INSERT INTO obsoletes (id_package, obsoletename, obsoleteflags, "
                          "obsoleteversion) VALUES (?,?,?,?)"),
          capabilities(file) {}

    // `capabilities` has an insert of its own, so its row can be written while a provides or
    // requires row is still half filled.
    Insert packages, provides, requirements, obsoletes;
    Capabilities capabilities;
};

void writePackage(PackageInserts& out, long id, const headerList* pkg,
                  const SourceNumbers& sources) {
    // The values follow the column order of the INSERT text across these three statements; a new
    // column needs its value at the same position.
    out.packages.integer(id).text(pkg->name).text(pkg->version).text(pkg->release);
    out.packages.text(pkg->summary).text(pkg->description).text(pkg->group).integer(pkg->size);
    out.packages.integer(sources.of(pkg->sourceheader)).text(pkg->filename).text(pkg->sha256).run();

    // Without names or flags no row is written, whatever the count says; missing versions alone
    // become empty texts.
    const int provides = pkg->providename && pkg->provideflags ? pkg->providecount : 0;
    for (int j = 0; j < provides; j++) {
        out.provides.integer(id).integer(out.capabilities.id(pkg->providename[j]));
        out.provides.integer(pkg->provideflags[j]).text(versionText(pkg->provideversion, j)).run();
    }
    for (int j = 0; j < pkg->requirecount; j++) {
        const Require* require = pkg->require[j];
        out.requirements.integer(id).integer(out.capabilities.id(require->name));
        out.requirements.integer(require->flags)
            .text(require->version ? require->version : "")
            .run();
    }
    // Obsoleted names are stored as text in their own row, so they take no id from `capabilities`.
    const int obsoletes = pkg->obsoletename && pkg->obsoleteflags ? pkg->obsoletecount : 0;
    for (int j = 0; j < obsoletes; j++) {
        out.obsoletes.integer(id).text(pkg->obsoletename[j]).integer(pkg->obsoleteflags[j]);
        out.obsoletes.text(versionText(pkg->obsoleteversion, j)).run();
    }
}

} // namespace

void writeBinaryDatabase(DatabaseFile& file, const configTag* ct, int arch) {
    PackageInserts out(file);
    const SourceNumbers sources(ct->headersourcelist);
    // Packages are numbered from 1 in list order, and an empty list leaves the tables without
    // rows.
    long id = 0;
    for (const headerList* pkg = ct->headerlist[arch]; pkg; pkg = pkg->next)
        writePackage(out, ++id, pkg, sources);
}
