#!/usr/bin/env bash
# Times whole CGI requests of the real `ovelyn` binary as processes against yardsticks, over a
# generated distribution-scale repository, and prints the median times and their ratios.
#
#   bench/run.sh [--scale F] [--runs N] [--rounds N] [--fastcgi-only | --package-pages-only]
#
# Everything lives in $BENCH_DIR (default build-bench/ of the tree): the generated distribution
# in dist/, a Release build tree in tree/ whose CGI reads $BENCH_DIR/tarnwick.conf, the shell
# scripts of the yardstick statements in scripts/ and the hyperfine exports in results/.
# Each request is one hyperfine invocation in which the CGI and its yardsticks alternate
# (--rounds blocks of --runs runs each, twenty times as many for the requests that take about a
# millisecond); a time is the median of all runs of a command.
#
# Yardsticks: hello, a C hello-world CGI (the process floor); sqlite3, the same statements as the
# page, run by the sqlite3 shell on the same files; plain, the same CGI on a copy of the
# databases without the search index (the plain statements). Targets: the empty request within
# 1.5x hello; every search within 50x hello, and within 1.3x from 2,000,000 to 4,000,000 files per
# architecture; the plain statements within 1.2x of the shell.
#
# The binary and source package pages are also timed against the CGI of $BEFORE_COMMIT (default
# 5a023c9, the pages before their versions grid and dependency links), built from that commit
# (bench/package_pages_before.sh). Target: within 1.3x. --package-pages-only runs only these.
#
# Last, the program as a lasting FastCGI process (bench/fastcgi_pages.py): each page kind and
# every search against hello, request and run alternating, and the process's resident size;
# then lighttpd with the CGI against nginx with FastCGI processes, eight clients
# (bench/server_mix.sh). --fastcgi-only runs only these.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=${BENCH_DIR:-$ROOT/build-bench}
SCALE=1
RUNS=5
FASTCGI_ONLY=0
PACKAGE_PAGES_ONLY=0
ROUNDS=4
BEFORE_COMMIT=${BEFORE_COMMIT:-5a023c9}
while [ $# -gt 0 ]; do
    case $1 in
        --scale) SCALE=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --fastcgi-only) FASTCGI_ONLY=1; shift ;;
        --package-pages-only) PACKAGE_PAGES_ONLY=1; shift ;;
        *) echo "usage: $0 [--scale F] [--runs N] [--rounds N] [--fastcgi-only | --package-pages-only]" >&2
           exit 2 ;;
    esac
done

DIST=$BENCH/dist
TREE=$BENCH/tree
mkdir -p "$BENCH/scripts" "$BENCH/results"

cmake -S "$ROOT" -B "$TREE" -DCMAKE_BUILD_TYPE=Release -DOVELYN_TESTS=OFF \
    -DOVELYN_CONFIG_FILE="$BENCH/tarnwick.conf" >/dev/null
cmake --build "$TREE" -j8 --target ovelyn bench_hello_cgi bench_generate_distribution \
    bench_search_script bench_latest_script bench_ovelyn_unmarked bench_ovelyn_other \
    bench_schema_floor >/dev/null

if [ ! -f "$DIST/generated-scale-$SCALE" ]; then
    rm -rf "$DIST"
    start=$(date +%s)
    "$TREE/bench/bench_generate_distribution" "$DIST" --scale "$SCALE" --parents 2
    echo "generated in $(( $(date +%s) - start )) s: $(du -sh "$DIST" | cut -f1)"
    touch "$DIST/generated-scale-$SCALE"
fi

OVELYN=$TREE/src/ovelyn
HELLO=$TREE/bench/bench_hello_cgi
SQLITE="sqlite3 -batch -init /dev/null :memory:"

# The requests: the searches, and the package, source package and file browser pages of the
# distribution.
# The searches of the indexed plan: a rare word, a common one, "lib", one and two letters, two
# words, the two wildcards, mixed case, non-ASCII text, no match, and a word that only file names
# hold.
SEARCHES=(zephyrine library lib x qt "python devel" "lib%so" "l_b" LiBrArY "éclair" qqqqqqq readme)

