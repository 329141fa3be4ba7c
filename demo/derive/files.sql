-- Fills a file-list database from the expanded catalogue, attached as "c", for the repository
-- and architecture in temp.target.
INSERT INTO fileusers (id, name) SELECT id, name FROM c.fileuser ORDER BY id;
INSERT INTO filegroups (id, name) SELECT id, name FROM c.filegroup ORDER BY id;

INSERT INTO files (id, name, size, mtime, parent)
SELECT n.id, n.name, NULL, NULL, coalesce(up.id, -1)
FROM c.repo_node n JOIN temp.target USING (repo, arch)
LEFT JOIN c.repo_node up ON up.repo = n.repo AND up.arch = n.arch AND up.path = n.parent
ORDER BY n.id;

INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, name, version, release)
SELECT n.id, u.id, g.id, f.mode, f.package, f.version, f.release
FROM c.repo_file f JOIN temp.target USING (repo, arch)
JOIN c.repo_node n ON n.repo = f.repo AND n.arch = f.arch AND n.path = f.path
JOIN c.fileuser u ON u.name = f.owner
JOIN c.filegroup g ON g.name = f.grp
ORDER BY f.package, f.path;
