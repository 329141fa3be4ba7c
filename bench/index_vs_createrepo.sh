#!/usr/bin/env bash
# Times ovelyn-index writing the databases and spec files of a generated repository against
# createrepo_c --database writing its metadata of the same package files, at equal workers
# (--jobs N against --workers N, for N = 1 and the --jobs given), and prints the medians, their
# ratio (target: ovelyn-index at most 0.5x createrepo_c), the peak memory of both, and both
# extrapolated to a distribution of 20,000 source and 50,000 binary packages per architecture
# with 4,000,000 files. After each full run of both, one package is uploaded again as a new build
# with the same files and both update: ovelyn-index --update against its full run and against
# createrepo_c --update, with the peak memory of each; then the same with a build that has a file
# more, one that only touches the package's files, and the floor of an update (copying and
# flushing the database files).
#
#   bench/index_vs_createrepo.sh [--rounds N] [--jobs N]
#
# Everything lives in $BENCH_DIR/index (default build-bench/index of the tree): a Release build
# tree, and four repositories of 2,000 source and 5,000 binary packages for each of i586 and
# x86_64 (bench/model_generate_repository.sh, built once and kept): with one, 40 and 80 files per
# binary package, and an empty one. The runs of both programs
# alternate, round by round; time and peak memory (maximum resident set) come from
# /usr/bin/time.
#
# Extrapolation: from the empty repository (fixed cost) and the full ones (same packages,
# different file counts), time and memory are split into a fixed part, a part per package
# (source and binary) and a part per packaged file, and scaled to the distribution: once with the
# part per file from files1 and files40, and once from files40 and files80, where the database
# library's caches (bounded per file being written) are full in both and so no longer counted as
# growing with the files.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=${BENCH_DIR:-$ROOT/build-bench}/index
ROUNDS=5
JOBS=4
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) ROUNDS=$2; shift 2 ;;
        --jobs) JOBS=$2; shift 2 ;;
        *) echo "usage: $0 [--rounds N] [--jobs N]" >&2; exit 2 ;;
    esac
done
ARCHS="i586 x86_64"
TARGET_PACKAGES=$((20000 + 2 * 50000))
TARGET_FILES=4000000
TARGET_RATIO=0.5
TARGET_UPDATE_OF_FULL=0.05
TARGET_UPDATE_OF_CREATEREPO=0.05

TREE=$BENCH/tree
cmake -S "$ROOT" -B "$TREE" -DCMAKE_BUILD_TYPE=Release -DOVELYN_TESTS=OFF >/dev/null
cmake --build "$TREE" -j6 --target ovelyn-index >/dev/null
INDEX=$(find "$TREE/src" -name ovelyn-index -type f -executable | head -n 1)

for files in 1 40 80; do
    if [ ! -f "$BENCH/files$files/done" ]; then
        echo "generating the repository with $files file(s) per binary package (once) ..."
        "$ROOT/bench/model_generate_repository.sh" "$BENCH/files$files" "${ARCHS// /,}" "$files"
    fi
done
mkdir -p "$BENCH/empty/repo/SRPMS"
for arch in $ARCHS; do
    mkdir -p "$BENCH/empty/repo/RPMS.$arch"
done

# The configuration of repository directory $1 for ovelyn-index.
write_config() {
    cat >"$1/../tarnwick.conf" <<CONF
[defaults]
DISTRIBUTION_NAME = Bench
ARCHS = $ARCHS

[bench]
DESCRIPTION = generated benchmark repository
REPOSITORY_DIR = $1/
REPOSITORY_SOURCE_DIR = $1/SRPMS/
CONF
}

# run LOG COMMAND...: runs COMMAND, its output discarded, and appends "seconds kilobytes
# cpu-seconds" to LOG (wall time, peak memory, user and system time together).
run() {
    local log=$1
    shift
    /usr/bin/time -f '%e %M %U %S' -o "$log.last" "$@" >/dev/null 2>"$log.err" || {
        echo "failed: $* (see $log.err)" >&2
        exit 1
    }
    awk '{ print $1, $2, $3 + $4 }' "$log.last" >>"$log"
}

