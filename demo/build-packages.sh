#!/usr/bin/env bash
# Builds the packages of the sample distribution with rpmbuild and lays them out as the
# repositories' directories: REPODB_DIR/<tag>/SRPMS.base/ and REPODB_DIR/<tag>/RPMS.<arch>/.
#
# Every line of demo/builds.txt is one build: the spec file demo/specs/<source>.spec with that
# build's version and release, and a changelog of the entries the spec file carries up to the
# build's date, completed by an entry "- update to <version>" for every build of the source
# that has no entry of its own. The build date becomes the packages' build time
# (SOURCE_DATE_EPOCH). The sources and patches a spec file names are made up at build time.
#
# Builds run in parallel and are kept in CACHE_DIR under a digest of everything that goes into
# them, so a second run rebuilds only what changed.
# usage: demo/build-packages.sh CACHE_DIR REPODB_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 CACHE_DIR REPODB_DIR" >&2
    exit 2
fi
demo=$(cd "$(dirname "$0")" && pwd)
self=$demo/$(basename "$0")
mkdir -p "$1" "$2"
cache=$(cd "$1" && pwd)
repodb=$(cd "$2" && pwd)

# The builds, one per line: repository, source, version, release, build date, architectures
# (comma-separated), and the build date in seconds.
builds=$(grep -v '^#' "$demo/builds.txt" | awk 'NF == 6')
builds=$(paste -d' ' <(echo "$builds") <(awk '{ print $5 }' <<<"$builds" | date -u -f - +%s))

# The hand-written changelog entries of every spec file, one per line: source, time, the
# release the heading names, and the heading's line number.
hand_entries=$(
    for spec in "$demo"/specs/*.spec; do
        awk -v source="$(basename "$spec" .spec)" '
            /^%changelog/ { on = 1; next }
            on && /^\* / { print source, $NF, NR, $2, $3, $4, $5, $6, $7 }' "$spec"
    done | while read -r source release line date; do
        echo "$source $(date -u -d "$date" +%s) $release $line"
    done)

# The changelog of a build of source $1 built at time $2, newest entry first: its spec file's
# entries up to that time, and an entry for every build of the source up to then that no entry
# names.
changelog() {
    local source=$1 built=$2 spec=$demo/specs/$1.spec epoch packager
    epoch=$(awk '/^Epoch:/ { print $2 ":" }' "$spec")
    packager=$(sed -n 's/^Packager: *//p' "$spec")
    {
        awk -v source="$source" -v built="$built" \
            '$1 == source && $2 <= built { print $2, "line", $4 }' <<<"$hand_entries"
        awk -v source="$source" -v built="$built" -v epoch="$epoch" -v named="$(
            awk -v source="$source" '$1 == source { print $3 }' <<<"$hand_entries")" '
            BEGIN { n = split(named, list, "\n"); for (i = 1; i <= n; i++) has[list[i]] = 1 }
            $2 == source && $7 <= built {
                vr = $3 "-" $4
                if (!(vr in first) || $7 < first[vr]) first[vr] = $7
            }
            END {
                for (vr in first)
                    if (!(vr in has) && !((epoch vr) in has)) print first[vr], "auto", vr
            }
        ' <<<"$builds"
    } | sort -k1,1nr -k3,3r | while read -r time kind what; do
        if [ "$kind" = auto ]; then
            echo "* $(date -u -d "@$time" '+%a %b %d %H:%M:%S UTC %Y') $packager - $epoch$what"
            echo "- update to ${what%-*}"
        else
            # The entry from its heading to the next heading or the end, without blank lines.
            awk -v from="$what" 'NR == from { print; next }
                                 NR > from && /^\* / { exit }
                                 NR > from && NF { print }' "$spec"
        fi
        echo
    done | sed '$d'
}

# The spec file of a build: the source's spec file with its version, release and changelog.
spec_of_build() {
    local source=$1 version=$2 release=$3 built=$4
    sed -e '/^%changelog/,$d' -e "s/@VERSION@/$version/" -e "s/@RELEASE@/$release/" \
        "$demo/specs/$source.spec"
    echo "%changelog"
    changelog "$source" "$built"
}

