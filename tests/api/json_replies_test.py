#!/usr/bin/env python3
"""The JSON replies of the search, the file browser, the suggestions and the repositories, run
through the test build of the CGI over the normal and the hostile fixtures (quotes, backslashes,
control bytes, invalid UTF-8, "</script>", NULL): every reply is strict UTF-8 JSON that
validates against its schema in docs/schemas/ and holds no "</"; the hostile texts come back as
the databases hold them, with U+FFFD for what no reply may carry, null for a text the database
does not hold and "" for an empty one; and for the same request the JSON carries the rows of the
HTML page (which shows null as nothing).

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree)."""
import html
import re
import unittest
from urllib.parse import quote

from cgi_replies import FFFD, Fixture

FIXTURES = {}


def setUpModule():
    for name in ("search", "search-hostile", "filebrowser", "json-hostile"):
        FIXTURES[name] = Fixture(name)


def tearDownModule():
    for fixture in FIXTURES.values():
        fixture.close()


# Search requests (without "format"), per fixture.
SEARCHES = {
    "search": ["query=gtk", "query=gtk&search_files=true&search_sources=true",
               "query=a&search_files=true&search_sources=true&limit=2",
               "query=a&search_files=true&search_sources=true&limit=2&offset=4",
               "query=gtk&search_x86_64=true&search_orvale2=true", "query=zzz",
               "query=gtk+theme&limit=0", "query=" + "_" * 20,
               "query=/usr/bin/gtk&search_files=true", "query=/usr&search_files=true&limit=2"],
    "search-hostile": ["query=script&search_files=true&search_sources=true",
                       "query=%3Cscript%3E&search_sources=true"],
    "json-hostile": ["query=lib&search_files=true&search_sources=true",
                     "query=lib&limit=1&offset=1&search_files=true"],
}

BROWSES = {
    "filebrowser": ["/", "/usr", "/usr/bin", "/etc", "/usr/share", "/usr/nosuch/bin", "x"],
    "json-hostile": ["/", '/lib"\\<script>'],
}

SUGGESTS = {
    "search": ["g", "lib", "GTK", "", "%", "zzz"],
    "json-hostile": ["lib", 'lib"', "lib\\"],
}

FILE_KIND_WORDS = {"file": "file", "directory": "directory", "symlink": "symbolic link"}

# The rows of a search page: the package and source package rows (the download box follows
# only a binary package's row), and the capability and file rows of the sections after them.
PACKAGE_ROW = re.compile(
    r"<b>(?P<name>[^<]*)</b> (?P<vr>[^<]*)<br>(?P<summary>[^<]*)<br><br>"
    r"<div style='text-align:justify;text-justify:inter-word;font-style:italic'>"
    r"(?P<description>[^<]*)</div>"
    r"(?:<div style='display:inline;background-color:green'>&nbsp;<a href=\"(?P<download>[^\"]*)\")?")
OTHER_ROW = re.compile(r"style=\"color:black;background-color:lightblue\">(?P<name>[^<]*)</a> "
                       r"\((?P<vr>[^)<]*)\) (?P<rest>[^<]*)<br>")


def shown(text):
    """A JSON text as the page shows it: null as nothing."""
    return "" if text is None else text


def page_rows(page):
    """The rows of a search page in the order shown, their texts unescaped."""
    rows = []
    for match in PACKAGE_ROW.finditer(page):
        download = match.group("download")
        rows.append((match.start(), ("package", *(html.unescape(match.group(k)) for k in
                     ("name", "vr", "summary", "description")),
                     html.unescape(download) if download is not None else None)))
    for match in OTHER_ROW.finditer(page):
        rows.append((match.start(), ("other", *(html.unescape(match.group(k)) for k in
                     ("name", "vr", "rest")))))
    return [row for _, row in sorted(rows)]


def json_rows(reply):
    """The rows of a JSON search reply as the page shows them."""
    rows = []
    for listed in reply["lists"]:
        if listed["list"] == "directory":
            continue  # a table, as the file browser shows it: directory_entries
        for row in listed["rows"]:
            vr = shown(row["version"]) + "-" + shown(row["release"])
            if listed["list"] in ("packages", "sources"):
                rows.append(("package", shown(row["name"]), vr, shown(row["summary"]),
                             shown(row["description"]), row.get("download")))
            elif listed["list"] == "provides":
                rows.append(("other", shown(row["name"]), vr,
                             "provides " + shown(row["capability"])))
            else:
                path = row["path"] if row["path"] is not None else "(path unknown)"
                rows.append(("other", shown(row["name"]), vr,
                             "provides " + FILE_KIND_WORDS[row["kind"]] + " " + path))
    return rows


def directory_entries(entries):
    """The entries of a JSON directory as table_rows gives them."""
    return [(shown(e.get("owner")), shown(e.get("group")), e.get("permissions", ""),
             shown(e["name"]), " ".join(map(shown, e["providers"]))) for e in entries]