# The uploads the updates are timed on, made once per repository beside it from its package
# pkg0001 (its source package and the binary packages of each architecture): the build as
# generated, a new build of it with the same files (release + 1 and a changelog entry more), and
# one with a file more (which gives later rows other ids).
UPLOADED=pkg0001
prepare_uploads() {
    local uploads=$BENCH/$1/uploads srpm
    srpm=$(ls "$BENCH/$1/repo/SRPMS/$UPLOADED"-[0-9]*.src.rpm)
    if [ ! -f "$uploads/generated/done" ]; then
        rm -rf "$uploads/generated"
        mkdir -p "$uploads/generated/SRPMS"
        cp -p "$srpm" "$uploads/generated/SRPMS/"
        for arch in $ARCHS; do
            mkdir -p "$uploads/generated/RPMS.$arch"
            cp -p "$BENCH/$1/repo/RPMS.$arch/$UPLOADED"-* "$uploads/generated/RPMS.$arch/"
        done
        touch "$uploads/generated/done"
    fi
    "$ROOT/bench/model_rebuild_package.sh" "$srpm" "$uploads/rebuilt" "${ARCHS// /,}"
    "$ROOT/bench/model_rebuild_package.sh" "$srpm" "$uploads/grown" "${ARCHS// /,}" grow
}

# upload REPO BUILD: replaces the files of the uploaded package in REPO's repository by those
# of upload BUILD (generated, rebuilt or grown), copied in anew as an upload writes them.
upload() {
    local dir=$BENCH/$1/repo from=$BENCH/$1/uploads/$2
    rm -f "$dir/SRPMS/$UPLOADED"-*.rpm
    cp "$from/SRPMS/"*.rpm "$dir/SRPMS/"
    for arch in $ARCHS; do
        rm -f "$dir/RPMS.$arch/$UPLOADED"-*.rpm
        cp "$from/RPMS.$arch/"*.rpm "$dir/RPMS.$arch/"
    done
}

# touch_uploaded REPO: gives the files of the uploaded package a new modification time.
touch_uploaded() {
    local dir=$BENCH/$1/repo
    touch "$dir/SRPMS/$UPLOADED"-*.rpm
    for arch in $ARCHS; do
        touch "$dir/RPMS.$arch/$UPLOADED"-*.rpm
    done
}

# copy_and_flush DIR: copies each database file of DIR and flushes the copy to disk, as an
# update does before it changes anything (the floor of its time); removes the copies.
copy_and_flush() {
    local db
    for db in "$1"/bench-*.db; do
        cp "$db" "$db.floor"
        sync "$db.floor"
    done
    rm -f "$1"/bench-*.db.floor
}
export -f copy_and_flush

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

RESULTS=$BENCH/results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
workers="1 $JOBS"
[ "$JOBS" = 1 ] && workers=1
for repo in empty files1 files40 files80; do
    dir=$BENCH/$repo/repo
    write_config "$dir"
    [ "$repo" = empty ] || [ "$repo" = files80 ] || prepare_uploads "$repo"
    for ((round = 1; round <= ROUNDS; round++)); do
        for n in $workers; do
            run "$RESULTS/$repo-index-$n" "$INDEX" --config "$BENCH/$repo/tarnwick.conf" --jobs "$n"
            rm -rf "$BENCH/$repo/createrepo"
            mkdir -p "$BENCH/$repo/createrepo"
            run "$RESULTS/$repo-createrepo-$n" createrepo_c --database --workers "$n" \
                --outputdir "$BENCH/$repo/createrepo" "$dir"
            [ "$repo" = empty ] || [ "$repo" = files80 ] && continue
            # One package rebuilt, as after an upload: both tools update what they wrote; then
            # the same with a file more, and the generated build back for the next round.
            upload "$repo" rebuilt
            run "$RESULTS/$repo-floor-$n" bash -c 'copy_and_flush "$1"' - "$dir"
            run "$RESULTS/$repo-update-$n" "$INDEX" --config "$BENCH/$repo/tarnwick.conf" \
                --jobs "$n" --update
            run "$RESULTS/$repo-crupdate-$n" createrepo_c --update --database --workers "$n" \
                --outputdir "$BENCH/$repo/createrepo" "$dir"
            upload "$repo" grown
            run "$RESULTS/$repo-grown-$n" "$INDEX" --config "$BENCH/$repo/tarnwick.conf" \
                --jobs "$n" --update
            run "$RESULTS/$repo-crgrown-$n" createrepo_c --update --database --workers "$n" \
                --outputdir "$BENCH/$repo/createrepo" "$dir"
            upload "$repo" generated
            # The generated build back is itself an update; then its files touched alone, which
            # changes no build: only the records of package files change.
            run "$RESULTS/$repo-restored-$n" "$INDEX" --config "$BENCH/$repo/tarnwick.conf" \
                --jobs "$n" --update
            run "$RESULTS/$repo-crrestored-$n" createrepo_c --update --database --workers "$n" \
                --outputdir "$BENCH/$repo/createrepo" "$dir"
            touch_uploaded "$repo"
            run "$RESULTS/$repo-touched-$n" "$INDEX" --config "$BENCH/$repo/tarnwick.conf" \
                --jobs "$n" --update
            run "$RESULTS/$repo-crtouched-$n" createrepo_c --update --database --workers "$n" \
                --outputdir "$BENCH/$repo/createrepo" "$dir"
        done
    done