# query_string WORDS [MORE]: the request of a search of both architectures, with files and
# sources unless MORE is given (then MORE follows).
FILES_SOURCES="&search_files=true&search_sources=true"
query_string() {
    local encoded
    encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote_plus(sys.argv[1]))' "$1")
    echo "query=$encoded&search_x86_64=true${2-$FILES_SOURCES}"
}

# The first binary and source package, 400 of each spread over the repository (the FastCGI
# process's pages take them in turn), and the deepest directory that has entries.
package=$(sqlite3 "$DIST/devel-i586.db" "SELECT name FROM packages WHERE id = 1")
source_package=$(sqlite3 "$DIST/devel-sources.db" "SELECT name FROM sources WHERE id = 1")
spread_pages() { # DATABASE TABLE PREFIX SUFFIX: the query strings, parted by spaces
    sqlite3 "$1" "SELECT '$3' || name || '$4' FROM $2
        WHERE id % ((SELECT count(*) FROM $2) / 400) = 1 ORDER BY id LIMIT 400" | paste -sd' '
}
packages=$(spread_pages "$DIST/devel-i586.db" packages "repository=devel&package=" "&arch=i586")
source_packages=$(spread_pages "$DIST/devel-sources.db" sources "repository=devel&package=" "")
deep=$(sqlite3 "$DIST/devel-i586-files.db" "
    WITH RECURSIVE walk(id, path, depth) AS (
        SELECT id, '/' || name, 1 FROM files WHERE parent = -1
        UNION ALL
        SELECT f.id, w.path || '/' || f.name, w.depth + 1 FROM files f JOIN walk w ON f.parent = w.id
    )
    SELECT path FROM walk WHERE id IN (SELECT parent FROM files) ORDER BY depth DESC LIMIT 1")

# The lasting process: each page kind and every search answered by one FastCGI process, against
# the hello-world CGI in the same run; then the web servers with eight clients.
fastcgi_sections() {
    echo "== one FastCGI process against hello (targets: the package page 1x hello, every search"
    echo "   with files and sources 5x, \$latest\$devel with two parents 5 ms)"
    echo "-- searches (tarnwick.conf: devel alone)"
    cp "$DIST/tarnwick.conf" "$BENCH/tarnwick.conf"
    local requests=()
    for words in "${SEARCHES[@]}"; do requests+=("search $words=5=$(query_string "$words")"); done
    STEADY_REQUESTS=2000 python3 "$ROOT/bench/fastcgi_pages.py" "$OVELYN" "$HELLO" $((RUNS * 20)) \
        "${requests[@]}"
    echo "-- pages (tarnwick-parents.conf: devel with two parents)"
    cp "$DIST/tarnwick-parents.conf" "$BENCH/tarnwick.conf"
    python3 "$ROOT/bench/fastcgi_pages.py" "$OVELYN" "$HELLO" $((RUNS * 20)) \
        "empty request=-=" "search form=-=searchbox=true" \
        "package page, one again and again=-=repository=devel&package=$package&arch=i586" \
        "package page, 400 in turn=1=$packages" \
        "source package page, 400 in turn=-=$source_packages" \
        "file browser=-=repository=devel&arch=i586&path=$deep" \
        "\$latest\$devel=5ms=query=%24latest%24devel"

    echo '== lighttpd with the CGI, nginx with FastCGI: the pages alone and with a quarter searches'
    echo '   (tarnwick-parents.conf)'
    # Eight clients for ten seconds each; the pages are the package, source package and file
    # browser pages and the search form, the searches the three words above with files and
    # sources.
    local mix_searches=()
    for words in library zephyrine "python devel"; do
        mix_searches+=("query=${words// /+}&search_x86_64=true&search_files=true&search_sources=true")
    done
    bash "$ROOT/bench/server_mix.sh" "$BENCH" "$OVELYN" 10 8 \
        "repository=devel&package=$package&arch=i586" "repository=devel&package=$source_package" \
        "repository=devel&arch=i586&path=$deep" "" -- "${mix_searches[@]}"
}

# The package pages against those of $BEFORE_COMMIT (tarnwick-parents.conf).
package_pages_before() {
    echo "== package pages against $BEFORE_COMMIT (tarnwick-parents.conf: devel with two parents)"
    cp "$DIST/tarnwick-parents.conf" "$BENCH/tarnwick.conf"
    bash "$ROOT/bench/package_pages_before.sh" "$BENCH" "$OVELYN" "$HELLO" \
        "$TREE/bench/bench_schema_floor" "$BEFORE_COMMIT" \
        $((RUNS * 20)) "$ROUNDS" "$package" "$source_package"
}

if [ "$FASTCGI_ONLY" = 1 ]; then
    fastcgi_sections
    exit 0
fi
if [ "$PACKAGE_PAGES_ONLY" = 1 ]; then
    package_pages_before
    exit 0
fi

# measure RUNS NAME QUERY_STRING LABEL COMMAND [LABEL COMMAND ...]: one interleaved invocation
# of RUNS runs per block.
measure() {
    local runs=$1 name=$2 query=$3
    shift 3
    local args=()
    for ((round = 0; round < ROUNDS; round++)); do
        local rest=("$@")
        while [ ${#rest[@]} -gt 0 ]; do
            args+=(-n "${rest[0]}" "${rest[1]}")
            rest=("${rest[@]:2}")
        done
    done
    # The environment of a CGI process: no locale variables, so the empty locale name is "C".
    env -i PATH="$PATH" QUERY_STRING="$query" hyperfine -N --style none --warmup 2 --runs "$runs" \
        --export-json "$BENCH/results/$name.json" "${args[@]}" >/dev/null
}

summary() { python3 "$ROOT/bench/summarize.py" "$BENCH/results/$1.json" "$@"; }

echo "== search (tarnwick.conf: devel alone, architectures i586 and x86_64)"
cp "$DIST/tarnwick.conf" "$BENCH/tarnwick.conf"

measure $((RUNS * 20)) empty "" ovelyn "$OVELYN" hello "$HELLO"
summary empty ovelyn hello 1.5

# The same request with 20,000 maintainer lines (two aliases each) in the configuration, which is
# read on every request: the packager registry must not make it cost more than a few times the
# plain empty request.
{
    cat "$DIST/tarnwick.conf"
    echo "[maintainers]"
    awk 'BEGIN { for (i = 1; i <= 20000; i++)
                     printf "Packager %d = \"p%d\" \"Packager %d <p%d@benchwick.example>\"\n", i, i, i, i }'
} >"$BENCH/tarnwick-maintainers.conf"
cp "$BENCH/tarnwick-maintainers.conf" "$BENCH/tarnwick.conf"
measure $((RUNS * 4)) maintainers "" ovelyn "$OVELYN" hello "$HELLO"
summary maintainers ovelyn hello -
cp "$DIST/tarnwick.conf" "$BENCH/tarnwick.conf"

# A copy of devel's databases without the search index (what a writer without it leaves): the
# page runs its plain statements there. With them, the parents' i586 and source package
# databases, which the package page reads (for its floor below). Made once, like the
# distribution.
PLAIN=$BENCH/dist-plain
if [ ! -f "$PLAIN/made-from-scale-$SCALE-with-parents" ]; then
    rm -rf "$PLAIN"
    mkdir -p "$PLAIN"
    for db in "$DIST"/devel-*.db; do
        case $db in *-parent*-x86_64.db) continue ;; esac
        cp "$db" "$PLAIN/"
        copy=$PLAIN/$(basename "$db")
        case $db in
            *-sources.db) kind=sources ;;
            *-files.db) kind=files ;;
            *) kind=binary ;;
        esac
        sqlite3 "$copy" <"$ROOT/bench/drop-search-index/$kind.sql"
        sqlite3 "$copy" VACUUM
    done
    sed "s|^REPOSITORY_DIR=.*|REPOSITORY_DIR=$PLAIN/|" "$DIST/tarnwick.conf" >"$PLAIN/tarnwick.conf"
    touch "$PLAIN/made-from-scale-$SCALE-with-parents"