def table_rows(page):
    """The rows of a file browser page: owner, group, permissions, name, providers."""
    rows = []
    for row in re.findall(r"<tr>(.*?)</tr>", page):
        cells = [re.sub(r"<[^>]*>", "", cell) for cell in re.findall(r"<td[^>]*>(.*?)</td>", row)]
        providers = re.sub(r"^Provider\(s\): ", "", cells[4])
        rows.append(tuple(html.unescape(cell) for cell in cells[:4]) + (html.unescape(providers),))
    return rows


def breadcrumbs(page):
    return [html.unescape(name) for name in re.findall(r"/<a href='[^']*'>([^<]*)</a>", page)]


class SearchJson(unittest.TestCase):
    def test_every_reply_validates_and_shows_the_rows_of_the_page(self):
        for name, queries in SEARCHES.items():
            for query in queries:
                with self.subTest(fixture=name, query=query):
                    fixture = FIXTURES[name]
                    reply = fixture.json(query + "&format=json", "search", self)
                    page, status = fixture.page(query, self)
                    self.assertEqual(json_rows(reply), page_rows(page))
                    shown = sum(len(listed["rows"]) for listed in reply["lists"])
                    self.assertEqual([listed["shown"] for listed in reply["lists"]],
                                     [len(listed["rows"]) for listed in reply["lists"]])
                    self.assertEqual(reply["shown"], shown)
                    self.assertRegex(status, r"^%d result\(s\) (found|shown)\." % shown)
                    linked = [int(o) for o in re.findall(r"&offset=(\d+)", status)]
                    pages = reply["paging"]["pages"]
                    self.assertEqual([p["offset"] for p in pages
                                      if p["page"] != reply["paging"]["page"]], linked)
                    self.assertEqual(reply["cut_short"], "cut short" in page)

    def test_hostile_texts_come_back_as_stored_or_as_replacement_characters(self):
        reply = FIXTURES["json-hostile"].json(
            "query=lib&search_files=true&search_sources=true&format=json", "search", self)
        packages = {row["name"]: row for row in reply["lists"][0]["rows"]}
        hostile = packages['lib"q\\</script>']
        self.assertEqual(hostile["version"], '1\\"')
        self.assertEqual(hostile["release"], "1" + FFFD)
        self.assertEqual(hostile["summary"], 'sum "\\u0022\\')  # cut at the NUL byte
        self.assertEqual(hostile["description"],
                         "line\ntab\tcr\resc" + FFFD + "del\x7fsep\u2028\u2029</script><!--")
        self.assertEqual(hostile["download"],
                         'http://download.orvale.example/"\\devel/RPMS.i586/lib"q.rpm')
        self.assertIn("lib" + FFFD + "bad" + FFFD + FFFD, packages)
        self.assertEqual(packages["lib" + FFFD + "bad" + FFFD + FFFD]["summary"],
                         "caf\u00e9 " + FFFD * 3 + " " + FFFD * 2)
        self.assertEqual(reply["lists"][0]["repository"], "devel")
        sources = {row["name"]: row for listed in reply["lists"] if listed["list"] == "sources"
                   for row in listed["rows"]}
        self.assertEqual(sources['lib"q\\src</script>']["url"], 'http://evil.example/"\\</script>')
        self.assertEqual(sources['lib"q\\src</script>']["license"], 'GPL"\\' + FFFD)

    def test_a_text_the_database_does_not_hold_is_null_and_an_empty_one_empty(self):
        reply = FIXTURES["json-hostile"].json(
            "query=libnull&search_files=true&search_sources=true&format=json", "search", self)
        rows = {listed["list"]: listed["rows"] for listed in reply["lists"]}
        self.assertEqual(rows["packages"], [{
            "name": "libnull", "version": None, "release": "", "summary": None,
            "description": None, "group": None, "license": None, "url": None,  # no source row
            "download": 'http://download.orvale.example/"\\devel/RPMS.i586/libnull--.i586.rpm'}])
        self.assertEqual(rows["files"], [{"name": "libnull", "version": None, "release": "",
                                          "kind": "file", "path": "/libnullfile"}])
        self.assertEqual(rows["sources"], [{
            "name": "libnullsrc", "version": "1", "release": "1", "summary": "",
            "description": "Nothing held.", "group": None, "license": None, "url": None}])

    def test_a_path_search_lists_the_directory_it_names_as_the_page_does(self):
        query = "query=/usr&search_files=true"
        reply = FIXTURES["search"].json(query + "&format=json", "search", self)
        page, _ = FIXTURES["search"].page(query, self)
        directories = [listed for listed in reply["lists"] if listed["list"] == "directory"]
        self.assertEqual([(d["repository"], d["arch"], d["path"]) for d in directories],
                         [("devel", "i586", "/usr")])
        self.assertEqual([e["path"] for e in directories[0]["rows"]],
                         ["/usr/bin", "/usr/lib", "/usr/share"])
        self.assertEqual(directory_entries(directories[0]["rows"]), table_rows(page))

    def test_a_search_beyond_the_bounds_is_cut_short(self):
        reply = FIXTURES["search"].json("query=" + "_" * 20 + "&format=json", "search", self)
        self.assertTrue(reply["cut_short"])
        self.assertEqual(reply["shown"], 0)


