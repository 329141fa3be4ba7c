#!/bin/bash
# Builds the packages of the deployment test with rpmbuild (from the update tests' build.spec) into
# OUT/base/ and OUT/serial-N/ (each with RPMS.i586/, RPMS.x86_64/, SRPMS.base/), for i586 and
# x86_64:
#   base       twelve packages, pkg01 to pkg12 (the odd ones with a -doc subpackage), that the
#              load asks for
#   serial-N   the package "serial" at version N, for N from 0 to 10: the repository holds one
#              of them, and each refresh of the test replaces it by the next
# Built once and kept while build.spec and this script are unchanged; concurrent callers wait for
# the one that builds.
set -euo pipefail

out=${1:?usage: build_packages.sh OUT}
here=$(cd "$(dirname "$0")" && pwd)
spec=$here/../fixtures/update/build.spec
source "$here/../fixtures/build_once.sh"
source "$here/../fixtures/build_both_arches.sh"
build_once "$out" "$0" "$spec" "$here/../fixtures/build_both_arches.sh"
work=$(mktemp -d "$out.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build SET NAME VERSION TEXT [withdoc]: one build, for both architectures, into OUT/SET/.
build() {
    build_both_arches "$spec" "$work/$1-$2-$3" "$out/$1" "$2" "$3" 1 "$4" "${5:-}"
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
