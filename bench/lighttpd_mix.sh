#!/usr/bin/env bash
# Serves the CGI through a real lighttpd on a free loopback port and measures the requests per
# second it answers for a list of pages alone and for a mix in which every fourth request is a
# search (with files and sources), both with the same number of clients in one run; prints both
# and their ratio (target: the mix at least half the pages' throughput).
#
#   bench/lighttpd_mix.sh BENCH_DIR OVELYN SECONDS CLIENTS PAGE... -- SEARCH...
#
# PAGE and SEARCH are query strings. The server's files live in BENCH_DIR/lighttpd/.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$1 OVELYN=$2 SECONDS_EACH=$3 CLIENTS=$4
shift 4
pages=() searches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do pages+=("/cgi-bin/ovelyn?$1"); shift; done
shift
for s in "$@"; do searches+=("/cgi-bin/ovelyn?$s"); done

SITE=$BENCH/lighttpd
mkdir -p "$SITE/htdocs/cgi-bin" "$SITE/log"
cp "$OVELYN" "$SITE/htdocs/cgi-bin/ovelyn"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$SITE/lighttpd.conf" <<EOF
server.modules = ("mod_cgi")
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$SITE/htdocs"
server.errorlog = "$SITE/log/error.log"
server.max-keep-alive-requests = 100000
\$HTTP["url"] =~ "^/cgi-bin/" {
    cgi.assign = ("/ovelyn" => "")
}
EOF
lighttpd -D -f "$SITE/lighttpd.conf" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.1
done

# The mix: three pages, then a search, over and over.
mix=()
for ((i = 0; i < ${#pages[@]} * ${#searches[@]}; i++)); do
    for ((j = 0; j < 3; j++)); do mix+=("${pages[$(((i * 3 + j) % ${#pages[@]}))]}"); done
    mix+=("${searches[$((i % ${#searches[@]}))]}")
done

load() { python3 "$ROOT/bench/http_load.py" "$port" "$SECONDS_EACH" "$CLIENTS" "$@"; }
pages_rate=$(load "${pages[@]}")
mix_rate=$(load "${mix[@]}")
python3 -c "import sys
pages, mix = float(sys.argv[1]), float(sys.argv[2])
verdict = 'ok' if mix >= 0.5 * pages else 'UNDER'
print(f'lighttpd, {sys.argv[3]} clients: pages alone {pages:8.1f} requests/s | '
      f'a quarter searches {mix:8.1f} requests/s ratio {mix / pages:5.3f} (target 0.5, {verdict})')" \
    "$pages_rate" "$mix_rate" "$CLIENTS"
