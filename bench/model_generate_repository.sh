#!/bin/bash
# Generates the benchmark repository of the model library under OUT with rpmbuild: 2,000 source
# packages and 5,000 x86_64 binary packages (each source builds its main package and one or two
# subpackages), in OUT/repo/SRPMS/ and OUT/repo/RPMS.x86_64/. Kept once made.
set -euo pipefail

out=${1:?usage: model_generate_repository.sh OUT}
sources=2000
if [ -f "$out/done" ]; then
    exit 0
fi
rm -rf "$out"
mkdir -p "$out/specs" "$out/repo/SRPMS" "$out/repo/RPMS.x86_64" "$out/top"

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

SPEC
        fi
        cat <<SPEC
%install
mkdir -p %{buildroot}/usr/bin %{buildroot}/usr/share/$name %{buildroot}/usr/share/doc/$name
echo $i > %{buildroot}/usr/bin/$name
echo $i > %{buildroot}/usr/share/$name/data
SPEC
        if ((i % 2 == 0)); then
            echo "echo $i > %{buildroot}/usr/share/doc/$name/README"
        fi
        cat <<SPEC

%files
/usr/bin/$name

%files data
/usr/share/$name/data

%changelog
* Mon Jan 01 2024 Packer $((i % 50)) <packer$((i % 50))@example.org> 1.0-1
- Update $i.

* Sun Jan 01 2023 Packer $((i % 50)) <packer$((i % 50))@example.org> 0.9-1
- Import $i.
SPEC
    } >"$out/specs/$name.spec"
done

ls "$out"/specs/*.spec | xargs -P 8 -n 50 rpmbuild --quiet -ba --nodeps --target x86_64 \
    --define "_topdir $out/top" \
    --define '_binary_payload w.ufdio' --define '_source_payload w.ufdio' \
    --define 'debug_package %{nil}' --define '__os_install_post %{nil}' \
    --define '_build_id_links none' >"$out/build.log" 2>&1
mv "$out"/top/SRPMS/*.src.rpm "$out/repo/SRPMS/"
mv "$out"/top/RPMS/x86_64/*.rpm "$out/repo/RPMS.x86_64/"
rm -rf "$out/top" "$out/specs"
touch "$out/done"
