#!/usr/bin/env bash
# Builds the demo web site in SITE_DIR: the sample distribution's packages built from
# demo/specs/ with rpmbuild, their databases and spec files written by ovelyn-index, the
# embedding page of web/ with its icons, the CGI, and the configuration of the program, of
# lighttpd (with the program as a CGI and over mod_fastcgi) and of nginx. The CGI must have been built with OVELYN_CONFIG_FILE=SITE_DIR/tarnwick.conf.
# Built packages are kept in PACKAGE_CACHE (default: SITE_DIR/../packages); JOBS (default: the
# number of processors) builds run at once.
# usage: demo/build-site.sh SITE_DIR CGI_EXECUTABLE OVELYN_INDEX_EXECUTABLE
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 SITE_DIR CGI_EXECUTABLE OVELYN_INDEX_EXECUTABLE" >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
demo=$source_dir/demo
mkdir -p "$1"
site=$(cd "$1" && pwd)
cgi=$2
indexer=$(realpath "$3")
cache=${PACKAGE_CACHE:-$(dirname "$site")/packages}

rm -rf "$site/repodb" "$site/htdocs"
mkdir -p "$site/repodb" "$site/htdocs/cgi-bin" "$site/htdocs/images" "$site/log" "$site/run"

sed "s|@SITE@|$site|g" "$demo/tarnwick.conf.in" >"$site/tarnwick.conf"
sed -e "s|@SITE@|$site|g" -e '/^@FASTCGI@/d' -e 's/^@CGI@//' "$demo/lighttpd.conf.in" \
    >"$site/lighttpd.conf"
sed -e "s|@SITE@|$site|g" -e '/^@CGI@/d' -e 's/^@FASTCGI@//' "$demo/lighttpd.conf.in" \
    >"$site/lighttpd-fastcgi.conf"
sed "s|@SITE@|$site|g" "$demo/nginx.conf.in" >"$site/nginx.conf"

# The sample distribution's packages, built from demo/specs/ into each repository's directories
# (kept in PACKAGE_CACHE between runs), and the databases and spec files ovelyn-index writes
# from them.
"$demo/build-packages.sh" "$cache" "$site/repodb"
"$indexer" --config "$site/tarnwick.conf" --jobs "${JOBS:-$(nproc)}"
for dir in "$site"/repodb/*/; do
    tag=$(basename "$dir")
    mkdir -p "$site/htdocs/show/$tag"
    cp -r "$dir/specs" "$site/htdocs/show/$tag/"
done

cp "$source_dir"/web/*.html "$source_dir"/web/*.js "$source_dir"/web/*.css "$source_dir"/web/*.xml \
    "$site/htdocs/"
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