done

# Measured medians of program $2 at $3 workers on repository $1: wall time (s), peak memory
# (kB), processor time (s).
seconds() { awk '{ print $1 }' "$RESULTS/$1-$2-$3" | median; }
kilobytes() { awk '{ print $2 }' "$RESULTS/$1-$2-$3" | median; }
cpu_seconds() { awk '{ print $3 }' "$RESULTS/$1-$2-$3" | median; }
# Packages and files of repository $1, as ovelyn-index wrote them.
packages() {
    local dir=$BENCH/$1/repo total
    total=$(sqlite3 "$dir/bench-sources.db" "SELECT count(*) FROM sources")
    for arch in $ARCHS; do
        total=$((total + $(sqlite3 "$dir/bench-$arch.db" "SELECT count(*) FROM packages")))
    done
    echo "$total"
}
files() {
    local dir=$BENCH/$1/repo total=0
    for arch in $ARCHS; do
        total=$((total + $(sqlite3 "$dir/bench-$arch-files.db" "SELECT count(*) FROM packages_files_rel")))
    done
    echo "$total"
}

P=$(packages files1)
F1=$(files files1)
F40=$(files files40)
F80=$(files files80)
for repo in files40 files80; do
    [ "$(packages $repo)" = "$P" ] || { echo "the repositories differ in packages" >&2; exit 1; }
done
echo "repositories: $P packages (2 architectures); $F1, $F40 and $F80 packaged files; $ROUNDS rounds"
echo "ovelyn-index: $("$INDEX" --version 2>&1 | head -n 1); $(createrepo_c --version | head -n 1)"
echo

# extrapolate EMPTY ONE FORTY EIGHTY [large]: the value at TARGET_PACKAGES and TARGET_FILES of a
# quantity measured as EMPTY, ONE (P packages, F1 files), FORTY (F40 files) and EIGHTY (F80
# files); the part per file from ONE and FORTY, or with "large" from FORTY and EIGHTY.
extrapolate() {
    awk -v e="$1" -v a="$2" -v b="$3" -v c="$4" -v large="${5:-}" -v p="$P" -v f1="$F1" \
        -v f40="$F40" -v f80="$F80" -v tp="$TARGET_PACKAGES" -v tf="$TARGET_FILES" 'BEGIN {
            per_file = large ? (c - b) / (f80 - f40) : (b - a) / (f40 - f1)
            per_package = (a - e - per_file * f1) / p
            print e + per_package * tp + per_file * tf
        }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

echo "Medians of $ROUNDS runs each: wall time, processor time (user + system), peak memory;"
echo "ratios ovelyn-index / createrepo_c at equal workers (target for wall time: $TARGET_RATIO)."
printf '%-8s %-8s %-13s %8s %8s %8s %7s %7s\n' repo workers program "wall s" "cpu s" "peak MB" \
    "wall x" "cpu x"
for n in $workers; do
    for repo in files1 files40 files80; do
        for program in index createrepo; do
            name=ovelyn-index wall=- cpu=-
            if [ "$program" = createrepo ]; then
                name=createrepo_c
            else
                wall=$(ratio "$(seconds "$repo" index "$n")" "$(seconds "$repo" createrepo "$n")")
                cpu=$(ratio "$(cpu_seconds "$repo" index "$n")" \
                            "$(cpu_seconds "$repo" createrepo "$n")")
            fi
            printf '%-8s %-8s %-13s %8.2f %8.2f %8s %7s %7s\n' "$repo" "$n" "$name" \
                "$(seconds "$repo" "$program" "$n")" "$(cpu_seconds "$repo" "$program" "$n")" \
                "$(megabytes "$(kilobytes "$repo" "$program" "$n")")" "$wall" "$cpu"
        done
    done
