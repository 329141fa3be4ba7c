#!/usr/bin/env python3
"""The documents of format=html, run through the test build of the CGI over the normal fixtures
and the hostile ones (quotes, "<script>", "]]>", invalid UTF-8 in names and texts): starting
from each view (the form, searches, page links, package pages, latest builds, the file browser),
every document reached by its plain links is fetched. Each parses as a whole HTML document
(doctype, one title, one canonical link, elements closed in order), carries no script (no
script element, no event attribute, no "javascript:" address), and each of its "?" links is a
document of the site that opens (a package link opens that package's page, so the names travel
through the links unharmed). The form, sent as a browser sends it, searches; Last-Modified and
304 work as for the other formats.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree)."""
import html.parser
import unittest
from urllib.parse import parse_qsl, unquote_to_bytes, urlencode

from cgi_replies import Fixture

FIXTURES = {}
# Fixtures that hold no package database: their links to packages (the file browser's providers)
# open pages that find nothing.
WITHOUT_PACKAGE_DATABASES = {"filebrowser"}

# The first documents of each fixture; the test follows their links from there.
START = {
    "packages": ["format=html", "query=foo&format=html", "query=foo&limit=2&format=html",
                 "repository=devel&package=foo&arch=i586&format=html",
                 "repository=devel&package=foo&format=html",
                 "repository=devel&package=nosuch&format=html"],
    "special": ["query=$latest$devel&format=html", "query=$latest$orvale3&format=html"],
    "filebrowser": ["repository=devel&arch=i586&path=/&format=html"],
    "packages-hostile": ["query=evil&format=html",
                         "repository=devel&package=evil&arch=i586&format=html"],
    "search-hostile": ["query=script&format=html&search_sources=true&search_files=true"],
    "pages-json-hostile": ["query=$latest$devel&format=html", "query=h&format=html"],
}
MOST_DOCUMENTS = 150  # per fixture: enough to reach every kind of view and name of the fixtures

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# Elements whose end tag HTML lets the next sibling or the parent's end imply.
OPTIONAL_END = {"p", "li", "td", "th", "tr", "option"}
CLOSES_P = {"div", "p", "table", "h1", "h2", "h3", "hr", "pre", "form", "ul", "ol", "header",
            "nav", "main"}


