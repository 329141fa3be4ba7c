// What the databases of a repository recorded of its package files, read back for an update:
// an unchanged file's build, header and spec file are taken from here instead of from the file.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "recorded_packages.h"

struct configTag;

class PreviousRecords : public RecordedPackages {
  public:
    // Reads the records of the source database and every binary database of `ct`, without
    // their header images and spec files (see readImages); when one of them cannot serve (see
    // unusable()), holds none.
    explicit PreviousRecords(const configTag* ct);

    // Reads the header images and spec files of every record, which the model's build takes of
    // the unchanged files. False (with unusable()) when a database cannot be read.
    bool readImages();

    // Why the databases cannot serve an update ("no database F", "F was not written by
    // ovelyn-index", "F is of an older layout", "cannot read F: reason"); empty when they can.
    const std::string& unusable() const { return unusable_; }

    const ListedPackageFile* unchanged(const std::string& dir,
                                       const ListedPackageFile& listed) const override;
    const std::string* headerImage(const std::string& path) const override;
    std::optional<std::string> sha256(const std::string& path) const override;

    // The spec file recorded of the unchanged source package file `path`: nothing when it is not
    // unchanged; an empty optional inside when it had none.
    std::optional<std::optional<std::string>> spec(const std::string& path) const;

    // What was recorded of a file, changed since or not.
    struct RecordedFile {
        std::optional<std::string> header;
        std::optional<std::string> spec;
        std::optional<std::string> sha256;
    };
    // That of the entry `file` of directory `dir`, with its header image and spec file read
    // from its database; nothing when it was not recorded or cannot be read.
    std::optional<RecordedFile> withImages(const std::string& dir, const std::string& file) const;
    // Whether the file at `path` was recorded, changed since or not.
    bool isRecorded(const std::string& path) const;

    // The entry names of the builds the databases hold for the list of directory `dir`, in the
    // order of their ids (their places in the list).
    const std::vector<std::string>& chosenIn(const std::string& dir) const;

    // Every recorded file of `dir`, by entry name, and whether unchanged() found it so.
    template <class Visit> void forEachIn(const std::string& dir, Visit visit) const {
        for (const auto& [path, record] : byPath_)
            if (path.compare(0, dir.size(), dir) == 0 &&
                path.find('/', dir.size()) == std::string::npos)
                visit(record.listed.file, record.confirmed);
    }

  private:
    struct Record : RecordedFile {
        ListedPackageFile listed;
        mutable bool confirmed = false; // found unchanged; set by the one thread of its list
    };
    // Reads `file` (with spec files when `sources`) under directory `dir`; false with unusable_.
    bool read(const std::string& file, const std::string& dir, bool sources);

    // A database the records come from, with the directory its records are of.
    struct Database {
        std::string file;
        std::string dir;
        bool sources = false;
    };
    std::vector<Database> databases_;
    std::unordered_map<std::string, Record> byPath_;
    std::unordered_map<std::string, std::vector<std::string>> chosenByDir_;
    std::string unusable_;
};

// Lets the model library take what `records` hold for the files it finds unchanged, while it
// lives.
class RecordsInUse {
  public:
    explicit RecordsInUse(const PreviousRecords* records) { recordedPackages = records; }
    ~RecordsInUse() { recordedPackages = nullptr; }
    RecordsInUse(const RecordsInUse&) = delete;
    RecordsInUse& operator=(const RecordsInUse&) = delete;
};
