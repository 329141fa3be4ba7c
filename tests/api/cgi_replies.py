"""Running the test build of the CGI for the tests of the replies for programs: the fixtures of
tests/fixtures held by hold_fixture, a request's header and body, a JSON reply checked against
its schema in docs/schemas/, the page element of an XML reply.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree)."""
import json
import os
import re
import subprocess
import time

import jsonschema

CGI = os.environ["OVELYN_TEST_CGI"]
HOLD_FIXTURE = os.environ["OVELYN_HOLD_FIXTURE"]
SOURCE_DIR = os.environ["OVELYN_SOURCE_DIR"]
FFFD = "\ufffd"


def load_schema(name):
    with open(os.path.join(SOURCE_DIR, "docs", "schemas", name + ".json"), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    return jsonschema.Draft7Validator(schema)


SCHEMAS = {}


def validator(name):
    """The validator of docs/schemas/<name>.json, loaded at its first use."""
    if name not in SCHEMAS:
        SCHEMAS[name] = load_schema(name)
    return SCHEMAS[name]


class Fixture:
    """A fixture of tests/fixtures, built and removed again by hold_fixture."""

    def __init__(self, name):
        self.process = subprocess.Popen([HOLD_FIXTURE, name], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.dir = self.process.stdout.readline().strip()
        if not self.dir:
            raise RuntimeError("hold_fixture built no fixture " + name)
        # Databases as a served site has them, written a while ago: one changed less than a
        # second ago gets no Last-Modified yet.
        written = time.time() - 60
        for file in os.listdir(self.dir):
            if file.endswith(".db"):
                os.utime(os.path.join(self.dir, file), (written, written))

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)

    def get(self, query, test, if_modified_since=None, variables=None):
        """Runs the CGI for `query` (with HTTP_IF_MODIFIED_SINCE when given, and the further CGI
        `variables`, a dict); returns the header lines and the body (bytes)."""
        env = {"TZ": "UTC", "PATH": "/usr/bin:/bin", "QUERY_STRING": query,
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
               "UBSAN_OPTIONS": "print_stacktrace=1", **(variables or {})}
        if if_modified_since is not None:
            env["HTTP_IF_MODIFIED_SINCE"] = if_modified_since
        run = subprocess.run([CGI], cwd=self.dir, env=env, capture_output=True, timeout=60)
        test.assertEqual(run.returncode, 0, run.stderr)
        for report in (b"Sanitizer", b"runtime error:"):
            test.assertNotIn(report, run.stderr, query)
        header, separator, body = run.stdout.partition(b"\n\n")
        test.assertEqual(separator, b"\n\n", run.stdout[:200])
        return header.decode("ascii").split("\n"), body

    def json(self, query, schema, test):
        """The JSON reply for `query`, checked: header, strict UTF-8, strict JSON (no raw control
        character in a string), its schema, and no "</" that could end a script."""
        header, body = self.get(query, test)
        test.assertEqual(header[0], "Content-Type: application/json;charset=utf-8", query)
        # Last-Modified when a database was read (not for a text no search reads any for)
        test.assertTrue(all(line.startswith("Last-Modified: ") for line in header[1:]), header)
        test.assertLessEqual(len(header), 2, header)
        text = body.decode("utf-8")  # strict: invalid UTF-8 raises
        test.assertNotIn("</", text, query)
        reply = json.loads(text)
        errors = [e.message for e in validator(schema).iter_errors(reply)]
        test.assertEqual(errors, [], query)
        return reply

    def xml(self, query, test):
        """The text of the XML reply for `query`."""
        header, body = self.get(query, test)
        test.assertEqual(header, ["Content-Type: text/xml;charset=utf-8"])
        return body.decode("utf-8")

    def element(self, query, test):
        """The page element of the XML reply for `query`."""
        text = self.xml(query, test)
        page = re.search(r"<queryreply><!\[CDATA\[(.*?)\]\]></queryreply>", text, re.S)
        test.assertTrue(page, text[:300])
        return page.group(1)

    def page(self, query, test):
        """The page element and the status element of the XML reply for `query`."""
        text = self.xml(query, test)
        page = re.search(r"<queryreply><!\[CDATA\[(.*?)\]\]></queryreply>", text, re.S)
        status = re.search(r"<querystatus><!\[CDATA\[(.*?)\]\]></querystatus>", text, re.S)
        test.assertTrue(page and status, text[:300])
        return page.group(1), status.group(1)

    def refused(self, query, status, test, variables=None):
        """Checks that `query` (with the further CGI `variables`) is answered by `status` and a
        one-line plain-text reason."""
        header, body = self.get(query, test, variables=variables)
        test.assertEqual(header, ["Status: " + status, "Content-Type: text/plain;charset=utf-8"])
        text = body.decode("utf-8")
        test.assertEqual(text.count("\n"), 1, text)
        test.assertTrue(text.endswith("\n") and "<" not in text, text)