class Document(html.parser.HTMLParser):
    """A document parsed: its faults of structure, links, title, canonical address, heading and
    form fields."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.faults = []
        self.stack = []
        self.doctype = None
        self.tags = []
        self.links = []          # href of every <a>
        self.canonical = []
        self.titles = []
        self.headings = []
        self.fields = []         # (type, name, value, checked) of the form's inputs
        self.in_title = self.in_heading = False
        self.feed(text)
        self.close()
        if any(tag not in OPTIONAL_END for tag in self.stack):
            self.faults.append("left open: %s" % self.stack)

    def handle_decl(self, decl):
        if self.doctype is None and not self.tags:
            self.doctype = decl

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        values = dict(attrs)
        for name, value in attrs:
            if name.startswith("on"):
                self.faults.append("event attribute %s=%r" % (name, value))
            if name in ("href", "src", "action") and (value or "").lower().strip().startswith(
                    ("javascript:", "data:")):
                self.faults.append("script address %r" % value)
        if tag == "script":
            self.faults.append("script element")
        if tag == "a" and "href" in values:
            self.links.append(values["href"])
        if tag == "link" and values.get("rel") == "canonical":
            self.canonical.append(values.get("href"))
        if tag == "input":
            self.fields.append((values.get("type"), values.get("name"), values.get("value"),
                                "checked" in values))
        self.in_title = self.in_title or tag == "title"
        if tag == "h1":
            self.in_heading = True
            self.headings.append("")
        if tag in VOID:
            return
        if self.stack and self.stack[-1] == "p" and tag in CLOSES_P:
            self.stack.pop()
        if tag in ("td", "th", "tr"):
            while self.stack and self.stack[-1] in {"td", "th"} | ({"tr"} if tag == "tr" else set()):
                self.stack.pop()
        self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if tag == "title":
            self.in_title = False
        if tag == "h1":
            self.in_heading = False
        while self.stack and self.stack[-1] != tag and self.stack[-1] in OPTIONAL_END:
            self.stack.pop()
        if not self.stack or self.stack[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.stack[-1:] or "nothing"))
            return
        self.stack.pop()

    def handle_data(self, data):
        if self.in_title:
            self.titles.append(data)
        if self.in_heading:
            self.headings[-1] += data


def request_of(link):
    """The query string of a "?" link."""
    return link[1:]


def pairs(query):
    """The pairs of a query string as the CGI reads them, values percent-decoded."""
    return [(key, unquote_to_bytes(value).decode("utf-8", "replace"))
            for key, _, value in (pair.partition("=") for pair in query.split("&") if pair)]


def setUpModule():
    for name in START:
        FIXTURES[name] = Fixture(name)


def tearDownModule():
    for fixture in FIXTURES.values():
        fixture.close()


class Documents(unittest.TestCase):

    def document(self, fixture, query):
        """The document of `query`, parsed and checked as every document must be."""
        header, body = fixture.get(query, self)
        self.assertEqual(header[0], "Content-Type: text/html;charset=utf-8", (query, header))
        self.assertTrue(all(line.startswith("Last-Modified: ") for line in header[1:]), header)
        text = body.decode("utf-8")  # strict: invalid UTF-8 raises
        self.assertTrue(text.startswith("<!DOCTYPE html>\n<html lang=\""), text[:100])
        document = Document(text)
        self.assertEqual(document.faults, [], query)
        self.assertEqual(document.doctype, "DOCTYPE html", query)
        self.assertEqual(len(document.canonical), 1, query)
        self.assertEqual(document.tags.count("title"), 1, query)
        self.assertEqual(document.tags.count("main"), 1, query)
        self.assertEqual(document.tags.count("form"), 1, query)
        self.assertLessEqual(len(document.headings), 1, query)  # one top heading
        self.assertNotIn("ovelyn_request", text, query)
        return document

    def test_every_document_reached_by_links_is_whole_and_its_links_open(self):
        for name, start in START.items():
            fixture = FIXTURES[name]
            with self.subTest(fixture=name):
                seen = set(start)
                waiting = list(start)
                fetched = 0
                while waiting and fetched < MOST_DOCUMENTS:
                    query = waiting.pop(0)
                    document = self.document(fixture, query)
                    fetched += 1
                    asked = dict(pairs(query))
                    if "package" in asked and asked["package"] != "nosuch" and \
                            name not in WITHOUT_PACKAGE_DATABASES:
                        # A link to a package opens its page: the name went through unharmed.
                        self.assertIn(asked["package"], document.headings[0], query)
                    for link in document.links:
                        if not link.startswith("?"):
                            # downloads, spec files, home pages: addresses of their own, never
                            # the in-page anchor that the page's script links use
                            self.assertRegex(link, r"^(https?://|ftp://|/)", query)
                            continue
                        self.assertIn(("format", "html"), pairs(request_of(link)), link)
                        if request_of(link) not in seen:
                            seen.add(request_of(link))
                            waiting.append(request_of(link))
                self.assertGreater(fetched, len(start), name)  # the links led somewhere

    def test_the_hostile_texts_come_as_text(self):
        fixture = FIXTURES["search-hostile"]
        document = self.document(fixture, START["search-hostile"][0])
        # The page is whole: nothing after a "]]>" in a text was lost.
        text = fixture.get(START["search-hostile"][0], self)[1].decode()
        self.assertIn("x&quot;'&lt;script&gt;]]&gt;", text)
        self.assertIn("</main>\n</body>\n</html>\n", text)
        self.assertEqual(document.faults, [])
        page = self.document(FIXTURES["packages-hostile"],
                             "repository=devel&package=" + urlencode({"": "ev\"il'<script>]]>"})[1:] +
                             "&arch=i586&format=html")
        self.assertIn("ev\"il'<script>]]>", page.headings[0])

    def test_hostile_requests_stay_text(self):
        hostile = "\"'><script>]]>&x=%"
        cases = [("packages", {"query": hostile}, "query", hostile),
                 ("packages", {"query": "$" + hostile}, "query", "$" + hostile),
                 ("filebrowser", {"repository": "devel", "arch": "i586", "path": "/" + hostile},
                  None, None),
                 ("packages", {"repository": "devel", "package": hostile}, None, None)]
        for name, keys, field, value in cases:
            with self.subTest(keys=keys):
                document = self.document(FIXTURES[name], urlencode({**keys, "format": "html"}))
                if field:
                    self.assertIn(("search", field, value, False), document.fields)
                    self.assertIn(value, document.titles[0])

    def test_canonical_address_is_the_view_in_the_document_format(self):
        fixture = FIXTURES["packages"]
        cases = [
            ("repository=devel&package=foo&arch=i586&format=html&searchbox=true",
             "?repository=devel&package=foo&arch=i586&format=html"),
            ("format=html&package=foo&repository=devel",
             "?repository=devel&package=foo&format=html"),
            ("query=foo&offset=10&format=html", "?query=foo&limit=10&offset=10&format=html"),
            ("format=html&lang=de_DE.UTF-8", "?format=html&lang=de_DE.UTF-8"),
        ]
        for query, canonical in cases:
            with self.subTest(query=query):
                self.assertEqual(self.document(fixture, query).canonical, [canonical])
        header, body = fixture.get("repository=devel&package=foo&format=html", self,
                                   variables={"SERVER_NAME": "packages.orvale.example",
                                              "HTTPS": "on", "SCRIPT_NAME": "/cgi-bin/ovelyn"})
        self.assertEqual(Document(body.decode()).canonical,
                         ["https://packages.orvale.example/cgi-bin/ovelyn"
                          "?repository=devel&package=foo&format=html"])

    def test_links_keep_the_language(self):
        document = self.document(FIXTURES["packages"], "query=foo&format=html&lang=de_DE.UTF-8")
        self.assertIn('<html lang="de-DE">',
                      FIXTURES["packages"].get("format=html&lang=de_DE.UTF-8", self)[1].decode())
        views = [link for link in document.links if link.startswith("?")]
        self.assertTrue(views)
        for link in views:
            self.assertIn(("lang", "de_DE.UTF-8"), pairs(request_of(link)), link)

    def test_the_form_searches_as_a_browser_sends_it(self):
        fixture = FIXTURES["packages"]
        form = self.document(fixture, "format=html")
        sent = []
        for kind, name, value, checked in form.fields:
            if name == "query":
                value = "foo"
            elif name == "search_devel":
                value = "true" if kind == "hidden" else None  # devel stays on
            elif kind == "checkbox" and not checked:
                continue
            if value is not None:
                sent.append((name, value))
        reply = self.document(fixture, urlencode(sent))
        self.assertIn("?repository=devel&package=foo&arch=i586&format=html", reply.links)
        # A box left empty turns off a repository that is searched by default.
        unticked = [(name, value) for name, value in sent if name != "search_devel"]
        unticked.append(("search_devel", "false"))
        reply = self.document(fixture, urlencode(unticked))
        self.assertNotIn("?repository=devel&package=foo&arch=i586&format=html", reply.links)

    def test_last_modified_and_not_modified(self):
        fixture = FIXTURES["packages"]
        query = "repository=devel&package=foo&arch=i586&format=html"
        header, _ = fixture.get(query, self)
        modified = [line for line in header if line.startswith("Last-Modified: ")]
        self.assertEqual(len(modified), 1, header)
        header, body = fixture.get(query, self, if_modified_since=modified[0][15:])
        self.assertEqual(header[0], "Status: 304 Not Modified")
        self.assertEqual(body, b"")

    def test_an_unknown_repository_is_not_found(self):
        FIXTURES["packages"].refused("repository=nosuch&package=foo&format=html",
                                     "404 Not Found", self)


if __name__ == "__main__":
    unittest.main()
