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

# step LOG COMMAND...: runs COMMAND with its output in LOG; when it fails, says which command
# failed and shows the end of LOG, so that a stopped generation is never silent.
step() {
    local log=$1 status=0
    shift
    "$@" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        echo "model_generate_repository.sh: failed (status $status): $*" >&2
        echo "the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# Six rpmbuilds run side by side. Every folder they write is made first,
# the output folders of each architecture too: rpmbuild makes a missing one when it writes its
# first package there, and of two rpmbuilds that both find it missing the loser fails to write
# its package.
mkdir -p "$out"/top/{BUILD,BUILDROOT,RPMS,SOURCES,SPECS,SRPMS}
for arch in ${archs//,/ }; do
    mkdir -p "$out/top/RPMS/$arch"
done
. "$(dirname "$0")/rpmbuild_options.sh"
step "$out/build.log" xargs -P 6 -n 50 -a <(ls "$out"/specs/*.spec) rpmbuild -ba \
    "${RPMBUILD_OPTIONS[@]}" --target "$archs" --define "_topdir $out/top"
step "$out/move.log" find "$out/top/SRPMS" -name '*.src.rpm' -exec mv -t "$out/repo/SRPMS/" {} +
for arch in ${archs//,/ }; do
    step "$out/move.log" find "$out/top/RPMS/$arch" -name '*.rpm' -exec mv -t "$out/repo/RPMS.$arch/" {} +
done
# expect WHAT COUNT FOLDER: stops unless FOLDER holds COUNT package files.
expect() {
    local built
    built=$(find "$3" -name '*.rpm' | wc -l)
    if ((built != $2)); then
        echo "model_generate_repository.sh: $built $1, not $2 (see $out/build.log)" >&2
        exit 1
    fi
}
# Each source builds its main package and its data package, the even ones a doc package too.
expect "source packages" "$sources" "$out/repo/SRPMS"
for arch in ${archs//,/ }; do
    expect "packages for $arch" $((sources * 5 / 2)) "$out/repo/RPMS.$arch"
done
rm -rf "$out/top" "$out/specs"
touch "$out/done"
