#!/usr/bin/env python3
"""The FastCGI mode against the CGI: every query string written in the whole-request tests
(tests/cgi, tests/index, tests/api), over every fixture of tests/fixtures, answered by one
FastCGI process per fixture gives the standard output, standard error and status that a CGI run
gives, byte for byte. The process answers the queries in their order and then again in reverse,
so that what one request leaves behind would show in the replies that follow it.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree), OVELYN_TEST_LOCPATH (the locales of the build tree)."""
import concurrent.futures
import glob
import os
import re
import unittest

from cgi_replies import SOURCE_DIR, Fixture
from fastcgi_replies import cgi_reply, start_fastcgi

# A query string in the test sources: a quoted text of key=value pairs.
QUERY_LITERAL = re.compile(r'"((?:[a-z_]+=[^"\\]*)(?:&[^"\\]*)*)"')


def written_queries():
    found = set()
    for pattern in ("tests/cgi/*.cpp", "tests/index/*.cpp", "tests/api/*.py"):
        for path in glob.glob(os.path.join(SOURCE_DIR, pattern)):
            with open(path, encoding="utf-8", errors="replace") as f:
                found.update(m.group(1) for m in QUERY_LITERAL.finditer(f.read()))
    return sorted(q for q in found if "detect_leaks" not in q)


def fixtures():
    return sorted(os.path.basename(os.path.dirname(conf))
                  for conf in glob.glob(os.path.join(SOURCE_DIR, "tests/fixtures/*/tarnwick.conf"))
                  if glob.glob(os.path.join(os.path.dirname(conf), "*.sql")))


class FastCgiAgainstCgi(unittest.TestCase):
    def test_every_written_query_of_every_fixture(self):
        queries = written_queries()
        self.assertGreater(len(queries), 100)
        for name in fixtures():
            with self.subTest(fixture=name):
                fixture = Fixture(name)
                try:
                    self.compare(fixture.dir, queries)
                finally:
                    fixture.close()

    def compare(self, directory, queries):
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            expected = dict(zip(queries, pool.map(lambda q: cgi_reply(directory, q), queries)))
        process = start_fastcgi(directory)
        try:
            for query in queries + queries[::-1]:
                self.assertEqual(process.get({"QUERY_STRING": query}), expected[query], query)
        finally:
            status, written = process.close()
        self.assertEqual((status, written), (0, b""))


if __name__ == "__main__":
    unittest.main()
