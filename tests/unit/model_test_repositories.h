// Shared by the model library tests: the parent repository "base" and its child "devel" built
// with rpmbuild into the build tree, and their configuration records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "changelog.h"
#include "headerlist.h"
#include "rpmfunctions.h"

namespace model_test {

// Model records live until the process ends; a test keeps the roots it makes reachable as well,
// so that the leak checker sees them as the program's own. Returns `root`.
template <class T> T* keepUntilExit(T* root) {
    static auto* roots = new std::vector<T*>; // never destroyed, so still reachable at exit
    roots->push_back(root);
    return root;
}

inline constexpr const char* URL_PREFIX = "http://pkgs.example.org/?";
inline constexpr const char* MAINTAINER = "Ann Packer <ann@example.org>";

// The repositories, built before any model test runs by the fixture step
// (fixtures/model/build_repositories.sh), with the RPM library and the time zone readied. Returns
// their root directory, or an empty text when the step has not built them.
inline const std::string& repositoryRoot() {
    static const std::string root = [] {
        const std::string dir = OVELYN_MODEL_REPOSITORIES;
        if (!std::filesystem::exists(dir + "/stamp")) return std::string();
        setenv("TZ", "UTC", 1);
        tzset();
        rpminit();
        return dir;
    }();
    return root;
}

// The configuration records of base and devel (devel's chain: base, devel), as the
// configuration reader makes them; they live until the process ends.
struct Repositories {
    configDefaults defaults{};
    configTag base{};
    configTag devel{};
    std::string dirs[4]; // base and devel: directory, source directory

    explicit Repositories(const std::string& root) {
        defaults.url_prefix = const_cast<char*>(URL_PREFIX);
        configure(base, "base", root + "/base/", dirs[0], dirs[1]);
        configure(devel, "devel", root + "/devel/", dirs[2], dirs[3]);
        base.repository[0] = &base;
        devel.repository[0] = &base;
        devel.repository[1] = &devel;
        devel.repository_level = 1;
    }

  private:
    void configure(configTag& ct, const char* tag, const std::string& dir, std::string& dirText,
                   std::string& sourceText) {
        dirText = dir;
        sourceText = dir + "SRPMS/";
        ct.configdefaults = &defaults;
        ct.tag = const_cast<char*>(tag);
        ct.description = ct.tag;
        ct.repository_dir = dirText.data();
        ct.repository_source_dir = sourceText.data();
        ct.arch[0] = const_cast<char*>("i586");
        ct.arch[1] = const_cast<char*>("x86_64");
    }
};

// The full path of a file tree entry.
inline std::string treePath(const fileTree* entry) {
    std::string path;
    for (; entry; entry = entry->parent)
        path = "/" + std::string(entry->name) + path;
    return path;
}

// What `rpm -qp` says of one package file, with the query format `format`.
inline std::string rpmQuery(const std::string& file, const std::string& format) {
    const std::string command = "rpm -qp --qf '" + format + "' " + file + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe) pclose(pipe);
    return out;
}

} // namespace model_test