# The sources and patches spec file $1 names, made up in directory $4: the first source as a
# tar archive of directory $2 when its name says it is one (gzip-compressed whatever the name
# says: rpmbuild goes by the content), other sources as a line of text, patches as adding a
# file of their own. $3 is the version, for the names that hold it.
make_sources() {
    local spec=$1 topdir=$2 version=$3 sources=$4 tag file name
    sed -n 's/^\(Source[0-9]*\|Patch[0-9]*\): *\(.*\)/\1 \2/p' "$spec" | while read -r tag file; do
        name=$(basename "${file//%\{version\}/$version}")
        if [[ $tag == Patch* ]]; then
            printf -- '--- /dev/null\n+++ b/patches/%s\n@@ -0,0 +1 @@\n+%s\n' "$name" "$name" \
                >"$sources/$name"
        elif [ "$tag" = Source0 ] && [[ $name == *.tar* ]]; then
            mkdir -p "$sources/tree/$topdir"
            echo "$topdir" >"$sources/tree/$topdir/README"
            tar -czf "$sources/$name" -C "$sources/tree" "$topdir"
            rm -rf "$sources/tree"
        else
            echo "$name" >"$sources/$name"
        fi
    done
}

# Writes every build that is not in the cache yet into <cache>/<digest>/: its spec file, its
# made-up sources and its build time and architectures. The digest covers what the build is
# made from: the source's spec file, the build's line, the versions and dates of all builds of
# the source (its changelog) and this script. Prints "<digest> <repository> <architectures>"
# for every build.
prepare() {
    local repo source version release date archs built digest dir
    while read -r repo source version release date archs built; do
        digest=$( {
            echo "$version $release $built $archs"
            awk -v source="$source" '$2 == source { print $3, $4, $7 }' <<<"$builds" | sort -u
            cat "$demo/specs/$source.spec" "$self"
        } | sha256sum | cut -c1-16)
        dir=$cache/$digest
        if [ ! -f "$dir/done" ]; then
            rm -rf "$dir"
            mkdir -p "$dir/SOURCES"
            spec_of_build "$source" "$version" "$release" "$built" >"$dir/$source.spec"
            make_sources "$dir/$source.spec" "$source-$version" "$version" "$dir/SOURCES"
            echo "$built $archs" >"$dir/build"
        fi
        echo "$digest $repo $archs"
    done <<<"$builds"
}

# Builds the source package and the binary packages of one prepared build directory.
build_one() {
    local dir=$1 built archs
    read -r built archs <"$dir/build"
    # One thread per rpmbuild: the builds run side by side.
    if ! SOURCE_DATE_EPOCH=$built rpmbuild -ba --nodeps --target "$archs" \
        --define "_smp_build_ncpus 1" \
        --define "_topdir $dir" --define "_sourcedir $dir/SOURCES" \
        --define 'use_source_date_epoch_as_buildtime 1' \
        --define 'clamp_mtime_to_source_date_epoch 1' \
        --define '_buildhost build.orvale.example' \
        --define '_binary_payload w.ufdio' --define '_source_payload w.ufdio' \
        --define 'debug_package %{nil}' --define '__os_install_post %{nil}' \
        --define '_build_id_links none' \
        "$dir"/*.spec >"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        echo "build-packages.sh: the build in $dir failed" >&2
        return 1
    fi
    rm -rf "$dir/BUILD" "$dir/BUILDROOT"
    touch "$dir/done"
}
export -f build_one

plan=$(prepare)
awk '{ print $1 }' <<<"$plan" | sort -u | while read -r digest; do
    [ -f "$cache/$digest/done" ] || echo "$cache/$digest"
done | xargs -r -P "${JOBS:-$(nproc)}" -I{} bash -c 'build_one "$1"' _ {}

# Builds no longer in the list leave the cache.
for dir in "$cache"/*/; do
    grep -q "^$(basename "$dir") " <<<"$plan" || rm -rf "$dir"
done

rm -rf "${repodb:?}"/*/SRPMS.base "${repodb:?}"/*/RPMS.*
while read -r digest repo archs; do
    mkdir -p "$repodb/$repo/SRPMS.base"
    cp "$cache/$digest"/SRPMS/*.src.rpm "$repodb/$repo/SRPMS.base/"
    for arch in ${archs//,/ }; do
        mkdir -p "$repodb/$repo/RPMS.$arch"
        cp "$cache/$digest/RPMS/$arch"/*.rpm "$repodb/$repo/RPMS.$arch/"
    done
done <<<"$plan"
