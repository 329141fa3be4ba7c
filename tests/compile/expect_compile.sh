#!/bin/sh
# expect_compile.sh ok|refused SOURCE COMPILER [FLAGS...]
# Compiles SOURCE (syntax only). "ok": it must compile. "refused": it must fail, and for the
# reason the format check gives, so that a missing header or a typo cannot pass for a refusal.
set -u
expect=$1 source=$2
shift 2
log=$("$@" -fsyntax-only "$source" 2>&1)
status=$?
case $expect in
ok)
    [ $status -eq 0 ] && exit 0
    printf 'expected %s to compile:\n%s\n' "$source" "$log"
    exit 1 ;;
refused)
    if [ $status -eq 0 ]; then
        printf 'expected %s to be refused, but it compiled\n' "$source"
        exit 1
    fi
    printf '%s\n' "$log" | grep -q 'placeholder does not match its value' && exit 0
    printf 'expected %s to be refused for its raw text, but it failed otherwise:\n%s\n' \
        "$source" "$log"
    exit 1 ;;
esac
echo "expect_compile.sh: unknown expectation $expect" >&2
exit 2
