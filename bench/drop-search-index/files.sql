-- Drops the search index from a file-list database.
DROP TABLE files_text;
DROP TABLE files_text_terms;
DROP TABLE files_text_trigrams;
DROP INDEX files_name_nocase;
