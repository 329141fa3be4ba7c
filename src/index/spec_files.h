// Spec files: taken from the payload of each source package through the RPM library, and
// written into the repository's "specs/" directory under the name of every package built from
// the source, which is the name the binary package page looks them up by.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct configTag;
struct headerSourceList;
class Replacement;

// The content of the spec file in the payload of the source package file `path`, or nothing
// when the package has none or cannot be read (`error` then says why; it stays empty for a
// package without a spec file). Takes rpm_mutex while it reads the header.
std::optional<std::string> readSpecFile(const std::string& path, std::string& error);

// The names a source package's spec file is written under: the source package's own name and
// the name of each binary package built from it, on every architecture, each once.
std::vector<std::string> specFileNames(const configTag* ct, const headerSourceList* source);

// Writes `content` as "<name>.spec" into the staging directory of `ct` and adds the file to
// `replacement`, which puts it into "<repository_dir>/specs/"; a spec file already there with
// that content is left as it is. A name holding "/" or ".." is left out. False (with `error`)
// when the file cannot be written.
bool stageSpecFile(const configTag* ct, const std::string& name, const std::string& content,
                   Replacement& replacement, std::string& error);
