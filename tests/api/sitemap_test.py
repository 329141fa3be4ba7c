#!/usr/bin/env python3
"""The sitemaps of format=sitemap, run through the test build of the CGI: each parses as XML of
the sitemaps protocol and lists exactly the package pages the repository's databases hold
(every source package, every binary package of each architecture), each as the absolute
address that the page's document names as its canonical address, hostile names included; a
repository of more pages than one sitemap may list is split into parts that a sitemap index
lists; and what cannot be answered is refused.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree)."""
import os
import sqlite3
import unittest
import xml.etree.ElementTree as ElementTree
from urllib.parse import unquote_to_bytes

from cgi_replies import Fixture
from documents_test import Document

NS = "{http://www.sitemaps.org/schemas/sitemap/0.9}"
PROGRAM = "http://packages.orvale.example:8080/cgi-bin/ovelyn"
VARIABLES = {"SERVER_NAME": "packages.orvale.example", "SERVER_PORT": "8080",
             "SCRIPT_NAME": "/cgi-bin/ovelyn"}
MOST_ADDRESSES = 50000  # the protocol's limit of one sitemap

FIXTURES = {}


def setUpModule():
    for name in ("packages", "pages-json-hostile"):
        FIXTURES[name] = Fixture(name)


def tearDownModule():
    for fixture in FIXTURES.values():
        fixture.close()


def names(fixture, file, table):
    path = os.path.join(fixture.dir, file)
    if not os.path.exists(path):
        return []
    with sqlite3.connect(path) as db:
        db.text_factory = bytes
        return [row[0].decode("utf-8", "replace") for row in db.execute("SELECT name FROM " + table)]


def package_pages(fixture, repository, archs):
    """(repository, package, arch or None) of every package page the databases hold."""
    pages = [(repository, name, None)
             for name in names(fixture, repository + "-sources.db", "sources")]
    for arch in archs:
        pages += [(repository, name, arch)
                  for name in names(fixture, "%s-%s.db" % (repository, arch), "packages")]
    return pages


def page_of(address, test):
    """(repository, package, arch or None) of a package page's address, which must be the
    program's own and ask for the document format."""
    test.assertTrue(address.startswith(PROGRAM + "?"), address)
    pairs = dict((key, unquote_to_bytes(value).decode("utf-8", "replace"))
                 for key, _, value in (pair.partition("=")
                                       for pair in address[len(PROGRAM) + 1:].split("&")))
    test.assertEqual(pairs.pop("format"), "html", address)
    test.assertLessEqual(set(pairs), {"repository", "package", "arch"}, address)
    return pairs["repository"], pairs["package"], pairs.get("arch")


class Sitemap(unittest.TestCase):

    def sitemap(self, fixture, query, root="urlset"):
        """The addresses of the sitemap (or sitemap index) of `query`, checked as the protocol
        has them."""
        header, body = fixture.get(query, self, variables=VARIABLES)
        self.assertEqual(header[0], "Content-Type: application/xml;charset=utf-8", header)
        self.assertTrue(all(line.startswith("Last-Modified: ") for line in header[1:]), header)
        document = ElementTree.fromstring(body)  # well-formed XML, strict UTF-8
        self.assertEqual(document.tag, NS + root)
        entry = "url" if root == "urlset" else "sitemap"
        self.assertEqual({child.tag for child in document} - {NS + entry}, set())
        addresses = [child.find(NS + "loc").text for child in document]
        self.assertTrue(all(address and len(address) < 2048 for address in addresses))
        return addresses

    def test_lists_every_package_page_as_its_canonical_address(self):
        for name, repositories in (("packages", {"devel": ["i586", "x86_64"],
                                                 "devel-contrib": ["i586"]}),
                                   ("pages-json-hostile", {"devel": ["i586", "x86_64"]})):
            fixture = FIXTURES[name]
            for repository, archs in repositories.items():
                with self.subTest(fixture=name, repository=repository):
                    addresses = self.sitemap(fixture,
                                             "format=sitemap&repository=" + repository)
                    listed = [page_of(address, self) for address in addresses]
                    self.assertEqual(sorted(listed, key=str),
                                     sorted(package_pages(fixture, repository, archs), key=str))
                    for address in addresses:
                        _, body = fixture.get(address[len(PROGRAM) + 1:], self,
                                              variables=VARIABLES)
                        document = Document(body.decode())
                        self.assertEqual(document.canonical, [address])
                        self.assertNotIn("Package not found", document.titles[0], address)

    def test_a_large_repository_is_split_into_parts_an_index_lists(self):
        fixture = Fixture("packages")
        try:
            with sqlite3.connect(os.path.join(fixture.dir, "devel-x86_64.db")) as db:
                db.executemany("INSERT INTO packages (name) VALUES (?)",
                               (("many-%05d" % i,) for i in range(MOST_ADDRESSES)))
            pages = package_pages(fixture, "devel", ["i586", "x86_64"])
            self.assertGreater(len(pages), MOST_ADDRESSES)
            parts = self.sitemap(fixture, "format=sitemap&repository=devel", "sitemapindex")
            self.assertEqual(parts, [PROGRAM + "?format=sitemap&repository=devel&part=1",
                                     PROGRAM + "?format=sitemap&repository=devel&part=2"])
            first = self.sitemap(fixture, "format=sitemap&repository=devel&part=1")
            second = self.sitemap(fixture, "format=sitemap&repository=devel&part=2")
            self.assertEqual(len(first), MOST_ADDRESSES)
            self.assertEqual(sorted((page_of(a, self) for a in first + second), key=str),
                             sorted(pages, key=str))
            fixture.refused("format=sitemap&repository=devel&part=3", "404 Not Found", self,
                            VARIABLES)
        finally:
            fixture.close()

    def test_refusals(self):
        fixture = FIXTURES["packages"]
        fixture.refused("format=sitemap&repository=nosuch", "404 Not Found", self, VARIABLES)
        fixture.refused("format=sitemap&repository=devel&part=2", "404 Not Found", self, VARIABLES)
        for variables in ({}, {"SCRIPT_NAME": "/cgi-bin/ovelyn"},
                          {"SERVER_NAME": "evil.example/x?", "SCRIPT_NAME": "/cgi-bin/ovelyn"},
                          {"SERVER_NAME": "packages.orvale.example", "SERVER_PORT": "80x",
                           "SCRIPT_NAME": "/cgi-bin/ovelyn"}):
            with self.subTest(variables=variables):
                fixture.refused("format=sitemap&repository=devel", "400 Bad Request", self,
                                variables)


if __name__ == "__main__":
    unittest.main()
