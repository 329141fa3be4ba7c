# The search's ranking of binary packages by the row alone (after the keys of the name, before
# the table's key), strongest key first. Each entry is a column, a LIKE pattern and where the rows
# that match come: FIRST or LAST (a NULL column comes last for FIRST and first for LAST, as
# SQLite sorts NULL in ORDER BY ... DESC and ASC).
#
# This table is the one place of the ranking. The build makes from it both the ORDER BY keys of
# the search's statements (PACKAGES_ROW_KEYS in the generated search_rank.h, for
# search_statements.h) and the expression of the stored column packages.search_rank of the
# schema (@SEARCH_RANK@ in schema.sql: one base-3 digit per key), which the indexed plan reads in
# their place. A change here changes what ovelyn-index stores: raise SCHEMA_LAYOUT_VERSION
# (layout_version.h) with it, so that the CGI does not read a search index ranked the old way.
set(OVELYN_PACKAGE_RANK
    "groupdescr|Graphical Desktop/%|FIRST"
    "groupdescr|Applications/%|FIRST"
    "groupdescr|Development/%|LAST"
    "groupdescr|Documentation%|LAST"
    "groupdescr|System/Libraries%|LAST"
    "name|%-devel|LAST"
    "name|%-debug|LAST")