fi
OTHER=$TREE/bench/bench_ovelyn_other # the same CGI, reading $BENCH/tarnwick.conf-other

echo "-- search index: size of devel's databases with it and (plain) without it"
for db in "$PLAIN"/devel-*.db; do
    printf '  %-26s %6s MB with, %6s MB plain\n' "$(basename "$db")" \
        $(( $(stat -c %s "$DIST/$(basename "$db")") / 1048576 )) $(( $(stat -c %s "$db") / 1048576 ))
done
echo "-- ATTACH of a binary package database and of its source package database, 200 times"
for dir in "$DIST" "$PLAIN"; do
    script=$BENCH/scripts/attach-$(basename "$dir").sql
    : >"$script"
    for i in $(seq 200); do
        echo "ATTACH '$dir/devel-i586.db' AS b; ATTACH '$dir/devel-sources.db' AS s;" \
             "SELECT count(*) FROM b.sqlite_master, s.sqlite_master; DETACH b; DETACH s;" >>"$script"
    done
done
measure $((RUNS * 4)) attach "" indexed "$SQLITE \".read $BENCH/scripts/attach-dist.sql\"" \
    plain "$SQLITE \".read $BENCH/scripts/attach-dist-plain.sql\""
summary attach indexed plain -

echo "-- every search with files and sources: indexed plan, hello-world, plain plan (target: 40 ms, 50x hello)"
cp "$PLAIN/tarnwick.conf" "$BENCH/tarnwick.conf-other"
for words in "${SEARCHES[@]}"; do
    name="search-$(echo "$words" | tr -c 'A-Za-z0-9\n' '-')"
    measure "$RUNS" "$name" "$(query_string "$words")" ovelyn "$OVELYN" hello "$HELLO" \
        plain "$OTHER"
    summary "$name" ovelyn hello 50 plain -
