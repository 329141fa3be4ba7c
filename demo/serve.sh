#!/usr/bin/env bash
# Serves a site built by demo/build-site.sh in the foreground, on 127.0.0.1, until Ctrl-C or
# SIGTERM. SERVER is how:
#   lighttpd           lighttpd, the program as a CGI (the default)
#   lighttpd-fastcgi   lighttpd, the program over mod_fastcgi (lighttpd starts its processes)
#   nginx              nginx, the program over FastCGI: spawn-fcgi starts eight processes on
#                      one socket, and they are stopped with nginx
# The port is PORT, or a free one. With --cache-max-age SECONDS the program gets
# OVELYN_CACHE_MAX_AGE=SECONDS with each request and adds caching headers to its replies
# (docs/deployment.md); without it, the program sees no such variable. The tests start servers
# through this script and stop them by its pid.
# usage: demo/serve.sh [--server SERVER] [--port PORT] [--cache-max-age SECONDS] SITE_DIR
set -euo pipefail

usage() {
    echo "usage: $0 [--server lighttpd|lighttpd-fastcgi|nginx] [--port PORT]" \
         "[--cache-max-age SECONDS] SITE_DIR (a directory built by demo/build-site.sh)" >&2
    exit 2
}
server=lighttpd
port=
max_age=
while [ $# -gt 1 ]; do
    case $1 in
        --server) server=$2; shift 2 ;;
        --port) port=$2; shift 2 ;;
        --cache-max-age) max_age=$2; shift 2 ;;
        *) usage ;;
    esac
done
if [ $# -ne 1 ] || [ ! -f "$1/lighttpd.conf" ]; then usage; fi
if [ -n "$max_age" ] && ! [[ $max_age =~ ^[0-9]+$ ]]; then usage; fi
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
# lighttpd: the site's configuration as it is or, given a max-age, read from standard input with
# one line more that hands the setting to the program (mod_setenv: into the CGI's environment
# and the FastCGI processes' request variables alike).
case $server in
    lighttpd) config=$site/lighttpd.conf ;;
    lighttpd-fastcgi) config=$site/lighttpd-fastcgi.conf ;;
    nginx) ;;
    *) usage ;;
esac
if [ "$server" != nginx ]; then
    if [ -z "$max_age" ]; then OVELYN_DEMO_PORT=$port exec lighttpd -D -f "$config"; fi
    OVELYN_DEMO_PORT=$port exec lighttpd -D -f - <<END
include "$config"
setenv.add-environment = ("OVELYN_CACHE_MAX_AGE" => "$max_age")
END
fi

# nginx: a site built before the lines marked @CACHE@ existed cannot take a max-age.
if [ -n "$max_age" ] && ! grep -q '@CACHE@' "$site/nginx.conf"; then
    echo "$0: $site/nginx.conf has no @CACHE@ line: build the site again" >&2
    exit 1
fi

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
# The setting goes to the FastCGI processes as a request variable (the lines marked @CACHE@).
if [ -z "$max_age" ]; then
    sed -e "s|@PORT@|$port|g" -e '/^ *@CACHE@/d' "$site/nginx.conf"
else
    sed -e "s|@PORT@|$port|g" -e "s|@CACHE@||" -e "s|@CACHE_MAX_AGE@|$max_age|g" "$site/nginx.conf"
fi >"$run/nginx-$port.conf"
# Worker processes run as the user who starts nginx (it would otherwise pick nobody for root).
globals="daemon off;"
if [ "$(id -u)" -eq 0 ]; then globals+=" user $(id -un) $(id -gn);"; fi
nginx -e "$site/log/nginx-error.log" -c "$run/nginx-$port.conf" -g "$globals" &
nginx_pid=$!
wait "$nginx_pid"
