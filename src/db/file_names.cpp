// Names of a repository's database files and of their attach aliases, and SQL identifier
// quoting.
#include "database.h"
#include "tarnwick.h"
#include "text_buffer.h"

// Directory and tag are joined with nothing between them, so repository_dir must bring its own
// final "/": "/srv/db/" with tag "devel" and arch "x86_64" gives "/srv/db/devel-x86_64.db". A name
// over the limit loses its end, the suffix first.
std::string binaryDatabaseName(const configTag* ct, const char* arch) {
    return cutToBuffer(std::string(ct->repository_dir) + ct->tag + "-" + arch + ".db");
}

std::string sourceDatabaseName(const configTag* ct) {
    return cutToBuffer(std::string(ct->repository_dir) + ct->tag + "-sources.db");
}

std::string fileListDatabaseName(const configTag* ct, const char* arch) {
    return cutToBuffer(std::string(ct->repository_dir) + ct->tag + "-" + arch + "-files.db");
}

std::string sqlIdentifier(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        // Doubling keeps a quote in a tag from ending the identifier early: a"b becomes "a""b".
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

std::string binaryAlias(const configTag* ct, const char* arch) {
    return sqlIdentifier(std::string(ct->tag) + "_" + arch);
}

std::string sourceAlias(const configTag* ct) {
    return sqlIdentifier(std::string(ct->tag) + "_sources");
}
