#!/usr/bin/env python3
"""The JSON replies of the binary and source package pages and of the latest builds, and the
Atom feed of the latest builds, run through the test build of the CGI over the normal fixtures
and the hostile ones (quotes, backslashes, control bytes, invalid UTF-8, "</script>", "]]>"):
every JSON reply validates against its schema in docs/schemas/; the feed parses with
feedparser without its error flag and validates against the Atom RELAX NG schema
(tests/api/atom.rnc, with jing); and for the same request the JSON carries what the HTML page
shows, section by section and line by line, and the feed the same lines.

Environment: OVELYN_TEST_CGI (the CGI), OVELYN_HOLD_FIXTURE (tests/api/hold_fixture),
OVELYN_SOURCE_DIR (the source tree)."""
import calendar
import html
import os
import re
import subprocess
import tempfile
import time
import unittest
from urllib.parse import quote, unquote

import feedparser

from cgi_replies import FFFD, SOURCE_DIR, Fixture

ATOM_SCHEMA = os.path.join(SOURCE_DIR, "tests", "api", "atom.rnc")
UNKNOWN = "(unknown)"

FIXTURES = {}


def setUpModule():
    for name in ("special", "packages", "packages-hostile", "pages-json-hostile"):
        FIXTURES[name] = Fixture(name)


def tearDownModule():
    for fixture in FIXTURES.values():
        fixture.close()


def package_query(repository, name, arch=None):
    query = "repository=%s&package=%s" % (repository, quote(name, safe=""))
    return query + ("&arch=" + arch if arch else "")


# The requests of each page, per fixture: binary packages as (repository, name, arch), source
# packages as (repository, name), latest builds by repository.
BINARY_PAGES = {
    "packages": [("devel", "foo", "i586"), ("devel", "bar", "i586"), ("devel", "lonely", "i586"),
                 ("devel", "foo", "x86_64"), ("orvale3", "foo", "i586"),
                 ("devel-contrib", "foo-gui", "i586")],
    "packages-hostile": [("devel", "evil", "i586"), ("devel", "ev\"il'<script>]]>", "i586")],
    "pages-json-hostile": [("devel", 'h"q\\</script>', "i586"), ("devel", "companion\\", "i586"),
                           ("devel", b"bad\xc3pkg", "i586")],
}
SOURCE_PAGES = {
    "packages": [("devel", "foo"), ("devel", "bar"), ("devel", "lonely"), ("orvale3", "foo")],
    "packages-hostile": [("devel", "evil")],
    "pages-json-hostile": [("devel", 'h"q\\</script>')],
}
LATEST = {
    "special": ["devel", "orvale3", "orvale2"],
    "pages-json-hostile": ["devel", "orvale3"],
}


def shown(text):
    """A text as the pages show it: the placeholder for an absent one."""
    return UNKNOWN if text is None else text


def human_date(seconds):
    return time.strftime("%a %b %d %Y", time.gmtime(seconds))


def human_size(size):
    for unit, power in (("TB", 4), ("GB", 3), ("MB", 2), ("KB", 1)):
        if size >= 1024 ** power:
            return "%.2f %s" % (size / 1024 ** power, unit)
    return "%d B" % size


def dependency_text(dependency):
    """A dependency as the pages show it: name, then the signs and the version when given."""
    return shown(dependency["name"]) + dependency["sign"] + dependency["version"]


def text_of(fragment):
    """The text of an HTML fragment: its line breaks as line feeds, its markup out, unescaped."""
    return html.unescape(re.sub(r"<[^>]*>", "", fragment.replace("<br>\n", "\n")))


def section(page, start, end):
    """The text between `start` and the next `end` (a pattern), or None when `start` is absent."""
    found = re.search(re.escape(start) + "(.*?)(?:" + end + ")", page, re.S)
    return found.group(1) if found else None


def link_texts(fragment):
    return [html.unescape(text) for text in re.findall(r"<a [^>]*>([^<]*)</a>", fragment or "")]


