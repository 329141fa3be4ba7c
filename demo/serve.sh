#!/usr/bin/env bash
# Serves a site built by demo/build-site.sh in the foreground, on 127.0.0.1, until Ctrl-C or
# SIGTERM. SERVER is how:
#   lighttpd           lighttpd, the program as a CGI (the default)
#   lighttpd-fastcgi   lighttpd, the program over mod_fastcgi (lighttpd starts its processes)
#   nginx              nginx, the program over FastCGI: spawn-fcgi starts eight processes on
#                      one socket, and they are stopped with nginx
# The port is PORT, or a free one. The tests start servers through this script and stop them by
# its pid.
# usage: demo/serve.sh [--server SERVER] [--port PORT] SITE_DIR
set -euo pipefail

usage() {
    echo "usage: $0 [--server lighttpd|lighttpd-fastcgi|nginx] [--port PORT] SITE_DIR" \
         "(a directory built by demo/build-site.sh)" >&2
    exit 2
}
server=lighttpd
port=
while [ $# -gt 1 ]; do
    case $1 in
        --server) server=$2; shift 2 ;;
        --port) port=$2; shift 2 ;;
        *) usage ;;
    esac
done
if [ $# -ne 1 ] || [ ! -f "$1/lighttpd.conf" ]; then usage; fi
site=$(cd "$1" && pwd)

# A port that nothing listens on right now: the kernel's choice for a socket bound to port 0.
if [ -z "$port" ]; then
    port=$(node -e '
        const server = require("net").createServer().listen(0, "127.0.0.1", () => {
            console.log(server.address().port);
            server.close();
        });')
fi

echo
echo "  The sample distribution is served at  http://127.0.0.1:$port/"
echo "  ($server in the foreground; Ctrl-C stops it. Log: $site/log/)"
echo
case $server in
    lighttpd) OVELYN_DEMO_PORT=$port exec lighttpd -D -f "$site/lighttpd.conf" ;;
    lighttpd-fastcgi) OVELYN_DEMO_PORT=$port exec lighttpd -D -f "$site/lighttpd-fastcgi.conf" ;;
    nginx) ;;
    *) usage ;;
esac

# nginx: the FastCGI processes first, then nginx in the foreground; when either this script or
# nginx ends, the processes this script started are stopped by their pids.
run=$site/run
socket=$run/ovelyn-$port.socket
pids=$run/ovelyn-$port.pids
nginx_pid=
stop() {
    trap - EXIT INT TERM
    [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
    [ ! -f "$pids" ] || kill $(cat "$pids") 2>/dev/null || true
    [ -z "$nginx_pid" ] || wait "$nginx_pid" 2>/dev/null || true
    rm -f "$pids" "$socket" "$run/nginx-$port.conf"
    rm -rf "$run/nginx-$port"-*
}
trap stop EXIT
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
rm -f "$socket"
LOCPATH=$site/locale spawn-fcgi -s "$socket" -M 0600 -F 8 -P "$pids" -- \
    "$site/htdocs/cgi-bin/ovelyn" >/dev/null
sed "s|@PORT@|$port|g" "$site/nginx.conf" >"$run/nginx-$port.conf"
# Worker processes run as the user who starts nginx (it would otherwise pick nobody for root).
globals="daemon off;"
if [ "$(id -u)" -eq 0 ]; then globals+=" user $(id -un) $(id -gn);"; fi
nginx -e "$site/log/nginx-error.log" -c "$run/nginx-$port.conf" -g "$globals" &
nginx_pid=$!
wait "$nginx_pid"
