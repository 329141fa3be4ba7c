#!/bin/sh
# Brings every copy of the repository databases up to the writer's directory, after each run of
# ovelyn-index (from cron after the run, or from the upload hook):
#
#   deploy/refresh-copies.sh /srv/repodb/ web1.example.org:/srv/repodb/ web2.example.org:/srv/repodb/
#
# --delay-updates writes each changed file under a temporary name and renames them all into
# place at the end, so that a web server never reads a half-copied database; the lock and the
# files a running ovelyn-index is still writing stay behind. The copies are refreshed one after
# the other: a failed copy stops the script with rsync's status, the copies before it are
# current. RSYNC_OPTIONS adds options (say, "-e 'ssh -i /etc/ovelyn/copy-key'").
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 WRITER_DIR/ COPY_DIR/..." >&2
    exit 2
fi
source=$1
shift
for copy in "$@"; do
    # shellcheck disable=SC2086 # RSYNC_OPTIONS is a list of options
    rsync -a --delete-after --delay-updates --exclude '*.lock' --exclude '*.new' \
        --exclude '.*.new/' ${RSYNC_OPTIONS:-} "$source" "$copy"
done
