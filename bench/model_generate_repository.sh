#!/bin/bash
# Generates a benchmark repository under OUT with rpmbuild: 2,000 source packages and 5,000
# binary packages for each architecture of ARCHS (comma-separated, default x86_64; each source
# builds its main package and one or two subpackages), in OUT/repo/SRPMS/ and
# OUT/repo/RPMS.<arch>/. With FILES, every binary package ships FILES - 1 further files besides
# its own one (default 1: just its own). Kept once made.
#   model_generate_repository.sh OUT [ARCHS [FILES]]
set -euo pipefail

out=$(realpath -m "${1:?usage: model_generate_repository.sh OUT [ARCHS [FILES]]}")
archs=${2:-x86_64}
files=${3:-1}
sources=2000
if [ -f "$out/done" ]; then
    exit 0
fi
rm -rf "$out"
mkdir -p "$out/specs" "$out/repo/SRPMS" "$out/top"
for arch in ${archs//,/ }; do
    mkdir -p "$out/repo/RPMS.$arch"
done

# The lines of %install that add the further files of subpackage directory $1.
further_files() {
    if ((files > 1)); then
        echo "mkdir -p %{buildroot}/usr/share/$1"
        echo "for n in \$(seq 2 $files); do echo \$n > %{buildroot}/usr/share/$1/file\$n; done"
    fi
}
# The %files lines of those further files.
further_files_listed() {
    if ((files > 1)); then
        echo "/usr/share/$1/file*"
    fi
}

for ((i = 1; i <= sources; i++)); do
    name=$(printf 'pkg%04d' "$i")
    {
        cat <<SPEC
Name: $name
Version: 1.$((i % 7))
Release: $((i % 3 + 1))
Summary: Benchmark package $i
License: MIT
Group: Group$((i % 20))
URL: http://$name.example.org
Packager: Packer $((i % 50)) <packer$((i % 50))@example.org>
Provides: $name-api = 1.$i, bench-cap-$i
Requires: pkg$(printf '%04d' $(((i % sources) + 1)))

%description
Package $i of the benchmark repository.

%package data
Summary: Data of $name
Group: Data

%description data
Data.

SPEC
        if ((i % 2 == 0)); then
            cat <<SPEC
%package doc
Summary: Documentation of $name
Group: Documentation

%description doc
Documentation.

%files doc
/usr/share/doc/$name/README
$(further_files_listed "$name-doc")

SPEC
        fi
        cat <<SPEC
%install
mkdir -p %{buildroot}/usr/bin %{buildroot}/usr/share/$name %{buildroot}/usr/share/doc/$name
echo $i > %{buildroot}/usr/bin/$name
echo $i > %{buildroot}/usr/share/$name/data
SPEC
        further_files "$name-bin"
        further_files "$name-data"
        if ((i % 2 == 0)); then
            echo "echo $i > %{buildroot}/usr/share/doc/$name/README"
            further_files "$name-doc"
        fi
        cat <<SPEC

%files
/usr/bin/$name
$(further_files_listed "$name-bin")

%files data
/usr/share/$name/data
$(further_files_listed "$name-data")

%changelog
* Mon Jan 01 2024 Packer $((i % 50)) <packer$((i % 50))@example.org> 1.0-1
- Update $i.

* Sun Jan 01 2023 Packer $((i % 50)) <packer$((i % 50))@example.org> 0.9-1
- Import $i.
SPEC
    } >"$out/specs/$name.spec"
done

# One thread per rpmbuild: six of them run side by side. The build folders are made first: two
# rpmbuilds that both find one missing race to make it, and the loser fails.
mkdir -p "$out"/top/{BUILD,BUILDROOT,RPMS,SOURCES,SPECS,SRPMS}
ls "$out"/specs/*.spec | xargs -P 6 -n 50 rpmbuild --quiet -ba --nodeps --target "$archs" \
    --define "_topdir $out/top" --define '_smp_build_ncpus 1' \
    --define '_binary_payload w.ufdio' --define '_source_payload w.ufdio' \
    --define 'debug_package %{nil}' --define '__os_install_post %{nil}' \
    --define '_build_id_links none' >"$out/build.log" 2>&1
find "$out/top/SRPMS" -name '*.src.rpm' -exec mv -t "$out/repo/SRPMS/" {} +
for arch in ${archs//,/ }; do
    find "$out/top/RPMS/$arch" -name '*.rpm' -exec mv -t "$out/repo/RPMS.$arch/" {} +
done
rm -rf "$out/top" "$out/specs"
touch "$out/done"