def listed(fragment):
    """The items of a " item item" list."""
    return [html.unescape(item) for item in (fragment or "").split(" ")[1:]]


def request_of(script_argument):
    """The keys and values of the request a link's ovelyn_request argument asks for, with the
    control characters that JSON texts show as U+FFFD shown so too (the link keeps them)."""
    text = html.unescape(re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)),
                                script_argument))
    return dict((key, re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", FFFD, unquote(value)))
                for key, value in (pair.split("=", 1) for pair in text.split("&")))


DEPENDENCY_ITEM = re.compile(
    r" (?:<a href=#reply onclick='ovelyn_request\(\"(?P<link>[^\"]*)\"\)'>(?P<linked>[^<]*)</a>)?"
    r"(?P<rest>[^ <]*)(?: \(<a href=#reply onclick='ovelyn_request\(\"(?P<search>[^\"]*)\"\)'>"
    r"and (?P<more>\d+) more</a>\))?")


def dependency_items(fragment):
    """The items of a dependency list: each as shown, the request its link asks for (None for
    plain text), and the request and number of its "and N more" link (None without one)."""
    return [(html.unescape((m.group("linked") or "") + m.group("rest")),
             request_of(m.group("link")) if m.group("link") else None,
             (request_of(m.group("search")), int(m.group("more"))) if m.group("more") else None)
            for m in DEPENDENCY_ITEM.finditer(fragment or "")]


def versions_of(page):
    """The versions grid: its columns, and per row the repository and each cell's request,
    text and mark."""
    table = section(page, "<table class=\"ovelynversions\">", "</table>")
    if table is None:
        return None
    cell = re.compile(r"(?:<a href=#reply onclick='ovelyn_request\(\"([^\"]*)\"\)'>([^<]*)</a>)?"
                      r"(?:<br>)?(?:<small>([^<]*)</small>)?")
    rows = []
    for repository, cells in re.findall(r"<tr><th scope=\"row\">([^<]*)</th>(.*?)</tr>", table):
        shown_cells = []
        for content in re.findall(r"<td>(.*?)</td>", cells):
            link, build, mark = cell.fullmatch(content).groups()
            shown_cells.append((request_of(link) if link else None, html.unescape(build or ""),
                                html.unescape(mark or "")))
        rows.append((html.unescape(repository), shown_cells))
    return ([html.unescape(a) for a in re.findall(r"<th scope=\"col\">([^<]*)</th>", table)][1:],
            rows)


MARK_TEXTS = {None: "", "newer": "newer than %s", "older": "older than %s",
              "needs_port": "needs port"}


def json_versions(versions, source_package=None):
    """The grid of a JSON reply as the page shows it; cells link to the source package page of
    `source_package` when given."""
    def cell(repository, c):
        if c["package"] is None:
            request = None
        elif source_package is not None:
            request = {"repository": repository, "package": source_package}
        else:
            request = {"repository": repository, "package": c["package"], "arch": c["arch"]}
        mark = MARK_TEXTS[c["mark"]]
        return (request, "" if c["package"] is None else
                shown(c["version"]) + "-" + shown(c["release"]),
                mark % c["compared_with"] if "%s" in mark else mark)
    return (versions["archs"], [(row["repository"], [cell(row["repository"], c)
                                                     for c in row["cells"]])
                                for row in versions["rows"]])


def json_requirement(requirement):
    """A requirement of a JSON reply as the page lists it (dependency_items)."""
    provider = requirement["provider"]
    if provider is None:
        return (dependency_text(requirement), None, None)
    more = provider["more"]
    return (dependency_text(requirement),
            {"repository": provider["repository"], "package": provider["name"],
             "arch": provider["arch"]},
            ({"query": requirement["name"]}, more) if more else None)


def json_provided(dependency):
    return (dependency_text(dependency),
            None if dependency["name"] is None else {"query": dependency["name"]}, None)


def head_of(page):
    """The tag boxes and the head of a package page."""
    boxes = re.match(r"<hr><br><div style='display:inline;color:white;background-color:"
                     r"(?:green|red)'> (?P<arch>[^<]*) </div>&nbsp;<div [^>]*> (?P<tag>[^<]*) "
                     r"</div>&nbsp;<div [^>]*>&nbsp(?P<group>[^<]*)&nbsp;</div>&nbsp;<div [^>]*>"
                     r"&nbsp(?P<license>[^<]*)&nbsp;</div>", page)
    head = re.search(r"<h1><img [^>]*>&nbsp;(?P<title>[^<]*)</h1>Version: (?P<vr>[^<]*)<br>"
                     r"URL: (?P<url>.*?)<br>Size: (?P<size>[^<]*)", page)
    assert boxes and head, page[:400]
    return {"boxes": tuple(html.unescape(boxes.group(k)) for k in ("arch", "tag", "group",
                                                                   "license")),
            "title": html.unescape(head.group("title")), "vr": html.unescape(head.group("vr")),
            "url": text_of(head.group("url")), "size": head.group("size")}


def expected_head(head, arch):
    return {"boxes": (arch, head["repository"], head["group"] or "", head["license"] or ""),
            "title": shown(head["name"]) + " - " + shown(head["summary"]),
            "vr": shown(head["version"]) + "-" + shown(head["release"]),
            "url": shown(head["url"]), "size": human_size(head["size"])}


def description_of(page):
    return text_of(section(page, "font-style:italic'>", "</div>"))


def download_of(page):
    return html.unescape(re.search(r"background-color:(?:green|red)'>&nbsp;<a href=\"([^\"]*)\"",
                                   page).group(1))


def binary_page_facts(page):
    """What a binary package page shows, section by section."""
    facts = {"head": head_of(page),
             "related": link_texts(section(page, "<br>Related packages:",
                                           "<br>(?:<br><div|<table)")),
             "versions": versions_of(page),
             "description": description_of(page), "download": download_of(page)}
    details = section(page, "<b>Developers details:</b>", "$")
    source = section(details, "<br>Source package: ", "<br>Specfile")
    spec = re.search(r"<br>Specfile: <a href=\"([^\"]*)\"", details)
    facts["developer"] = (link_texts(source)[0] if "<a " in source else text_of(source),
                          html.unescape(spec.group(1)) if spec else None,
                          text_of(section(details, "<br>Maintainer: ", "<br>")),
                          text_of(section(details, "<br>Build date: ", "<br>|$")))
    facts["Obsoletes"] = listed(section(page, "<br><br>Obsoletes:", "<br>|$"))
    for label in ("Provides", "Requires"):
        facts[label] = dependency_items(section(page, "<br><br>%s:" % label, "<br>|$"))
    for label in ("Required in", "Build required in"):
        facts[label] = [
            (html.unescape(repository),
             [(html.unescape(name), html.unescape(requirement) if requirement else None)
              for name, requirement in re.findall(r"<a [^>]*>([^<]*)</a>(?:\(requires ([^)]*)\))?",
                                                  rows)])
            for repository, rows in re.findall(r"<br><br>%s ([^<]*) by:(.*?)(?=<br>|$)" % label,
                                               page, re.S)]
    table = section(page, "<br><br>Files list:<br><table>", "</table>")
    facts["files"] = None if table is None else [
        tuple(text_of(cell) for cell in re.findall(r"<td[^>]*>(.*?)</td>", row))
        for row in re.findall(r"<tr>(.*?)</tr>", table)]
    return facts


def binary_json_facts(reply, package):
    """The same facts from a JSON reply, as the page would show them."""
    developer = reply["developer"]
    buildtime = developer["buildtime"]
    facts = {"head": expected_head(reply["head"], reply["head"]["arch"]),
             "related": ["%s(%s)" % (shown(r["name"]), r["arch"]) for r in reply["related"]],
             "versions": json_versions(reply["versions"]),
             "description": shown(reply["description"]), "download": reply["download"],
             "developer": (shown(developer["source_package"]), developer["spec_file"],
                           shown(developer["maintainer"]),
                           UNKNOWN if buildtime is None else human_date(buildtime))}
    facts["Obsoletes"] = [dependency_text(d) for d in reply["obsoletes"]]
    facts["Provides"] = [json_provided(d) for d in reply["provides"]]
    facts["Requires"] = [json_requirement(r) for r in reply["requires"]]
    for label, key in (("Required in", "required_by"), ("Build required in", "build_required_by")):
        facts[label] = [
            (listed_in["repository"],
             [(shown(d["name"]), shown(package) + d["sign"] + d["version"] if d["version"] else
               None) for d in listed_in["packages"]])
            for listed_in in reply[key]]
    facts["files"] = None if reply["files"] is None else [
        (shown(f["owner"]), shown(f["group"]), f["permissions"], shown(f["path"]))
        for f in reply["files"]]
    return facts


def source_page_facts(page):
    details = section(page, "<b>Developers details:</b>", "$")
    return {"head": head_of(page),
            "built": link_texts(section(page, "<br>Built packages:", "<br>(?:<br><div|<table)")),
            "versions": versions_of(page),
            "description": description_of(page), "download": download_of(page),
            "developer": (text_of(section(details, "<br>Maintainer: ", "<br>")),
                          text_of(section(details, "<br>Build date: ", "<br>"))),
            "sources": listed(section(page, "<br><br>Source files:", "<br>")),
            "patches": listed(section(page, "<br><br>Patches:", "<br>")),
            "requirements": dependency_items(section(page, "<br><br>Build requirements:",
                                                     "<br>")),
            "changelog": [tuple(html.unescape(part) for part in entry) for entry in re.findall(
                r"([^<>]*) - ([^<>]*) \(([^<>]*)\)<br><pre>(.*?)</pre>",
                section(page, "<br><br>Changelog:<br>", "$"), re.S)]}


def source_json_facts(reply):
    return {"head": expected_head(reply["head"], "Source"),
            "built": ["%s(%s)" % (shown(b["name"]), b["arch"]) for b in reply["built"]],
            "versions": json_versions(reply["versions"], reply["head"]["name"]),
            "description": shown(reply["description"]), "download": reply["download"],
            "developer": (shown(reply["developer"]["maintainer"]),
                          human_date(reply["developer"]["buildtime"])),
            "sources": [shown(s) for s in reply["source_files"]],
            "patches": [shown(p) for p in reply["patches"]],
            "requirements": [json_requirement(r) for r in reply["build_requires"]],
            "changelog": [(human_date(e["time"]), shown(e["author"]), shown(e["release"]),
                           shown(e["text"])) for e in reply["changelog"]]}


LATEST_LINE = re.compile(
    r"<img class=\"ovelynimg14\" src=\"[^\"]*/(?P<icon>pkgup|pkg)\.png\""
    r"(?: title=\"(?P<updates>[^\"]*)\")? width=\"14\" height=\"14\">&nbsp;(?P<date>[^ ]*) "
    r"<img class=\"ovelynimg12\" [^>]*>&nbsp;<b><a href='(?P<link>[^']*)' style=\"color:black\" "
    r"target='ovelyn' title=\"(?P<summary>[^\"]*)\">(?P<name>[^<]*)</a></b> (?P<vr>[^<]*)"
    r"(?:<img class=\"ovelynimg14\" src=\"[^\"]*/warning-icon\.png\" title=\"(?P<warning>[^\"]*)\""
    r" width=\"14\" height=\"14\">)?<br>")


def latest_page_lines(page):
    lines = [{key: html.unescape(value) if value is not None else None
              for key, value in match.groupdict().items()} for match in LATEST_LINE.finditer(page)]
    assert "".join(m.group(0) for m in LATEST_LINE.finditer(page)) == page, page[:300]
    return lines


def start_of_year():
    return calendar.timegm((time.gmtime().tm_year, 1, 1, 0, 0, 0))


def updates_text(build):
    """The package icon's tooltip, made from the JSON facts."""
    text = ""
    if build["upstream"]:
        last = build["upstream"][-1]
        text = "Updates %s(%s,%s-%s)\n" % (last["name"], last["repository"], last["version"],
                                           last["release"])
    text += "\nPackages for: " + "".join("%s(%d) " % (a["arch"], a["built"])
                                         for a in build["archs"] if a["built"] > 0) + "\n"
    if build["latest_changes"] is not None:
        text += "\nLatest changes:" + "".join(
            "\n%s - %s (%s)\n%s" % (human_date(c["time"]), c["author"], c["release"], c["text"])
            for c in build["latest_changes"]) + "\n"
    return text


def warning_lines(build):
    """The warning icon's lines, made from the JSON facts, each ending in its line feed."""
    upstream = {u["repository"]: u for u in build["upstream"]}
    lines = []
    for warning in build["warnings"]:
        if warning["kind"] == "needs_port":
            lines.append("Needs port to %s\n" % warning["arch"])
        elif warning["kind"] == "same_as_upstream":
            lines.append("Has same version as upstream package in %s\n" % warning["repository"])
        else:
            parent = upstream[warning["repository"]]
            lines.append("Has older version than upstream package in %s (%d:%s-%s <= %d:%s-%s)\n"
                         % (warning["repository"], build["epoch"], build["version"],
                            build["release"], parent["epoch"], parent["version"],
                            parent["release"]))
    return lines


def warning_tooltip(build):
    # The same-version warning ends without a line feed in the tooltip.
    return "".join(line[:-1] if line.startswith("Has same") else line
                   for line in warning_lines(build))


class PackagePagesJson(unittest.TestCase):
    def test_binary_package_reply_validates_and_shows_every_section_of_the_page(self):
        for name, pages in BINARY_PAGES.items():
            for repository, package, arch in pages:
                with self.subTest(fixture=name, package=package, arch=arch):
                    fixture = FIXTURES[name]
                    query = package_query(repository, package, arch)
                    reply = fixture.json(query + "&format=json", "binarypackage", self)
                    page = fixture.element(query, self)
                    self.assertEqual(binary_json_facts(reply, reply["head"]["name"]),
                                     binary_page_facts(page))

    def test_source_package_reply_validates_and_shows_every_section_of_the_page(self):
        for name, pages in SOURCE_PAGES.items():
            for repository, package in pages:
                with self.subTest(fixture=name, package=package):
                    fixture = FIXTURES[name]
                    query = package_query(repository, package)
                    reply = fixture.json(query + "&format=json", "sourcepackage", self)
                    page = fixture.element(query, self)
                    self.assertEqual(source_json_facts(reply), source_page_facts(page))

    def test_hostile_texts_come_back_as_stored_or_as_replacement_characters(self):
        fixture = FIXTURES["pages-json-hostile"]
        binary = fixture.json(package_query("devel", 'h"q\\</script>', "i586") + "&format=json",
                              "binarypackage", self)
        self.assertEqual(binary["head"]["summary"], 'sum "\\u0022\\')  # cut at the NUL byte
        self.assertEqual(binary["head"]["release"], "1" + FFFD)
        self.assertEqual(binary["head"]["size"], 4294967296)
        self.assertEqual(binary["description"], "line\ntab\tcr\resc" + FFFD +
                         "sep\u2028\u2029</script><!--" + FFFD)
        self.assertEqual(binary["download"], 'http://download.orvale.example/"\\devel</script>'
                         '/RPMS.i586/h"q\\</script>.rpm')
        self.assertEqual(binary["obsoletes"],
                         [{"name": 'old"\\</script>', "sign": "<=", "version": "<1\\>"}])
        self.assertEqual(binary["required_by"], [{"repository": "devel", "packages": [
            {"name": "companion\\", "sign": ">=", "version": "0</script>"}]}])
        self.assertEqual(binary["files"][1], {
            "owner": 'u"\\</script>', "group": "g" + FFFD, "mode": 0o104755,
            "permissions": "-rwsr-xr-x", "path": '/usr/f"\\</script>' + FFFD * 2})
        source = fixture.json(package_query("devel", 'h"q\\</script>') + "&format=json",
                              "sourcepackage", self)
        self.assertEqual(source["changelog"][0]["text"], '- fix "\\</script>\n- ]]> and ')
        self.assertEqual(source["patches"], ["p" + FFFD + '"\\.patch'])
        self.assertEqual(source["build_requires"][1], {"name": "plain" + FFFD, "sign": "",
                                                       "version": "", "provider": None})

    def test_a_package_the_reply_cannot_show_is_a_404_with_a_reason(self):
        for name, query in (("packages", package_query("devel", "nosuch", "i586")),
                            ("packages", package_query("devel", "nosuch")),
                            ("packages", package_query("devel", "foo", "arm")),
                            ("packages", package_query("nosuch", "foo", "i586"))):
            with self.subTest(query=query):
                FIXTURES[name].refused(query + "&format=json", "404 Not Found", self)


class LatestBuilds(unittest.TestCase):
    def test_json_reply_validates_and_shows_every_line_and_tooltip_of_the_page(self):
        for name, tags in LATEST.items():
            for tag in tags:
                with self.subTest(fixture=name, tag=tag):
                    fixture = FIXTURES[name]
                    query = "query=" + quote("$latest$" + tag)
                    reply = fixture.json(query + "&format=json", "latest", self)
                    self.assertEqual(reply["repository"], tag)
                    lines = latest_page_lines(fixture.element(query, self))
                    self.assertEqual(len(lines), len(reply["builds"]))
                    times = [build["buildtime"] for build in reply["builds"]]
                    self.assertEqual(times, sorted(times, reverse=True))
                    year = start_of_year()
                    for line, build in zip(lines, reply["builds"]):
                        when = time.gmtime(build["buildtime"])
                        self.assertEqual(line, {
                            "icon": "pkgup" if build["upstream"] else "pkg",
                            "updates": updates_text(build) if build["upstream"] else None,
                            "date": time.strftime("%Y/%m/%d" if build["buildtime"] < year
                                                  else "%m/%d", when),
                            "link": build["link"], "summary": build["summary"] or "",
                            "name": build["name"],
                            "vr": "%s-%s" % (build["version"], build["release"]),
                            "warning": warning_tooltip(build) or None})

    def test_the_counts_comparisons_and_warnings_of_the_special_fixture(self):
        reply = FIXTURES["special"].json("query=%24latest%24devel&format=json", "latest", self)
        builds = {build["name"]: build for build in reply["builds"]}
        self.assertEqual([(u["repository"], u["comparison"]) for u in builds["both"]["upstream"]],
                         [("orvale2", "newer"), ("orvale3", "newer")])
        self.assertEqual([(a["arch"], a["built"], a["built_upstream"], a["needs_port"])
                          for a in builds["both"]["archs"]],
                         [("i586", 1, 3, False), ("x86_64", 0, 1, True)])
        self.assertEqual(builds["both"]["warnings"], [{"kind": "needs_port", "arch": "x86_64"}])
        self.assertEqual(builds["older"]["warnings"],
                         [{"kind": "older_than_upstream", "repository": "orvale3"}])
        self.assertEqual(builds["same"]["latest_changes"], [])
        self.assertEqual(builds["plain"]["upstream"], [])
        self.assertEqual(len(builds["newer"]["latest_changes"]), 2)

    def test_a_list_the_reply_cannot_make_is_refused_with_a_reason(self):
        special = FIXTURES["special"]
        for query, status in (("query=%24latest%24nosuch&format=json", "404 Not Found"),
                              ("query=%24latest%24nosuch&format=atom", "404 Not Found"),
                              ("query=%24latest%24missing&format=atom", "404 Not Found"),
                              ("query=%24foo&format=atom", "400 Bad Request")):
            with self.subTest(query=query):
                special.refused(query, status, self)
        # any other "$" query is a search, in JSON too
        special.json("query=%24foo&format=json", "search", self)


class LatestBuildsFeed(unittest.TestCase):
    def feed(self, fixture, tag):
        header, body = fixture.get("query=" + quote("$latest$" + tag) + "&format=atom", self)
        self.assertEqual(header[0], "Content-Type: application/atom+xml;charset=utf-8")
        self.assertRegex(header[1], r"^Last-Modified: \w{3}, \d\d \w{3} \d{4} [\d:]{8} GMT$")
        self.assertEqual(len(header), 2, header)
        with tempfile.NamedTemporaryFile(suffix=".xml") as document:
            document.write(body)
            document.flush()
            check = subprocess.run(["jing", "-c", ATOM_SCHEMA, document.name],
                                   capture_output=True, text=True)
            self.assertEqual((check.returncode, check.stdout), (0, ""), body[:300])
        parsed = feedparser.parse(body)
        self.assertFalse(parsed.bozo, parsed.get("bozo_exception"))
        return parsed

    def test_the_feed_is_valid_atom_with_the_lines_of_the_list(self):
        for name, tags in LATEST.items():
            for tag in tags:
                with self.subTest(fixture=name, tag=tag):
                    fixture = FIXTURES[name]
                    feed = self.feed(fixture, tag)
                    builds = fixture.json("query=" + quote("$latest$" + tag) + "&format=json",
                                          "latest", self)["builds"]
                    self.assertEqual(len(feed.entries), len(builds))
                    self.assertEqual(len({entry.id for entry in feed.entries}), len(builds))
                    self.assertIn(tag, feed.feed.title)
                    if builds:
                        self.assertEqual(calendar.timegm(feed.feed.updated_parsed),
                                         builds[0]["buildtime"])
                    for entry, build in zip(feed.entries, builds):
                        self.assertEqual(entry.title, "%s %s-%s" % (build["name"],
                                                                    build["version"],
                                                                    build["release"]))
                        self.assertEqual(calendar.timegm(entry.updated_parsed),
                                         build["buildtime"])
                        self.assertEqual(entry.link, build["link"])
                        self.assertEqual(entry.summary, build["summary"] or "")
                        content = entry.content[0]
                        self.assertEqual(content.type, "text/plain")
                        for piece in [updates_text(build).split("\nLatest changes:")[0]] + \
                                warning_lines(build):
                            self.assertIn(piece.strip("\n"), content.value)
                        for change in build["latest_changes"] or []:
                            # feedparser strips the white space (U+2028 too) at the end
                            self.assertIn("%s - %s (%s)\n%s" % (
                                human_date(change["time"]), change["author"], change["release"],
                                change["text"].rstrip()), content.value)

    def test_a_poller_that_has_the_feed_gets_304_until_a_database_changes(self):
        fixture = FIXTURES["special"]
        query = "query=%24latest%24devel&format=atom"
        header, _ = fixture.get(query, self)
        modified = header[1][len("Last-Modified: "):]
        newest = calendar.timegm(time.strptime(modified, "%a, %d %b %Y %H:%M:%S GMT"))
        before = time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime(newest - 1))
        self.assertEqual(fixture.get(query, self, modified),
                         (["Status: 304 Not Modified", header[1]], b""))
        self.assertEqual(fixture.get(query, self, before)[0], header)

    def test_the_feed_is_the_same_from_one_request_to_the_next(self):
        fixture = FIXTURES["special"]
        query = "query=%24latest%24devel&format=atom"
        self.assertEqual(fixture.get(query, self)[1], fixture.get(query, self)[1])
        feed = self.feed(fixture, "devel")
        self.assertEqual(feed.feed.id, "urn:ovelyn:devel:latest")
        self.assertEqual(feed.entries[0].id, "urn:ovelyn:devel:newer:2.0-1:1700000000")
        self.assertEqual(feed.feed.author, "Orvale")


if __name__ == "__main__":
    unittest.main()
