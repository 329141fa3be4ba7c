-- Drops the search index from a source package database.
DROP TABLE sources_text;
DROP TABLE sources_name_text;
DROP TABLE sources_text_terms;
DROP TABLE sources_name_text_terms;
DROP TABLE sources_text_trigrams;
DROP TABLE sources_name_text_trigrams;
DROP INDEX sources_name_nocase;
