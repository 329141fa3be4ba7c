#!/usr/bin/env bash
# Builds the demo web site in SITE_DIR: the sample repository databases from demo/catalogue/,
# their spec files, the embedding page of web/ with its icons, the CGI, and the configuration
# of the program and of lighttpd. The CGI must have been built with
# OVELYN_CONFIG_FILE=SITE_DIR/tarnwick.conf.
# usage: demo/build-site.sh SITE_DIR CGI_EXECUTABLE
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 SITE_DIR CGI_EXECUTABLE" >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
demo=$source_dir/demo
mkdir -p "$1"
site=$(cd "$1" && pwd)
cgi=$2

rm -rf "$site/repodb" "$site/htdocs" "$site/catalogue.db"
mkdir -p "$site/repodb" "$site/htdocs/cgi-bin" "$site/htdocs/images" "$site/log"

sed "s|@SITE@|$site|g" "$demo/tarnwick.conf.in" >"$site/tarnwick.conf"
sed "s|@SITE@|$site|g" "$demo/lighttpd.conf.in" >"$site/lighttpd.conf"

# The statements of one section ("binary", "sources", "files") of the product schema.
schema_section() {
    awk -v kind="$1" '/^-- @database / { on = ($3 == kind); next } on' \
        "$source_dir/src/db/schema.sql"
}

# Creates database $1 from schema section $2 and fills it with derivation script $3 for
# repository $4 and architecture $5 (empty for the sources database).
derive_database() {
    {
        echo ".bail on"
        schema_section "$2"
        echo "ATTACH '$site/catalogue.db' AS c;"
        echo "CREATE TEMP TABLE target AS SELECT '$4' AS repo, '$5' AS arch;"
        echo "BEGIN;"
        cat "$demo/derive/$3"
        echo "COMMIT;"
    } | sqlite3 "$1"
}

{
    echo ".bail on"
    for part in tables sources packages files builds changes; do
        cat "$demo/catalogue/$part.sql"
    done
    cat "$demo/derive/expand.sql"
} | sqlite3 "$site/catalogue.db"

# Repositories and their architectures as the configuration names them.
repositories=$(awk '
    /^\[/ { tag = substr($0, 2, length($0) - 2); repo = (tag != "defaults" && tag != "maintainers")
            if (repo) { order[++n] = tag; archs[tag] = defaults } next }
    /^ARCHS *=/ { value = $0; sub(/^ARCHS *= */, "", value)
                  if (tag == "defaults") defaults = value; else if (repo) archs[tag] = value }
    END { for (i = 1; i <= n; i++) print order[i], archs[order[i]] }' "$site/tarnwick.conf")

while read -r tag archs; do
    dir=$site/repodb/$tag
    mkdir -p "$dir/specs" "$site/htdocs/show/$tag/specs"
    derive_database "$dir/$tag-sources.db" sources sources.sql "$tag" ""
    for arch in $archs; do
        derive_database "$dir/$tag-$arch.db" binary binary.sql "$tag" "$arch"
        derive_database "$dir/$tag-$arch-files.db" files files.sql "$tag" "$arch"
    done
    # Spec files of the sources this repository builds, with its version and release.
    sqlite3 -separator ' ' "$site/catalogue.db" \
        "SELECT source, version, release FROM build WHERE repo = '$tag'" |
        while read -r name version release; do
            spec=$demo/specs/$name.spec
            [ -f "$spec" ] || continue
            sed -e "s|@VERSION@|$version|" -e "s|@RELEASE@|$release|" "$spec" >"$dir/specs/$name.spec"
            cp "$dir/specs/$name.spec" "$site/htdocs/show/$tag/specs/"
        done
done <<<"$repositories"

cp "$source_dir"/web/*.html "$source_dir"/web/*.js "$source_dir"/web/*.css "$site/htdocs/"
node "$source_dir/web/icons/make-icons.js" "$source_dir/web/icons" "$site/htdocs/images"
cp "$cgi" "$site/htdocs/cgi-bin/ovelyn"

# The message catalogues, where the CGI was built to look for them
# (OVELYN_LOCALE_DIR=SITE_DIR/share/locale), and the locales that the page's language choice
# names (data-locale="xx_YY.UTF-8" in web/index.html), for the CGI through LOCPATH
# (demo/lighttpd.conf.in). localedef needs the package locales.
rm -rf "$site/share/locale" "$site/locale"
mkdir -p "$site/locale"
for po in "$source_dir"/po/*.po; do
    language=$(basename "$po" .po)
    mkdir -p "$site/share/locale/$language/LC_MESSAGES"
    msgfmt --check -o "$site/share/locale/$language/LC_MESSAGES/tarnwick.mo" "$po"
done
for locale in $(sed -n 's/.*data-locale="\([A-Za-z_]*\)\.UTF-8".*/\1/p' "$source_dir/web/index.html"); do
    localedef -i "$locale" -f UTF-8 "$site/locale/$locale.UTF-8"
done

echo "demo site built in $site"
