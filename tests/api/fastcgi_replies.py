"""The test build of the CGI run both ways over one fixture: as a CGI child per request and as one
long-lived FastCGI process, with the same environment.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree), OVELYN_TEST_LOCPATH (the locales of the build tree)."""
import os
import subprocess

from cgi_replies import CGI
from fastcgi_client import FastCgiProcess

# The environment of the program: the CGI's per request, the FastCGI process's once.
ENVIRONMENT = {"TZ": "UTC", "PATH": "/usr/bin:/bin", "LOCPATH": os.environ["OVELYN_TEST_LOCPATH"],
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
               "UBSAN_OPTIONS": "print_stacktrace=1"}


def cgi_reply(directory, query, variables=None):
    """Standard output, standard error (bytes) and exit status of a CGI run for `query`, with the
    further CGI variables `variables` (a dict) if given."""
    run = subprocess.run([CGI], cwd=directory,
                         env=dict(ENVIRONMENT, QUERY_STRING=query, **(variables or {})),
                         capture_output=True, timeout=60)
    return run.stdout, run.stderr, run.returncode


def start_fastcgi(directory):
    """The FastCGI process over `directory`; in the sanitizer build, the leak checker looks at
    what it holds when it ends, after all its requests."""
    return FastCgiProcess(CGI, directory,
                          dict(ENVIRONMENT, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"))
