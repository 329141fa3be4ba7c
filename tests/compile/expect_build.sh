#!/bin/sh
# expect_build.sh ok|REASON COMMAND...
# Runs a build COMMAND. "ok": it must succeed. Otherwise it must fail, with REASON in its output,
# so that another fault cannot pass for the expected refusal.
set -u
expect=$1
shift
log=$("$@" 2>&1)
status=$?
if [ "$expect" = ok ]; then
    [ $status -eq 0 ] && exit 0
    printf 'expected the build to succeed:\n%s\n' "$log"
    exit 1
fi
if [ $status -eq 0 ]; then
    printf 'expected the build to fail with "%s", but it succeeded\n' "$expect"
    exit 1
fi
printf '%s\n' "$log" | grep -qF -- "$expect" && exit 0
printf 'expected the build to fail with "%s", but it failed otherwise:\n%s\n' "$expect" "$log"
exit 1
