#!/usr/bin/env bash
# Serves a site built by demo/build-site.sh with lighttpd in the foreground, on 127.0.0.1 and a
# free port, until Ctrl-C.
# usage: demo/serve.sh SITE_DIR
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/lighttpd.conf" ]; then
    echo "usage: $0 SITE_DIR (a directory built by demo/build-site.sh)" >&2
    exit 2
fi
site=$(cd "$1" && pwd)

# A port that nothing listens on right now: the kernel's choice for a socket bound to port 0.
port=$(node -e '
    const server = require("net").createServer().listen(0, "127.0.0.1", () => {
        console.log(server.address().port);
        server.close();
    });')

echo
echo "  The sample distribution is served at  http://127.0.0.1:$port/"
echo "  (lighttpd in the foreground; Ctrl-C stops it. Log: $site/log/error.log)"
echo
OVELYN_DEMO_PORT=$port exec lighttpd -D -f "$site/lighttpd.conf"
