#!/usr/bin/env bash
# Times the binary and source package pages of the CGI against the same pages of the CGI of an
# earlier commit, side by side in one hyperfine invocation per page, and prints the ratios.
#
#   bench/package_pages_before.sh BENCH_DIR OVELYN HELLO FLOOR COMMIT RUNS ROUNDS PACKAGE SOURCE_PACKAGE
#
# The earlier CGI is a Release build of COMMIT (from `git archive`, in BENCH_DIR/before-COMMIT)
# that reads the same configuration file, BENCH_DIR/tarnwick.conf, which the caller has set up
# (devel with the parents devel-parent1 and devel-parent2 in BENCH_DIR/dist, architectures i586
# and x86_64). Target: each page within 1.3x of its time at COMMIT.
# Yardsticks in the same run: hello, and FLOOR (bench_schema_floor) over the files each page
# reads now ("floor") and over those it read at COMMIT ("floor-before"): opening a file and
# reading its schema is what a page cannot do without, so floor against before bounds the ratio
# a page can reach while it reads those files.
set -euo pipefail

BENCH=$1 OVELYN=$2 HELLO=$3 FLOOR=$4 COMMIT=$5 RUNS=$6 ROUNDS=$7 PACKAGE=$8 SOURCE_PACKAGE=$9
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=$BENCH/before-$COMMIT

if [ ! -d "$BEFORE/src" ]; then
    mkdir -p "$BEFORE/src"
    git -C "$ROOT" archive "$COMMIT" | tar -x -C "$BEFORE/src"
fi
cmake -S "$BEFORE/src" -B "$BEFORE/tree" -DCMAKE_BUILD_TYPE=Release -DOVELYN_TESTS=OFF \
    -DOVELYN_CONFIG_FILE="$BENCH/tarnwick.conf" >/dev/null
cmake --build "$BEFORE/tree" -j8 --target ovelyn >/dev/null
EARLIER=$BEFORE/tree/src/ovelyn

DIST=$BENCH/dist
# The files of the repositories besides devel's own: one architecture of each parent, or all.
parents_files() {
    for r in devel-parent1 devel-parent2; do
        for file in "${@/#/$DIST/$r-}"; do echo -n "$file "; done
    done
}

# page NAME QUERY_STRING FILES_NOW FILES_BEFORE: one invocation in which the two CGIs, hello and
# the two floors alternate, RUNS runs per block, ROUNDS blocks each.
page() {
    local args=()
    for ((round = 0; round < ROUNDS; round++)); do
        args+=(-n ovelyn "$OVELYN" -n before "$EARLIER" -n hello "$HELLO"
               -n floor "$FLOOR $3" -n floor-before "$FLOOR $4")
    done
    env -i PATH="$PATH" QUERY_STRING="$2" hyperfine -N --style none --warmup 2 --runs "$RUNS" \
        --export-json "$BENCH/results/$1.json" "${args[@]}" >/dev/null 2>&1
    python3 "$ROOT/bench/summarize.py" "$BENCH/results/$1.json" "$1 against $COMMIT" ovelyn \
        before 1.3 hello -
    python3 "$ROOT/bench/summarize.py" "$BENCH/results/$1.json" "$1, its floors" floor \
        floor-before - hello -
}

# The binary package page read its own file, its file list, its source package database and the
# parents' files of its architecture; now also the other architecture's binary package databases.
binary_before="$DIST/devel-i586.db $DIST/devel-sources.db $DIST/devel-i586-files.db \
$(parents_files i586.db sources.db)"
page package-before "repository=devel&package=$PACKAGE&arch=i586" \
    "$binary_before $DIST/devel-x86_64.db $(parents_files x86_64.db)" "$binary_before"
# The source package page read its own file and its binary package databases; now also those of
# the parents.
source_before="$DIST/devel-sources.db $DIST/devel-i586.db $DIST/devel-x86_64.db"
page source-before "repository=devel&package=$SOURCE_PACKAGE" \
    "$source_before $(parents_files i586.db x86_64.db)" "$source_before"
