#!/usr/bin/env bash
# Times the binary and source package pages of the CGI against the same pages of the CGI of an
# earlier commit, side by side in one hyperfine invocation per page, and prints the ratios.
#
#   bench/package_pages_before.sh BENCH_DIR OVELYN HELLO COMMIT RUNS ROUNDS PACKAGE SOURCE_PACKAGE
#
# The earlier CGI is a Release build of COMMIT (from `git archive`, in BENCH_DIR/before-COMMIT)
# that reads the same configuration file, BENCH_DIR/tarnwick.conf, which the caller has set up.
# Target: each page within 1.3x of its time at COMMIT.
set -euo pipefail

BENCH=$1 OVELYN=$2 HELLO=$3 COMMIT=$4 RUNS=$5 ROUNDS=$6 PACKAGE=$7 SOURCE_PACKAGE=$8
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

# page NAME QUERY_STRING: one invocation in which the two CGIs and hello alternate, RUNS runs
# per block, ROUNDS blocks each.
page() {
    local args=()
    for ((round = 0; round < ROUNDS; round++)); do
        args+=(-n ovelyn "$OVELYN" -n before "$EARLIER" -n hello "$HELLO")
    done
    env -i PATH="$PATH" QUERY_STRING="$2" hyperfine -N --style none --warmup 2 --runs "$RUNS" \
        --export-json "$BENCH/results/$1.json" "${args[@]}" >/dev/null
    python3 "$ROOT/bench/summarize.py" "$BENCH/results/$1.json" "$1 against $COMMIT" ovelyn \
        before 1.3 hello -
}

page package-before "repository=devel&package=$PACKAGE&arch=i586"
page source-before "repository=devel&package=$SOURCE_PACKAGE"
