-- Expands the catalogue (demo/catalogue/) into one row per repository, architecture and item,
-- with the keys the databases use. Runs on the catalogue database after its data files; the
-- other scripts of this folder copy from these tables into each repository database.

-- Flags word of a dependency sense: 2 less, 4 greater, 8 equal.
CREATE TABLE sense_flags (sense TEXT PRIMARY KEY, flags INTEGER NOT NULL);
INSERT INTO sense_flags VALUES ('', 0), ('<', 2), ('<=', 10), ('=', 8), ('>=', 12), ('>', 4);

-- One row per build and architecture it is built for.
CREATE TABLE build_arch AS
WITH RECURSIVE split (repo, source, arch, rest) AS (
    SELECT repo, source, '', archs || ' ' FROM build
    UNION ALL
    SELECT repo, source, substr(rest, 1, instr(rest, ' ') - 1), substr(rest, instr(rest, ' ') + 1)
    FROM split WHERE rest <> ''
)
SELECT repo, source, arch FROM split WHERE arch <> '';

-- The source packages of each repository, keyed by name order.
CREATE TABLE repo_source AS
SELECT b.repo, row_number() OVER (PARTITION BY b.repo ORDER BY s.name) AS id, s.name, b.epoch,
       b.version, b.release, s.summary, s.description, s.url, s.license, s.groupdescr, s.size,
       CAST(strftime('%s', b.built) AS INTEGER) AS buildtime, s.maintainer
FROM build b JOIN source s ON s.name = b.source;

-- Build requirements, source files and patches of each repository's sources.
CREATE TABLE repo_buildrequire AS
SELECT rs.repo, rs.id AS id_source, br.name, sf.flags, br.version
FROM repo_source rs
JOIN buildrequire br ON br.source = rs.name
JOIN sense_flags sf ON sf.sense = br.sense
ORDER BY rs.repo, rs.id, br.rowid;

CREATE TABLE repo_sourcefile AS
SELECT rs.repo, rs.id AS id_source, f.kind, replace(f.file, '%{version}', rs.version) AS file
FROM repo_source rs JOIN sourcefile f ON f.source = rs.name
ORDER BY rs.repo, rs.id, f.rowid;

-- The binary packages of each repository and architecture, keyed by name order.
CREATE TABLE repo_package AS
SELECT ba.repo, ba.arch, row_number() OVER (PARTITION BY ba.repo, ba.arch ORDER BY p.name) AS id,
       p.name, rs.version, rs.release, p.summary, p.description, p.groupdescr, p.size,
       rs.id AS id_source
FROM build_arch ba
JOIN package p ON p.source = ba.source
JOIN repo_source rs ON rs.repo = ba.repo AND rs.name = ba.source;

-- Capabilities with the build's version filled in, and every package's own name.
CREATE TABLE repo_capability AS
SELECT rp.repo, rp.arch, rp.id AS id_package, c.kind, c.name, sf.flags,
       replace(replace(c.version, '%{version}', rp.version), '%{release}', rp.release) AS version
FROM repo_package rp
JOIN capability c ON c.package = rp.name
JOIN sense_flags sf ON sf.sense = c.sense
UNION ALL
SELECT repo, arch, id, 'provides', name, 8, version || '-' || release FROM repo_package;

-- Capability names that are provided or required, keyed by name order.
CREATE TABLE repo_provided AS
SELECT repo, arch, row_number() OVER (PARTITION BY repo, arch ORDER BY name) AS id, name
FROM (SELECT DISTINCT repo, arch, name FROM repo_capability WHERE kind IN ('provides', 'requires'));

-- Packaged paths per architecture, with their mode word.
CREATE TABLE repo_file AS
SELECT repo, arch, package, version, release, path, owner, grp,
       CASE type WHEN 'd' THEN 16384 WHEN 'l' THEN 40960 ELSE 32768 END
       + 512 * CAST(substr(perms, -4, 1) AS INTEGER) + 64 * CAST(substr(perms, -3, 1) AS INTEGER)
       + 8 * CAST(substr(perms, -2, 1) AS INTEGER) + CAST(substr(perms, -1, 1) AS INTEGER) AS mode
FROM (
    SELECT rp.repo, rp.arch, rp.name AS package, rp.version, rp.release, f.type, f.owner, f.grp,
           replace(f.path, '%{_lib}', CASE rp.arch WHEN 'x86_64' THEN 'lib64' ELSE 'lib' END) AS path,
           coalesce(f.perms, CASE
               WHEN f.type = 'd' THEN '755'
               WHEN f.type = 'l' THEN '777'
               WHEN f.path LIKE '%/bin/%' OR f.path LIKE '%/sbin/%' THEN '755'
               ELSE '644' END) AS perms
    FROM repo_package rp JOIN file f ON f.package = rp.name
);

-- Every node of each file tree: the packaged paths and all directories on their way.
CREATE TABLE repo_node AS
WITH RECURSIVE walk (repo, arch, path, parent, name, rest) AS (
    SELECT DISTINCT repo, arch, '', NULL, NULL, substr(path, 2) || '/' FROM repo_file
    UNION
    SELECT repo, arch, path || '/' || substr(rest, 1, instr(rest, '/') - 1), path,
           substr(rest, 1, instr(rest, '/') - 1), substr(rest, instr(rest, '/') + 1)
    FROM walk WHERE rest <> ''
)
SELECT repo, arch, row_number() OVER (PARTITION BY repo, arch ORDER BY path) AS id, path, parent,
       name
FROM (SELECT DISTINCT repo, arch, path, parent, name FROM walk WHERE path <> '');

CREATE TABLE fileuser AS
SELECT row_number() OVER (ORDER BY owner) AS id, owner AS name FROM (SELECT DISTINCT owner FROM file);
CREATE TABLE filegroup AS
SELECT row_number() OVER (ORDER BY grp) AS id, grp AS name FROM (SELECT DISTINCT grp FROM file);

-- Maintainers and changelog authors.
CREATE TABLE packager AS
SELECT row_number() OVER (ORDER BY name) AS id, name
FROM (SELECT maintainer AS name FROM source UNION SELECT author FROM change);

-- Changelog of each repository's sources: the hand-written entries, and an entry for every
-- other build of the source anywhere, as far as they are not later than the repository's own
-- build.
CREATE TABLE repo_change AS
WITH entry (source, time, author, release, text) AS (
    SELECT source, CAST(strftime('%s', date) AS INTEGER), author, release, text FROM change
    UNION ALL
    SELECT b.source, CAST(strftime('%s', min(b.built)) AS INTEGER), s.maintainer,
           CASE WHEN b.epoch > 0 THEN b.epoch || ':' ELSE '' END || b.version || '-' || b.release,
           '- update to ' || b.version
    FROM build b JOIN source s ON s.name = b.source
    GROUP BY b.source, b.epoch, b.version, b.release
    HAVING NOT EXISTS (
        SELECT 1 FROM change c WHERE c.source = b.source
        AND c.release IN (b.version || '-' || b.release, b.epoch || ':' || b.version || '-' || b.release))
)
SELECT rs.repo, rs.id AS id_source, p.id AS id_packager, e.time, e.release, e.text
FROM repo_source rs
JOIN entry e ON e.source = rs.name AND e.time <= rs.buildtime
JOIN packager p ON p.name = e.author;
