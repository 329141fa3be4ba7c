-- The readable form of the sample distribution: what its packages are (shared by every
-- repository) and which version of each source package every repository carries. The scripts
-- in demo/derive/ turn it into the repository databases the program reads.
--
-- Conventions of the data files:
--   sense      '', '<', '<=', '=', '>=' or '>' (the comparison of a dependency)
--   %{version}, %{release}   in a capability version: the version and release of the build
--   %{_lib}    in a file path: lib on i586, lib64 on x86_64
--   perms      octal permission digits, e.g. '755', '4755' (set-user-id), '1777' (sticky)
--   dates      'YYYY-MM-DD HH:MM' in UTC

-- One row per source package, as its spec file describes it.
CREATE TABLE source (
    name        TEXT PRIMARY KEY,
    summary     TEXT NOT NULL,
    description TEXT NOT NULL,
    url         TEXT,
    license     TEXT,
    groupdescr  TEXT,
    size        INTEGER,            -- bytes of the source package file
    maintainer  TEXT NOT NULL
);

-- One row per binary package; it carries the version of the build of its source.
CREATE TABLE package (
    name        TEXT PRIMARY KEY,
    source      TEXT NOT NULL REFERENCES source(name),
    summary     TEXT NOT NULL,
    description TEXT NOT NULL,
    groupdescr  TEXT,
    size        INTEGER             -- installed size in bytes
);

-- Provided, required and obsoleted capabilities of binary packages. Every package also
-- provides its own name at its own version; that row is added by the derivation.
CREATE TABLE capability (
    package TEXT NOT NULL REFERENCES package(name),
    kind    TEXT NOT NULL CHECK (kind IN ('provides', 'requires', 'obsoletes')),
    name    TEXT NOT NULL,
    sense   TEXT NOT NULL DEFAULT '',
    version TEXT NOT NULL DEFAULT ''
);

CREATE TABLE buildrequire (
    source  TEXT NOT NULL REFERENCES source(name),
    name    TEXT NOT NULL,
    sense   TEXT NOT NULL DEFAULT '',
    version TEXT NOT NULL DEFAULT ''
);

-- Source files and patches listed by a spec file.
CREATE TABLE sourcefile (
    source TEXT NOT NULL REFERENCES source(name),
    kind   TEXT NOT NULL CHECK (kind IN ('source', 'patch')),
    file   TEXT NOT NULL
);

-- Hand-written changelog entries. A build without one gets an entry "- update to ..." by the
-- maintainer at its build date; a repository shows the entries up to the date of its build.
CREATE TABLE change (
    source  TEXT NOT NULL REFERENCES source(name),
    date    TEXT NOT NULL,
    author  TEXT NOT NULL,
    release TEXT NOT NULL,          -- version-release named by the entry
    text    TEXT NOT NULL
);

-- Packaged paths. Directories on the way that no package lists still get their node.
CREATE TABLE file (
    package TEXT NOT NULL REFERENCES package(name),
    path    TEXT NOT NULL CHECK (path LIKE '/%'),
    type    TEXT NOT NULL DEFAULT 'f' CHECK (type IN ('d', 'f', 'l')),
    perms   TEXT,                   -- default 755 for directories, 644 for files, 777 for links
    owner   TEXT NOT NULL DEFAULT 'root',
    grp     TEXT NOT NULL DEFAULT 'root'
);

-- Which version of a source package a repository carries, when it was built, and for which
-- architectures (each architecture gets every binary package of the source).
CREATE TABLE build (
    repo    TEXT NOT NULL,
    source  TEXT NOT NULL REFERENCES source(name),
    epoch   INTEGER NOT NULL DEFAULT 0,
    version TEXT NOT NULL,
    release TEXT NOT NULL,
    built   TEXT NOT NULL,
    archs   TEXT NOT NULL DEFAULT 'i586 x86_64',
    PRIMARY KEY (repo, source)
);
