-- Fills a binary package database from the expanded catalogue, attached as "c", for the
-- repository and architecture in temp.target.
INSERT INTO packages (id, name, version, release, summary, description, groupdescr, size, id_source)
SELECT id, name, version, release, summary, description, groupdescr, size, id_source
FROM c.repo_package JOIN temp.target USING (repo, arch) ORDER BY id;

INSERT INTO provided (id, name)
SELECT id, name FROM c.repo_provided JOIN temp.target USING (repo, arch) ORDER BY id;

INSERT INTO provides (id_package, id_provided, provideflags, provideversion)
SELECT cap.id_package, pv.id, cap.flags, cap.version
FROM c.repo_capability cap JOIN temp.target USING (repo, arch)
JOIN c.repo_provided pv ON pv.repo = cap.repo AND pv.arch = cap.arch AND pv.name = cap.name
WHERE cap.kind = 'provides' ORDER BY cap.id_package, pv.name;

INSERT INTO requires (id_package, id_provided, requireflags, requireversion)
SELECT cap.id_package, pv.id, cap.flags, cap.version
FROM c.repo_capability cap JOIN temp.target USING (repo, arch)
JOIN c.repo_provided pv ON pv.repo = cap.repo AND pv.arch = cap.arch AND pv.name = cap.name
WHERE cap.kind = 'requires' ORDER BY cap.id_package, pv.name;

INSERT INTO obsoletes (id_package, obsoletename, obsoleteflags, obsoleteversion)
SELECT id_package, name, flags, version
FROM c.repo_capability JOIN temp.target USING (repo, arch)
WHERE kind = 'obsoletes' ORDER BY id_package, name;