done
echo
for n in $workers; do
    for repo in files1 files40; do
        r=$(ratio "$(seconds "$repo" index "$n")" "$(seconds "$repo" createrepo "$n")")
        verdict=$(awk -v r="$r" -v t="$TARGET_RATIO" 'BEGIN { print (r <= t ? "ok" : "OVER") }')
        echo "$repo, $n worker(s): ovelyn-index ${r}x createrepo_c (target ${TARGET_RATIO}x): $verdict"
    done
done

echo
echo "After one package rebuilt with the same files (release + 1, a changelog entry more; its"
echo "old files removed): ovelyn-index --update against its full run and against createrepo_c"
echo "--update --database, medians at equal workers (targets: at most ${TARGET_UPDATE_OF_FULL}x the full"
echo "run and ${TARGET_UPDATE_OF_CREATEREPO}x createrepo_c --update). \"grown\": the same upload with a file more;"
echo "\"floor\": copying the five database files and flushing the copies, which an update does first;"
echo "\"touched\": the package's files touched alone (no build changes: only the records of package"
echo "files change)."
printf '%-8s %-10s %9s %9s %9s %9s %8s %8s %9s %8s %8s %8s\n' repo workers "update s" "full s" \
    "cr-upd s" "floor s" "upd MB" "full MB" "cr-upd MB" "x full" "x cr-upd" "floor x"
for n in $workers; do
    for repo in files1 files40; do
        full=$(seconds "$repo" index "$n")
        for kind in update grown touched; do
            up=$(seconds "$repo" "$kind" "$n")
            cr=$(seconds "$repo" "cr$kind" "$n")
            floor=$(seconds "$repo" floor "$n")
            printf '%-8s %-10s %9.2f %9.2f %9.2f %9.2f %8s %8s %9s %8s %8s %8s\n' "$repo" "$n $kind" \
                "$up" "$full" "$cr" "$floor" "$(megabytes "$(kilobytes "$repo" "$kind" "$n")")" \
                "$(megabytes "$(kilobytes "$repo" index "$n")")" \
                "$(megabytes "$(kilobytes "$repo" "cr$kind" "$n")")" "$(ratio "$up" "$full")" \
                "$(ratio "$up" "$cr")" "$(ratio "$floor" "$full")"
        done
    done
done
for n in $workers; do
    repo=files40
    of_full=$(ratio "$(seconds "$repo" update "$n")" "$(seconds "$repo" index "$n")")
    of_cr=$(ratio "$(seconds "$repo" update "$n")" "$(seconds "$repo" crupdate "$n")")
    verdict=$(awk -v a="$of_full" -v b="$of_cr" -v ta="$TARGET_UPDATE_OF_FULL" \
        -v tb="$TARGET_UPDATE_OF_CREATEREPO" 'BEGIN { print (a <= ta && b <= tb ? "ok" : "OVER") }')
    echo "$repo, $n worker(s): update ${of_full}x the full run, ${of_cr}x createrepo_c --update: $verdict"
done

echo
echo "Extrapolated to $TARGET_PACKAGES packages (20,000 source, 50,000 binary per architecture)"
echo "and $TARGET_FILES files (fixed part from the empty repository, per package from files1,"
echo "per file from files1 and files40, or from files40 and files80 for \"large\"):"
printf '%-8s %-13s %-8s %10s %10s %10s\n' workers program "per file" "wall s" "cpu s" "peak MB"
# measured QUANTITY PROGRAM WORKERS: the medians of QUANTITY on the four repositories.
measured() {
    local repo
    for repo in empty files1 files40 files80; do
        "$1" "$repo" "$2" "$3"
    done
}
for n in $workers; do
    for program in index createrepo; do
        name=ovelyn-index
        [ "$program" = createrepo ] && name=createrepo_c
        for large in "" large; do
            wall=$(extrapolate $(measured seconds "$program" "$n") $large)
            cpu=$(extrapolate $(measured cpu_seconds "$program" "$n") $large)
            memory=$(extrapolate $(measured kilobytes "$program" "$n") $large)
            printf '%-8s %-13s %-8s %10.0f %10.0f %10s\n' "$n" "$name" "${large:-small}" "$wall" \
                "$cpu" "$(megabytes "$memory")"
        done
    done
done
