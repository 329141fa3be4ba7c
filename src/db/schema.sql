-- The three kinds of repository database this program reads. It is the contract for whatever
-- writes them: the program opens them read-only and never creates or changes them.
--
-- Each section below starts with a line "-- @database KIND" and holds the statements of one
-- kind of file:
--   binary   <repository_dir><tag>-<arch>.db        binary packages of one architecture
--   sources  <repository_dir><tag>-sources.db       source packages of the repository
--   files    <repository_dir><tag>-<arch>-files.db  file tree of one architecture
--
-- Dependency sense flags (provideflags, requireflags, obsoleteflags, buildrequireflags) are the
-- RPM flags word; the program reads its bits 2 (less), 4 (greater) and 8 (equal).
-- packages_files_rel.flags is the file mode word (type in the top four of 16 bits).
-- Times are seconds since 1970-01-01 00:00 UTC.
--
-- A writer that never changes a file in place (it writes the whole file under another name and
-- renames it over the old one, as ovelyn-index does) marks it with a PRAGMA application_id whose
-- high 16 bits are 0x6f76 ("ov"); its low 16 bits are the generation of the writer's run (0 for
-- none). The program opens a file so marked immutable, without locks. A tool that changes a
-- marked file in place sets the id to 0 first.
--
-- PRAGMA user_version holds the layout version of this schema (SCHEMA_LAYOUT_VERSION,
-- layout_version.h beside this file): the program reads the search index of a file only where
-- it carries the version the program was built with, and searches without it otherwise.
--
-- package_files lists, in a binary database and in the sources database, every package file of
-- the directory the writer read the packages from: those it read and those it left out as older
-- builds, as copies of a build or as unreadable. Size and modification time tell a later run
-- whether a file is the one it recorded; name, arch, epoch, version, release and build time are
-- what its header says of the build, all a later run needs to choose again one build of each
-- name (packages.filename and sources.filename name the builds chosen); header (and spec, for
-- a source package) what it needs to write the rows of an unchanged build without opening its
-- file. The pages never read package_files.
--
-- Column names matter beyond their tables: pages read columns of joins by name, the leftmost
-- match winning. So provides and requires have no column "name", and packagers has no column
-- "text", "release", "time", "license", "url" or "buildtime".
--
-- The search index: what the package search reads instead of scanning whole tables. Each
-- searched table has a full-text table of its searched columns (trigram tokens, so that it finds
-- any substring of three characters or more; external content, so that it holds no copy of the
-- text; detail=none and columnsize=0, the smallest: it only gives candidate rows, which the
-- search checks with its own LIKE conditions), packages and sources one of their names alone
-- too, an index on the name without case (for names that begin with the search text), files
-- one on the name with case too (for the names equal to it, which the index without case would
-- find among every name equal without case: thousands of "README" for "readme"), and
-- packages their row rank (the ranking keys that depend on the row alone, as one number). A
-- database without them is searched by scanning, with the same results. The
-- statements that fill the full-text tables (INSERT ... 'rebuild') run, like the CREATE INDEX
-- statements, once the rows are in; each is followed by an 'optimize', which merges what the
-- rebuild wrote into one segment (a query reads one term list per segment).
-- Two-letter pieces of a search text have no trigram of their own: for the full-text tables of
-- capability names, package names and source package names, X_pairs lists each pair of
-- characters with the trigrams (tokens of X, read through its vocabulary table X_terms) that
-- begin or end with it, so that the rows holding a pair are found through those trigrams.
-- Filled after the full-text tables; filling again after more rows adds the new pairs.
-- X_trigrams holds, for every trigram of the full-text table X, the number of rows that hold it
-- (read through the vocabulary table X_terms), so that the search can leave out of its full-text
-- query the trigrams far more common than the rarest one: their term lists cost more to read
-- than the few candidates they would drop. It must list every trigram of X: the search takes an
-- ASCII trigram it does not list for one that no row holds. Filled after the full-text tables;
-- filling again after more rows updates the numbers.

