# The rpmbuild options of the benchmark's package builds (sourced): one thread per build, no
# compression of the payloads, no debug packages, no post-install processing, no build-id links.
RPMBUILD_OPTIONS=(--quiet --nodeps --define '_smp_build_ncpus 1'
    --define '_binary_payload w.ufdio' --define '_source_payload w.ufdio'
    --define 'debug_package %{nil}' --define '__os_install_post %{nil}'
    --define '_build_id_links none')