done

echo "-- peak memory per request (max RSS), indexed plan and plain plan"
for words in "${SEARCHES[@]}"; do
    rss() {
        env -i QUERY_STRING="$(query_string "$words")" /usr/bin/time -f %M "$1" 2>&1 >/dev/null |
            tail -1
    }
    printf '  %-16s %6s kB indexed %6s kB plain\n' "$words" "$(rss "$OVELYN")" "$(rss "$OTHER")"
done

# The replies of both plans, byte for byte, for every search on several pages, with and without
# files and sources.
compared=0
mismatches=0
for words in "${SEARCHES[@]}"; do
    for extra in "" "$FILES_SOURCES"; do
        for page in "limit=1&offset=0" "limit=10&offset=1" "limit=10&offset=10" "limit=20&offset=200"; do
            query="$(query_string "$words" "$extra&$page")"
            indexed=$(env -i QUERY_STRING="$query" "$OVELYN" 2>&1 | sha1sum)
            plain=$(env -i QUERY_STRING="$query" "$OTHER" 2>&1 | sed "s|$PLAIN/|$DIST/|g" | sha1sum)
            compared=$((compared + 1))
            if [ "$indexed" != "$plain" ]; then
                mismatches=$((mismatches + 1))
                echo "  MISMATCH: $query"
            fi
        done
    done
done
echo "-- replies of the indexed and the plain plan compared: $compared, mismatches: $mismatches"

# against_shell NAME WORDS DIST LABEL CGI: the search WORDS of the devel branch through CGI (shown
# as LABEL) side by side with the same statements on DIST in the sqlite3 shell, and hello.
against_shell() {
    local name=$1 words=$2 dist=$3 label=$4 cgi=$5
    local script="$BENCH/scripts/$name.sql"
    "$TREE/bench/bench_search_script" "$dist" devel "$words" i586,x86_64 1 1 10 0 >"$script"
    measure "$RUNS" "$name" "$(query_string "$words")" "$label" "$cgi" \
        sqlite3 "$SQLITE \".read $script\"" hello "$HELLO"
    summary "$name" "$label" sqlite3 1.2 hello -
}

