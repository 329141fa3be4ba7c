#!/bin/bash
# Builds a new build of the generated source package SRPM (bench/model_generate_repository.sh)
# into OUT/SRPMS/ and OUT/RPMS.<arch>/ for each architecture of ARCHS (comma-separated): its
# release one higher and a changelog entry more, and with "grow" one file more in its main
# package, as an upload of a rebuilt package makes them. Kept once made.
#   model_rebuild_package.sh SRPM OUT ARCHS [grow]
set -euo pipefail

srpm=$(realpath "${1:?usage: model_rebuild_package.sh SRPM OUT ARCHS [grow]}")
out=$(realpath -m "${2:?usage: model_rebuild_package.sh SRPM OUT ARCHS [grow]}")
archs=${3:?usage: model_rebuild_package.sh SRPM OUT ARCHS [grow]}
grow=${4:-}
if [ -f "$out/done" ]; then
    exit 0
fi
. "$(dirname "$0")/rpmbuild_options.sh"
rm -rf "$out"
mkdir -p "$out/SRPMS" "$out/top"/{BUILD,BUILDROOT,RPMS,SOURCES,SPECS,SRPMS}
for arch in ${archs//,/ }; do
    mkdir -p "$out/RPMS.$arch" "$out/top/RPMS/$arch"
done
(cd "$out/top/SPECS" && rpm2cpio "$srpm" | cpio -idm --quiet)
spec=$(ls "$out"/top/SPECS/*.spec)
name=$(rpm -qp --qf '%{NAME}' "$srpm")
release=$(rpm -qp --qf '%{RELEASE}' "$srpm")
packager=$(rpm -qp --qf '%{PACKAGER}' "$srpm")
version=$(rpm -qp --qf '%{VERSION}' "$srpm")
sed -i -e "s/^Release: .*/Release: $((release + 1))/" \
    -e "s/^%changelog\$/%changelog\\n* Tue Jan 02 2024 $packager $version-$((release + 1))\\n- Rebuild.\\n/" \
    "$spec"
if [ "$grow" = grow ]; then
    sed -i -e "s|^%install\$|%install\\nmkdir -p %{buildroot}/usr/bin; echo grown > %{buildroot}/usr/bin/$name-grown|" \
        -e "s|^/usr/bin/$name\$|/usr/bin/$name\\n/usr/bin/$name-grown|" "$spec"
fi
if ! rpmbuild -ba "${RPMBUILD_OPTIONS[@]}" --target "$archs" --define "_topdir $out/top" \
    "$spec" >"$out/build.log" 2>&1; then
    echo "model_rebuild_package.sh: rpmbuild of $spec failed; the end of $out/build.log:" >&2
    tail -n 40 "$out/build.log" >&2
    exit 1
fi
mv -t "$out/SRPMS/" "$out"/top/SRPMS/*.src.rpm
for arch in ${archs//,/ }; do
    mv -t "$out/RPMS.$arch/" "$out/top/RPMS/$arch/"*.rpm
done
rm -rf "$out/top"
touch "$out/done"
