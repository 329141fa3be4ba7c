#!/usr/bin/env python3
"""The caching setting in the FastCGI mode: OVELYN_CACHE_MAX_AGE and the conditional fields
arrive with each request (as fastcgi_param or its like), so one process answers requests with
and without the setting, and with a malformed one, each as the CGI run with the same variables
does, whatever the request before it had.

Environment: as fastcgi_differential_test.py."""
import glob
import os
import unittest

from cgi_replies import Fixture
from fastcgi_replies import cgi_reply, start_fastcgi

FILES_TIME = 1700000000  # Tue, 14 Nov 2023 22:13:20 GMT
QUERIES = ["repository=devel&package=bash", "query=bash&format=json", ""]
VARIABLES = [{}, {"OVELYN_CACHE_MAX_AGE": "60"}, {"OVELYN_CACHE_MAX_AGE": "6O"},
             {"OVELYN_CACHE_MAX_AGE": "0", "HTTP_IF_MODIFIED_SINCE": "Tue, 14 Nov 2023 22:13:20 GMT"},
             {"HTTP_IF_NONE_MATCH": "*"}, {"OVELYN_CACHE_MAX_AGE": "60", "HTTP_IF_NONE_MATCH": "*"}]


class CachingSettingPerRequest(unittest.TestCase):
    def test_each_request_has_its_own_setting(self):
        fixture = Fixture("basic")
        try:
            for db in glob.glob(os.path.join(fixture.dir, "*.db")):
                os.utime(db, (FILES_TIME, FILES_TIME))
            requests = [(q, v) for v in VARIABLES for q in QUERIES]
            expected = [cgi_reply(fixture.dir, q, v) for q, v in requests]
            # The replies differ between the settings, so that a setting kept from one request
            # to the next would show.
            self.assertEqual(len({e[0] for e in expected[:len(QUERIES) * 3]}), len(QUERIES) * 2)
            process = start_fastcgi(fixture.dir)
            try:
                for (query, variables), reply in zip(requests + requests[::-1],
                                                      expected + expected[::-1]):
                    self.assertEqual(process.get(dict(variables, QUERY_STRING=query)), reply,
                                     (query, variables))
            finally:
                status, written = process.close()
            self.assertEqual((status, written), (0, b""))
        finally:
            fixture.close()


if __name__ == "__main__":
    unittest.main()