-- @database binary
CREATE TABLE packages (
    id          INTEGER PRIMARY KEY,  -- referenced by provides, requires, obsoletes
    name        TEXT NOT NULL,        -- unique within the file
    version     TEXT,
    release     TEXT,
    summary     TEXT,
    description TEXT,                 -- may hold line feeds
    groupdescr  TEXT,                 -- "/"-separated group path, e.g. "Applications/Editors"
    size        INTEGER,              -- bytes, as the package header records it
    id_source   INTEGER,              -- sources.id in the same repository's sources database
    -- The search's ranking keys of the row alone, in their order, as one number that sorts
    -- ascending: one base-3 digit per key of the rank table (search_rank.cmake beside this
    -- file), so that a missing group (NULL, which the search's keys sort first ascending and
    -- last descending) keeps its place too. The build puts the expression in the placeholder.
    search_rank INTEGER GENERATED ALWAYS AS (
        @SEARCH_RANK@) STORED,
    filename    TEXT,                 -- the package file in RPMS.<arch>/; pages that find none
                                      -- link <name>-<version>-<release>.<arch>.rpm
    sha256      TEXT                  -- the package file's SHA-256, 64 lower-case hexadecimal
                                      -- digits; NULL when the writer did not read the file.
                                      -- Optional: pages show no checksum without the column
);
CREATE TABLE provided (               -- one row per capability name
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE provides (
    id_package     INTEGER NOT NULL,  -- packages.id
    id_provided    INTEGER NOT NULL,  -- provided.id
    provideflags   INTEGER,
    provideversion TEXT               -- empty when the capability carries no version
);
CREATE TABLE requires (
    id_package     INTEGER NOT NULL,
    id_provided    INTEGER NOT NULL,
    requireflags   INTEGER,
    requireversion TEXT
);
CREATE TABLE obsoletes (
    id_package      INTEGER NOT NULL,
    obsoletename    TEXT NOT NULL,
    obsoleteflags   INTEGER,
    obsoleteversion TEXT
);
CREATE TABLE package_files (          -- every package file of the directory the writer listed
    file      TEXT NOT NULL,          -- the entry name in RPMS.<arch>/
    size      INTEGER NOT NULL,       -- bytes, as the directory showed them
    mtime_ns  INTEGER NOT NULL,       -- modification time, nanoseconds since 1970-01-01 00:00 UTC
    name      TEXT,                   -- the build its header names; NULL (and the columns below
    arch      TEXT,                   -- too) when the header did not read
    epoch     INTEGER,                -- 0 when the header has none
    version   TEXT,
    release   TEXT,
    buildtime INTEGER,
    header    BLOB                    -- the package header as the writer read it, for the builds
                                      -- it read in full; NULL for the others
);
CREATE INDEX packages_name ON packages(name);
CREATE INDEX packages_id_source ON packages(id_source);
CREATE INDEX provided_name ON provided(name);
CREATE INDEX provides_id_package ON provides(id_package);
CREATE INDEX provides_id_provided ON provides(id_provided);
CREATE INDEX requires_id_package ON requires(id_package);
CREATE INDEX requires_id_provided ON requires(id_provided);
CREATE INDEX obsoletes_id_package ON obsoletes(id_package);
CREATE VIRTUAL TABLE packages_text USING fts5(name, summary, version, description,
    content='packages', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE packages_name_text USING fts5(name,
    content='packages', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE provided_text USING fts5(name,
    content='provided', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE packages_text_terms USING fts5vocab(packages_text, row);
CREATE VIRTUAL TABLE packages_name_text_terms USING fts5vocab(packages_name_text, row);
CREATE TABLE packages_name_text_pairs (
    pair    TEXT NOT NULL,
    trigram TEXT NOT NULL,
    PRIMARY KEY (pair, trigram)
) WITHOUT ROWID;
CREATE VIRTUAL TABLE provided_text_terms USING fts5vocab(provided_text, row);
CREATE TABLE provided_text_pairs (
    pair    TEXT NOT NULL,
    trigram TEXT NOT NULL,
    PRIMARY KEY (pair, trigram)
) WITHOUT ROWID;
CREATE TABLE packages_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE packages_name_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE provided_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX packages_search_rank ON packages(search_rank, id, name);
CREATE INDEX packages_name_nocase ON packages(name COLLATE NOCASE, search_rank);
CREATE INDEX provided_name_nocase ON provided(name COLLATE NOCASE);
INSERT INTO packages_text(packages_text) VALUES ('rebuild');
INSERT INTO packages_text(packages_text) VALUES ('optimize');
INSERT INTO packages_name_text(packages_name_text) VALUES ('rebuild');
INSERT INTO packages_name_text(packages_name_text) VALUES ('optimize');
INSERT INTO provided_text(provided_text) VALUES ('rebuild');
INSERT INTO provided_text(provided_text) VALUES ('optimize');
INSERT INTO packages_name_text_pairs
    SELECT substr(term, 1, 2), term FROM packages_name_text_terms
    UNION SELECT substr(term, 2, 2), term FROM packages_name_text_terms
    WHERE true ON CONFLICT DO NOTHING;
INSERT INTO provided_text_pairs
    SELECT substr(term, 1, 2), term FROM provided_text_terms
    UNION SELECT substr(term, 2, 2), term FROM provided_text_terms
    WHERE true ON CONFLICT DO NOTHING;
INSERT INTO packages_text_trigrams SELECT term, doc FROM packages_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;
INSERT INTO packages_name_text_trigrams SELECT term, doc FROM packages_name_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;
INSERT INTO provided_text_trigrams SELECT term, doc FROM provided_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;

-- @database sources
CREATE TABLE sources (
    id          INTEGER PRIMARY KEY,  -- referenced by packages.id_source of every architecture
    name        TEXT NOT NULL,        -- unique within the file
    epoch       INTEGER,
    version     TEXT,
    release     TEXT,
    summary     TEXT,
    description TEXT,
    url         TEXT,                 -- the project's home page
    license     TEXT,
    groupdescr  TEXT,
    size        INTEGER,
    buildtime   INTEGER,
    id_packager INTEGER,              -- packagers.id of the maintainer
    filename    TEXT,                 -- the package file in SRPMS.base/; pages that find none
                                      -- link <name>-<version>-<release>.src.rpm
    sha256      TEXT                  -- as packages.sha256
);
CREATE TABLE packagers (              -- maintainers and changelog authors
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE changelog (
    id_source   INTEGER NOT NULL,
    id_packager INTEGER,
    time        INTEGER,
    release     TEXT,                 -- version-release named by the entry's heading
    text        TEXT
);
CREATE TABLE sources_source (
    id_source INTEGER NOT NULL,
    source    TEXT
);
CREATE TABLE sources_patch (
    id_source INTEGER NOT NULL,
    patch     TEXT
);
CREATE TABLE buildrequires (
    id_source           INTEGER NOT NULL,
    buildrequirename    TEXT NOT NULL,   -- matched by text against provided.name
    buildrequireflags   INTEGER,
    buildrequireversion TEXT
);
CREATE TABLE package_files (          -- every package file of the directory the writer listed
    file      TEXT NOT NULL,          -- the entry name in the source directory
    size      INTEGER NOT NULL,       -- bytes, as the directory showed them
    mtime_ns  INTEGER NOT NULL,       -- modification time, nanoseconds since 1970-01-01 00:00 UTC
    name      TEXT,                   -- the build its header names; NULL (and the columns below
    arch      TEXT,                   -- too) when the header did not read
    epoch     INTEGER,                -- 0 when the header has none
    version   TEXT,
    release   TEXT,
    buildtime INTEGER,
    header    BLOB,                   -- the package header as the writer read it, for the builds
                                      -- it read in full; NULL for the others
    spec      BLOB                    -- the spec file taken from the package; NULL for none
);
CREATE INDEX sources_name ON sources(name);
CREATE INDEX sources_buildtime ON sources(buildtime);
CREATE INDEX changelog_id_source ON changelog(id_source, time DESC);
CREATE INDEX sources_source_id_source ON sources_source(id_source);
CREATE INDEX sources_patch_id_source ON sources_patch(id_source);
CREATE INDEX buildrequires_id_source ON buildrequires(id_source);
CREATE INDEX buildrequires_name ON buildrequires(buildrequirename);
CREATE VIRTUAL TABLE sources_text USING fts5(name, summary, version, description,
    content='sources', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE sources_name_text USING fts5(name,
    content='sources', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE sources_text_terms USING fts5vocab(sources_text, row);
CREATE VIRTUAL TABLE sources_name_text_terms USING fts5vocab(sources_name_text, row);
CREATE TABLE sources_name_text_pairs (
    pair    TEXT NOT NULL,
    trigram TEXT NOT NULL,
    PRIMARY KEY (pair, trigram)
) WITHOUT ROWID;
CREATE TABLE sources_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE sources_name_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sources_name_nocase ON sources(name COLLATE NOCASE);
INSERT INTO sources_text(sources_text) VALUES ('rebuild');
INSERT INTO sources_text(sources_text) VALUES ('optimize');
INSERT INTO sources_name_text(sources_name_text) VALUES ('rebuild');
INSERT INTO sources_name_text(sources_name_text) VALUES ('optimize');
INSERT INTO sources_name_text_pairs
    SELECT substr(term, 1, 2), term FROM sources_name_text_terms
    UNION SELECT substr(term, 2, 2), term FROM sources_name_text_terms
    WHERE true ON CONFLICT DO NOTHING;
INSERT INTO sources_text_trigrams SELECT term, doc FROM sources_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;
INSERT INTO sources_name_text_trigrams SELECT term, doc FROM sources_name_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;

-- @database files
CREATE TABLE files (                  -- one row per node; the rows form a tree through parent
    id     INTEGER PRIMARY KEY,       -- 1st column
    name   TEXT NOT NULL,             -- 2nd column: one path component, without "/"
    size   INTEGER,                   -- 3rd column: size in bytes of the node (not read)
    mtime  INTEGER,                   -- 4th column: modification time (not read)
    parent INTEGER NOT NULL           -- 5th column: files.id of the directory; -1 below "/"
);
CREATE TABLE packages_files_rel (     -- one row per package shipping a node
    id_file  INTEGER NOT NULL,        -- files.id
    id_user  INTEGER,                 -- fileusers.id
    id_group INTEGER,                 -- filegroups.id
    flags    INTEGER,                 -- mode word
    name     TEXT NOT NULL,           -- name of the shipping package (packages.name)
    version  TEXT,
    release  TEXT
);
CREATE TABLE fileusers (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE filegroups (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE INDEX files_parent_name ON files(parent, name);
CREATE INDEX packages_files_rel_id_file ON packages_files_rel(id_file);
CREATE INDEX packages_files_rel_name ON packages_files_rel(name);
CREATE VIRTUAL TABLE files_text USING fts5(name,
    content='files', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE files_text_terms USING fts5vocab(files_text, row);
CREATE TABLE files_text_trigrams (
    trigram TEXT PRIMARY KEY,
    rows    INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX files_name_nocase ON files(name COLLATE NOCASE);
CREATE INDEX files_name ON files(name);
INSERT INTO files_text(files_text) VALUES ('rebuild');
INSERT INTO files_text(files_text) VALUES ('optimize');
INSERT INTO files_text_trigrams SELECT term, doc FROM files_text_terms
    WHERE true ON CONFLICT (trigram) DO UPDATE SET rows = excluded.rows;