# The path searches (a query that begins with "/", with file search on): a file, a prefix of
# names in the largest directory, that directory itself, a package's documentation directory, the
# root and a path that is not there. Target: 10 ms each.
PATH_SEARCHES=("/usr/bin/$package" /usr/bin/a /usr/bin/ "/usr/share/doc/$package" / /usr/nosuch/x)
echo "-- every path search with files and sources: against hello-world (target: 10 ms)"
for words in "${PATH_SEARCHES[@]}"; do
    name="path-$(echo "$words" | tr -c 'A-Za-z0-9\n' '-')"
    measure "$RUNS" "$name" "$(query_string "$words")" ovelyn "$OVELYN" hello "$HELLO"
    summary "$name" ovelyn ms 10 hello -
done
# The same statements in the sqlite3 shell, the yardstick of the CGI's own overhead.
for words in "/usr/bin/$package" /usr/bin/; do
    against_shell "path-shell-$(echo "$words" | tr -c 'A-Za-z0-9\n' '-')" "$words" "$DIST" ovelyn "$OVELYN"
done

# Twice the files per architecture: the time of each search must grow by 1.3x at most.
BIG=$BENCH/dist-files2x
if [ ! -f "$BIG/generated-scale-$SCALE" ]; then
    rm -rf "$BIG"
    start=$(date +%s)
    files=$(awk -v s="$SCALE" 'BEGIN { printf "%d", 4000000 * s }')
    "$TREE/bench/bench_generate_distribution" "$BIG" --scale "$SCALE" --files "$files"
    echo "generated $BIG in $(( $(date +%s) - start )) s: $(du -sh "$BIG" | cut -f1)"
    touch "$BIG/generated-scale-$SCALE"
fi
echo "-- every search with files and sources: twice the files per architecture against the default (target 1.3x)"
cp "$BIG/tarnwick.conf" "$BENCH/tarnwick.conf-other"
for words in "${SEARCHES[@]}"; do
    name="search2x-$(echo "$words" | tr -c 'A-Za-z0-9\n' '-')"
    measure "$RUNS" "$name" "$(query_string "$words")" files2x "$OTHER" ovelyn "$OVELYN"
    summary "$name" files2x ovelyn 1.3
done

# The plain statements in the sqlite3 shell, the yardstick of the CGI's own overhead on the
# databases without the search index.
cp "$PLAIN/tarnwick.conf" "$BENCH/tarnwick.conf-other"
for words in library zephyrine "python devel"; do
    against_shell "search-plain-${words// /-}-files-sources" "$words" "$PLAIN" plain "$OTHER"
done

echo '== package page, $latest$devel, file browser (tarnwick-parents.conf: devel with two parents)'
cp "$DIST/tarnwick-parents.conf" "$BENCH/tarnwick.conf"

