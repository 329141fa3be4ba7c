-- Drops the search index from a binary package database, leaving the tables of the product: the
-- database then reads as one written by a writer that knows no search index.
DROP TABLE packages_text;
DROP TABLE packages_name_text;
DROP TABLE provided_text;
DROP TABLE packages_name_text_terms;
DROP TABLE packages_name_text_pairs;
DROP TABLE provided_text_terms;
DROP TABLE provided_text_pairs;
DROP TABLE packages_text_terms;
DROP TABLE packages_text_trigrams;
DROP TABLE packages_name_text_trigrams;
DROP TABLE provided_text_trigrams;
DROP INDEX packages_search_rank;
DROP INDEX packages_name_nocase;
DROP INDEX provided_name_nocase;
ALTER TABLE packages DROP COLUMN search_rank;
