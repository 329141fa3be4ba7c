#!/bin/bash
# Builds the packages of the deployment test with rpmbuild (the spec of the update tests) into
# OUT/base/ and OUT/serial-N/ (each with RPMS.i586/, RPMS.x86_64/, SRPMS.base/), for i586 and
# x86_64:
#   base       twelve packages, pkg01 to pkg12 (the odd ones with a -doc subpackage), that the
#              load asks for
#   serial-N   the package "serial" at version N, for N from 0 to 10: the repository holds one
#              of them, and each refresh of the test replaces it by the next
# Built once and kept while the spec and this script are unchanged; concurrent callers wait for
# the one that builds.
set -euo pipefail

out=${1:?usage: build_packages.sh OUT}
here=$(cd "$(dirname "$0")" && pwd)
spec=$here/../fixtures/update/build.spec
source "$here/../fixtures/build_once.sh"
build_once "$out" "$0" "$spec"
work=$(mktemp -d "$out.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build SET NAME VERSION TEXT [withdoc]: one build, for both architectures, into OUT/SET/.
build() {
    local set=$1 name=$2 ver=$3 text=$4 doc=${5:-}
    local top="$work/$set-$name-$ver"
    mkdir -p "$out/$set"/{RPMS.i586,RPMS.x86_64,SRPMS.base}
    mkdir -p "$top"/{BUILD,BUILDROOT,RPMS/i586,RPMS/x86_64,SOURCES,SPECS,SRPMS}
    SOURCE_DATE_EPOCH=1704067200 rpmbuild --quiet -ba --nodeps --target i586,x86_64 \
        --define "_topdir $top" \
        --define "pkgname $name" --define "ver $ver" --define "rel 1" \
        --define "text $text" ${doc:+--define "withdoc 1"} \
        --define 'use_source_date_epoch_as_buildtime 1' \
        --define '_buildhost fixture.invalid' \
        --define 'debug_package %{nil}' --define '__os_install_post %{nil}' \
        --define '_build_id_links none' \
        "$spec" >"$top.log" 2>&1 || { cat "$top.log" >&2; return 1; }
    for arch in i586 x86_64; do
        cp "$top"/RPMS/$arch/*.rpm "$out/$set/RPMS.$arch/"
    done
    cp "$top"/SRPMS/*.src.rpm "$out/$set/SRPMS.base/"
}

jobs=()
for n in $(seq 1 12); do
    name=$(printf 'pkg%02d' "$n")
    build base "$name" 1.0 "Package number $n of the deployment test." $([ $((n % 2)) -eq 1 ] && echo withdoc) &
    jobs+=($!)
done
for n in $(seq 0 10); do
    build "serial-$n" serial "$n" "The repository as written by refresh $n." &
    jobs+=($!)
done
for pid in "${jobs[@]}"; do wait "$pid"; done
echo "$stamp" >"$out/stamp"