# Copies of the databases the package page and $latest$ read, without the mark of their writer,
# for bench_ovelyn_unmarked (the same CGI reading tarnwick.conf.unmarked): the "unmarked" runs
# open every file as usual, with locks and change checks, where the CGI opens them immutable.
UNMARKED=$TREE/bench/bench_ovelyn_unmarked
prepare_unmarked_copies() {
    local copies=$BENCH/dist-unmarked
    if [ ! -f "$copies/generated-scale-$SCALE" ]; then
        rm -rf "$copies"
        mkdir -p "$copies"
        for file in "$DIST"/*.db; do
            case $file in *-x86_64-files.db) continue ;; esac
            cp "$file" "$copies/"
            sqlite3 "$copies/$(basename "$file")" "PRAGMA application_id = 0"
        done
        touch "$copies/generated-scale-$SCALE"
    fi
    sed "s#$DIST/#$copies/#g" "$DIST/tarnwick-parents.conf" >"$BENCH/tarnwick.conf.unmarked"
}
prepare_unmarked_copies

# peak_memory NAME QUERY_STRING: the largest resident set of one request of the CGI, in KB.
peak_memory() {
    env -i PATH="$PATH" QUERY_STRING="$2" /usr/bin/time -f "%M" -o "$BENCH/results/$1.rss" \
        "$OVELYN" >/dev/null 2>&1
    printf '%-34s peak memory %6d KB\n' "$1" "$(cat "$BENCH/results/$1.rss")"
}

# The package page reads six files besides its own: the source package database and the binary
# and source package databases of the two other selected repositories (the tags begin with
# "devel"), each attached once for both cross-repository lists. The attach yardstick runs, in
# the sqlite3 shell, the twelve attach and detach statements the page ran before it kept its
# files; the shell yardstick the shell alone. Target: within 4x hello.
attach="$BENCH/scripts/package-attach.sql"
: >"$attach"
for pass in required buildrequired; do
    for r in devel devel-parent1 devel-parent2; do
        echo "ATTACH DATABASE '$DIST/$r-i586.db' AS '${r}_i586';" \
             "ATTACH DATABASE '$DIST/$r-sources.db' AS '${r}_sources';" \
             "DETACH DATABASE '${r}_i586'; DETACH DATABASE '${r}_sources';" >>"$attach"
    done
done
echo "SELECT 1;" >"$BENCH/scripts/shell-alone.sql"
SHELL_ON_PAGE_DB="sqlite3 -batch -init /dev/null $DIST/devel-i586.db"
# The floor of the page: the hello-world CGI that first opens the seven files the page reads and
# reads their schemas, and the same over their copies without the search index (the best a
# layout with the search index in files of its own could give the page).
page_files() {
    echo "$1/devel-i586.db $1/devel-sources.db $1/devel-i586-files.db"
    for r in devel-parent1 devel-parent2; do echo "$1/$r-i586.db $1/$r-sources.db"; done
}
FLOOR=$TREE/bench/bench_schema_floor
measure $((RUNS * 20)) package "repository=devel&package=$package&arch=i586" \
    ovelyn "$OVELYN" hello "$HELLO" unmarked "$UNMARKED" \
    attach "$SHELL_ON_PAGE_DB \".read $attach\"" \
    shell "$SHELL_ON_PAGE_DB \".read $BENCH/scripts/shell-alone.sql\"" \
    floor "$FLOOR $(page_files "$DIST" | tr '\n' ' ')" \
    floor-plain "$FLOOR $(page_files "$PLAIN" | tr '\n' ' ')"
summary package ovelyn hello 4 unmarked - attach - shell - floor - floor-plain -
for floor in floor floor-plain; do
    python3 "$ROOT/bench/summarize.py" "$BENCH/results/package.json" "package, its $floor" "$floor" \
        hello 4
done
echo "  (package $package)"
peak_memory package "repository=devel&package=$package&arch=i586"

# The source package page: its own file and the binary package databases of its architectures.
measure $((RUNS * 20)) source "repository=devel&package=$source_package" \
    ovelyn "$OVELYN" hello "$HELLO"
summary source ovelyn hello -
echo "  (source package $source_package)"
package_pages_before

# $latest$devel: each of its nine files attached once. Target: within 20 ms (the hello line
# gives the process floor of the same run).
script="$BENCH/scripts/latest.sql"
"$TREE/bench/bench_latest_script" "$DIST" devel devel-parent1 devel-parent2 >"$script"
measure "$RUNS" latest "query=%24latest%24devel" ovelyn "$OVELYN" sqlite3 "$SQLITE \".read $script\"" \
    unmarked "$UNMARKED" hello "$HELLO"
summary latest ovelyn sqlite3 - unmarked - hello -
python3 -c "import json, statistics, sys
times = [t for r in json.load(open(sys.argv[1]))['results'] if r['command'] == 'ovelyn' for t in r['times']]
median = statistics.median(times) * 1000
print(f'  latest median {median:.2f} ms (target 20 ms, {\"ok\" if median <= 20 else \"OVER\"})')" \
    "$BENCH/results/latest.json"
peak_memory latest "query=%24latest%24devel"

measure $((RUNS * 20)) filebrowser "repository=devel&arch=i586&path=$deep" \
    ovelyn "$OVELYN" hello "$HELLO"
summary filebrowser ovelyn hello -
echo "  (path $deep)"

fastcgi_sections
