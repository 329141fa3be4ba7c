#!/usr/bin/env bash
# Serves the CGI through real web servers on free loopback ports, started by demo/serve.sh:
# lighttpd running it as a CGI, and nginx in front of eight lasting FastCGI processes of it.
# Measures the requests per second each answers for a list of pages alone and for a mix in which
# every fourth request is a search (with files and sources), all with the same number of clients
# in one run; prints them and their ratios (targets: under lighttpd, the mix at least half the
# pages' throughput; nginx with FastCGI at least 5x lighttpd with the CGI, for both lists).
#
#   bench/server_mix.sh BENCH_DIR OVELYN SECONDS CLIENTS PAGE... -- SEARCH...
#
# PAGE and SEARCH are query strings. The servers' files live in BENCH_DIR/servers/. With
# SERVER_CPUS (a taskset list, such as "3" or "3,4"), the servers and the program run on those
# processors only, so that the rates are those of that many cores.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$1 OVELYN=$2 SECONDS_EACH=$3 CLIENTS=$4
shift 4
pages=() searches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do pages+=("/cgi-bin/ovelyn?$1"); shift; done
shift
for s in "$@"; do searches+=("/cgi-bin/ovelyn?$s"); done

SITE=$BENCH/servers
mkdir -p "$SITE/htdocs/cgi-bin" "$SITE/log" "$SITE/run" "$SITE/locale"
cp "$OVELYN" "$SITE/htdocs/cgi-bin/ovelyn"
cat >"$SITE/lighttpd.conf" <<CONF
server.modules = ("mod_cgi")
server.bind = "127.0.0.1"
server.port = env.OVELYN_DEMO_PORT
server.document-root = "$SITE/htdocs"
server.errorlog = "$SITE/log/error.log"
server.max-keep-alive-requests = 100000
\$HTTP["url"] =~ "^/cgi-bin/" {
    cgi.assign = ("/ovelyn" => "")
}
CONF
sed "s|@SITE@|$SITE|g" "$ROOT/demo/nginx.conf.in" >"$SITE/nginx.conf"

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
servers=()
stop_servers() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT
# start SERVER PORT: starts it, and returns once it accepts connections.
pinned=()
if [ -n "${SERVER_CPUS:-}" ]; then pinned=(taskset -c "$SERVER_CPUS"); fi
start() {
    "${pinned[@]}" "$ROOT/demo/serve.sh" --server "$1" --port "$2" "$SITE" >/dev/null &
    servers+=($!)
    for _ in $(seq 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $2), 1)" 2>/dev/null &&
            return
        sleep 0.1
    done
    echo "$1 did not come up on port $2 (see $SITE/log/)" >&2
    exit 1
}
lighttpd_port=$(free_port)
start lighttpd "$lighttpd_port"
nginx_port=$(free_port)
start nginx "$nginx_port"

# The mix: three pages, then a search, over and over.
mix=()
for ((i = 0; i < ${#pages[@]} * ${#searches[@]}; i++)); do
    for ((j = 0; j < 3; j++)); do mix+=("${pages[$(((i * 3 + j) % ${#pages[@]}))]}"); done
    mix+=("${searches[$((i % ${#searches[@]}))]}")
done

load() { python3 "$ROOT/bench/http_load.py" "$1" "$SECONDS_EACH" "$CLIENTS" "${@:2}"; }
cgi_pages=$(load "$lighttpd_port" "${pages[@]}")
fastcgi_pages=$(load "$nginx_port" "${pages[@]}")
cgi_mix=$(load "$lighttpd_port" "${mix[@]}")
fastcgi_mix=$(load "$nginx_port" "${mix[@]}")
python3 - "$CLIENTS" "$cgi_pages" "$cgi_mix" "$fastcgi_pages" "$fastcgi_mix" <<'PY'
import sys
clients = sys.argv[1]
cgi_pages, cgi_mix, fastcgi_pages, fastcgi_mix = map(float, sys.argv[2:])
def verdict(ok):
    return "ok" if ok else "UNDER"
print(f"lighttpd, CGI, {clients} clients: pages alone {cgi_pages:8.1f} requests/s | "
      f"a quarter searches {cgi_mix:8.1f} requests/s ratio {cgi_mix / cgi_pages:5.3f} "
      f"(target 0.5, {verdict(cgi_mix >= 0.5 * cgi_pages)})")
print(f"nginx, FastCGI, {clients} clients: pages alone {fastcgi_pages:8.1f} requests/s | "
      f"a quarter searches {fastcgi_mix:8.1f} requests/s")
for name, fastcgi, cgi in (("pages alone", fastcgi_pages, cgi_pages),
                           ("a quarter searches", fastcgi_mix, cgi_mix)):
    print(f"  nginx with FastCGI against lighttpd with the CGI, {name}: ratio "
          f"{fastcgi / cgi:6.2f} (target 5, {verdict(fastcgi >= 5 * cgi)})")
PY
