-- Drops the search index from a source package database.
DROP TABLE sources_text;
DROP TABLE sources_name_text;
DROP INDEX sources_name_nocase;
