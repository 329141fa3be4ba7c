-- Fills a source package database from the expanded catalogue, attached as "c", for the
-- repository in temp.target.
INSERT INTO packagers (id, name) SELECT id, name FROM c.packager ORDER BY id;

INSERT INTO sources (id, name, epoch, version, release, summary, description, url, license,
                     groupdescr, size, buildtime, id_packager)
SELECT rs.id, rs.name, rs.epoch, rs.version, rs.release, rs.summary, rs.description, rs.url,
       rs.license, rs.groupdescr, rs.size, rs.buildtime, p.id
FROM c.repo_source rs JOIN temp.target USING (repo) JOIN c.packager p ON p.name = rs.maintainer
ORDER BY rs.id;

INSERT INTO changelog (id_source, id_packager, time, release, text)
SELECT id_source, id_packager, time, release, text
FROM c.repo_change JOIN temp.target USING (repo) ORDER BY id_source, time DESC;

INSERT INTO sources_source (id_source, source)
SELECT f.id_source, f.file FROM c.repo_sourcefile f JOIN temp.target USING (repo)
WHERE f.kind = 'source' ORDER BY f.rowid;

INSERT INTO sources_patch (id_source, patch)
SELECT f.id_source, f.file FROM c.repo_sourcefile f JOIN temp.target USING (repo)
WHERE f.kind = 'patch' ORDER BY f.rowid;

INSERT INTO buildrequires (id_source, buildrequirename, buildrequireflags, buildrequireversion)
SELECT b.id_source, b.name, b.flags, b.version FROM c.repo_buildrequire b JOIN temp.target USING (repo)
ORDER BY b.rowid;
