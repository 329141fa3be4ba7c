#!/bin/sh
# Builds the seed corpora and runs every libFuzzer harness of the fuzz tree for SECONDS, all at
# once, one process each. Per harness, the corpus it grows stays in BUILD/fuzz/corpus/NAME
# (kept from run to run), its output in BUILD/fuzz/logs/NAME.log and a crashing input in
# BUILD/fuzz/artifacts/. Prints the executions of each; fails when one of them failed.
#   run_fuzzers.sh BUILD SECONDS
set -eu
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/tests/fuzz"
work="$build/fuzz"
seeds="$work/seeds"

rm -rf "$seeds" "$work/logs"
mkdir -p "$seeds" "$work/logs" "$work/artifacts"

# Header reading and the header builder start from the rpmbuild fixtures: their package files
# and (uncompressed) header images, and the recipes of their headers.
sh "$here/../fixtures/rpm/build_rpms.sh" "$work/rpms" "$bin/fuzz_make_header_image"
mkdir -p "$seeds/header_read" "$seeds/header_builder"
packages=$(find "$work/rpms" -name '*.rpm' | sort)
images=$(find "$work/rpms/images" -name 'ovfix*.hdr' | sort)
n=0
for f in $packages; do
    n=$((n + 1))
    { printf '\000'; cat "$f"; } > "$seeds/header_read/package-$n"
    { printf '\002'; cat "$f"; } > "$seeds/header_read/package-unchecked-$n"
done
for f in $images; do
    n=$((n + 1))
    { printf '\001'; gzip -dc "$f"; } > "$seeds/header_read/image-$n"
done
# shellcheck disable=SC2086
"$bin/fuzz_recipe_seeds" "$seeds/header_builder" $packages $images

# The configuration reader starts from the configurations of the fixtures and the demo.
mkdir -p "$seeds/configuration"
for f in "$here"/../fixtures/*/tarnwick.conf "$here"/../../demo/tarnwick.conf.in; do
    cp "$f" "$seeds/configuration/$(basename "$(dirname "$f")")-$(basename "$f")"
done

# The request parser starts from the requests of request_seeds.txt, one a line.
mkdir -p "$seeds/request"
n=0
while IFS= read -r line; do
    n=$((n + 1))
    printf '%s' "$line" > "$seeds/request/request-$n"
done < "$here/request_seeds.txt"

run() {
    name=$1
    shift
    mkdir -p "$work/corpus/$name"
    status=0
    "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -close_fd_mask=3 -artifact_prefix="$work/artifacts/$name-" "$@" \
        "$work/corpus/$name" "$seeds/$name" > "$work/logs/$name.log" 2>&1 || status=$?
    echo "$status" > "$work/logs/$name.status"
}

pids=""
run request -dict="$here/request.dict" & pids="$pids $!"
run configuration -dict="$here/configuration.dict" & pids="$pids $!"
run header_read & pids="$pids $!"
run header_builder & pids="$pids $!"

wait $pids
failed=0
for name in request configuration header_read header_builder; do
    log="$work/logs/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$(cat "$work/logs/$name.status")" = 0 ]; then
        echo "fuzz_$name: ${runs:-?} executions in $seconds s, no failure"
    else
        echo "fuzz_$name: FAILED after ${runs:-?} executions; the end of $log:"
        tail -n 40 "$log"
        failed=1
    fi
done
exit $failed
