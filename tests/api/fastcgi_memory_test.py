#!/usr/bin/env python3
"""A FastCGI process that has answered 10,000 mixed requests (every query string written in the
whole-request tests, in turn, over the search fixture: pages, searches, feeds, suggestions, the
file browser, bad requests) has the resident size it had after the first 1,000, and each of its
replies is the CGI's. In the sanitizer build, where the heap is checked block by block and its
size says nothing, the leak checker looks at the process when it ends instead (start_fastcgi).

Environment: see fastcgi_replies.py; OVELYN_SANITIZED (1 in the sanitizer build)."""
import concurrent.futures
import os
import unittest

from cgi_replies import Fixture
from fastcgi_differential_test import written_queries
from fastcgi_replies import cgi_reply, start_fastcgi

REQUESTS = 10000
WARMED_UP = 1000
GROWTH_ALLOWED = 1.03  # of the resident size after WARMED_UP requests
SANITIZED = os.environ.get("OVELYN_SANITIZED") == "1"


class ResidentSize(unittest.TestCase):
    def test_many_mixed_requests_keep_the_resident_size_and_the_replies(self):
        queries = written_queries()
        fixture = Fixture("search")
        try:
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                expected = list(pool.map(lambda q: cgi_reply(fixture.dir, q), queries))
            process = start_fastcgi(fixture.dir)
            try:
                for n in range(REQUESTS):
                    query = queries[n % len(queries)]
                    self.assertEqual(process.get({"QUERY_STRING": query}),
                                     expected[n % len(queries)], f"{n}: {query}")
                    if n + 1 == WARMED_UP:
                        warmed = process.resident_kib()
                final = process.resident_kib()
            finally:
                status, written = process.close()
        finally:
            fixture.close()
        self.assertEqual((status, written), (0, b""))
        print(f"resident size after {WARMED_UP} requests: {warmed} KiB, after {REQUESTS}: "
              f"{final} KiB")
        if not SANITIZED:
            self.assertLessEqual(final, warmed * GROWTH_ALLOWED)


if __name__ == "__main__":
    unittest.main()
