-- Drops the search index from a file-list database.
DROP TABLE files_text;
DROP INDEX files_name_nocase;