class FileBrowserJson(unittest.TestCase):
    def test_every_reply_validates_and_shows_the_entries_of_the_page(self):
        for name, paths in BROWSES.items():
            for path in paths:
                with self.subTest(fixture=name, path=path):
                    fixture = FIXTURES[name]
                    query = "repository=devel&arch=i586&path=" + quote(path, safe="/")
                    reply = fixture.json(query + "&format=json", "filebrowser", self)
                    page, _ = fixture.page(query, self)
                    if "nosuch" in path:
                        # JSON shows where the walk ended; the page, that the path is not there.
                        self.assertEqual(reply["path"], path.replace("/nosuch", ""))
                        self.assertIn("ovelyn-not-found", page)
                        continue
                    self.assertEqual(directory_entries(reply["entries"]), table_rows(page))
                    self.assertEqual([c["name"] for c in reply["breadcrumbs"]], breadcrumbs(page))
                    self.assertEqual(reply["path"],
                                     "/" + "/".join(c["name"] for c in reply["breadcrumbs"]))

    def test_hostile_entries_come_back_as_stored_or_as_replacement_characters(self):
        reply = FIXTURES["json-hostile"].json(
            "repository=devel&arch=i586&path=" + quote('/lib"\\<script>') + "&format=json",
            "filebrowser", self)
        self.assertEqual(reply["path"], '/lib"\\<script>')
        entries = {entry["name"]: entry for entry in reply["entries"]}
        self.assertEqual(sorted(entries), ["libf" + FFFD * 2 + '"\\', "liblink\u2028",
                                           "libunowned"])
        odd = entries["libf" + FFFD * 2 + '"\\']
        self.assertEqual((odd["owner"], odd["group"], odd["permissions"], odd["mode"]),
                         ('us"er\\</script>', "gr" + FFFD + "oup", "-rwxr-xr-x", 0o100755))
        self.assertEqual(odd["providers"], ['lib"q\\</script>', "libplain"])
        self.assertEqual(entries["liblink\u2028"]["kind"], "symlink")
        self.assertEqual(entries["libunowned"],
                         {"name": "libunowned", "path": '/lib"\\<script>/libunowned',
                          "kind": "directory", "providers": []})


class Suggestions(unittest.TestCase):
    def test_names_that_begin_with_the_text(self):
        for name, texts in SUGGESTS.items():
            for text in texts:
                with self.subTest(fixture=name, text=text):
                    reply = FIXTURES[name].json("format=suggest&query=" + quote(text),
                                                "suggest", self)
                    self.assertEqual(reply[0], text)
                    for suggested in reply[1]:
                        self.assertTrue(suggested.lower().startswith(text.lower()), suggested)
                    self.assertEqual(len(set(reply[1])), len(reply[1]))

    def test_the_search_repositories_and_architectures_are_the_sources(self):
        search = FIXTURES["search"]
        everything = search.json("format=suggest&query=g&search_x86_64=true&search_orvale2=true",
                                 "suggest", self)[1]
        default = search.json("format=suggest&query=g", "suggest", self)[1]
        self.assertTrue(set(default) <= set(everything))
        for text, expected in (("gtk", ["gtk", "gtk-devel", "gtk2", "gtk2-devel-docs"]),
                               ("%", []), ("", [])):
            with self.subTest(text=text):
                self.assertEqual(search.json("format=suggest&query=" + quote(text), "suggest",
                                             self)[1], expected)

    def test_hostile_names_and_at_most_ten(self):
        hostile = FIXTURES["json-hostile"]
        self.assertEqual(hostile.json("format=suggest&query=lib", "suggest", self),
                         ["lib", ['lib"q\\</script>'] + ["libm%02d" % n for n in range(1, 10)]])
        self.assertEqual(hostile.json("format=suggest&query=" + quote('lib"'), "suggest",
                                      self)[1], ['lib"q\\</script>'])
        self.assertEqual(hostile.json("format=suggest&query=lib%C3", "suggest", self),
                         ["lib" + FFFD, ["lib" + FFFD + "bad" + FFFD * 2]])


class RepositoriesJson(unittest.TestCase):
    def test_the_configured_repositories_in_their_order_with_their_architectures(self):
        for query in ("format=json", "format=json&searchbox=true&lang=de_DE.UTF-8"):
            with self.subTest(query=query):
                self.assertEqual(FIXTURES["search"].json(query, "repositories", self), {
                    "repositories": [{"tag": "orvale3", "archs": ["i586"]},
                                     {"tag": "devel", "archs": ["i586", "x86_64", "sparc"]},
                                     {"tag": "orvale3extras", "archs": ["i586"]}]})

if __name__ == "__main__":
    unittest.main()
