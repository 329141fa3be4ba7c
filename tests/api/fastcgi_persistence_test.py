#!/usr/bin/env python3
"""What a FastCGI process keeps between requests stays true, and what one request leaves behind
reaches no other: a database file renamed over the old one, a warning that the next request
must write again, a changed, replaced or vanished configuration file, a request that fails or
spends the search budget, and two languages in turn. Every reply of the process is the CGI's
reply for the same files, byte for byte.

Environment: see fastcgi_replies.py."""
import os
import shutil
import sqlite3
import time
import unittest

from cgi_replies import Fixture
from fastcgi_replies import cgi_reply, start_fastcgi

PACKAGE = "format=json&repository=devel&package=foo&arch=i586"
SOURCE_PAGE = "repository=devel&package=foo"
LONG_AGO = time.time() - 60  # files older than the second in which a reply may still change


def copy_changed(original, path, *statements):
    """Writes a copy of the database `original` at `path`, changed by `statements`."""
    shutil.copyfile(original, path)
    with sqlite3.connect(path) as db:
        for statement in statements:
            db.execute(statement)
    db.close()


def stamp(generation):
    """The statement that stamps a database as written whole by the writer's run `generation`."""
    return f"PRAGMA application_id = {0x6f760000 | generation}"


def replace_file(path, write):
    """Writes a new version of `path` beside it with `write(new_path)` and renames it over the
    old one, as the writer of the databases does."""
    new = path + ".new"
    write(new)
    os.utime(new, (LONG_AGO, LONG_AGO))
    os.rename(new, path)


class PersistentProcess(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture("packages")
        self.dir = self.fixture.dir
        self.process = start_fastcgi(self.dir)

    def tearDown(self):
        status, written = self.process.close()
        self.fixture.close()
        self.assertEqual((status, written), (0, b""))

    def reply(self, query):
        """The process's reply to `query`, checked against the CGI's for the files as they are."""
        fast = self.process.get({"QUERY_STRING": query})
        self.assertEqual(fast, cgi_reply(self.dir, query), query)
        return fast

    def test_a_database_renamed_over_the_old_one_shows_at_the_next_request(self):
        database = os.path.join(self.dir, "devel-i586.db")
        self.assertIn(b'"The foo library"', self.reply(PACKAGE)[0])

        def with_new_summary(path):
            shutil.copyfile(database, path)
            with sqlite3.connect(path) as db:
                db.execute("UPDATE packages SET summary = 'The renewed foo' WHERE name = 'foo'")
            db.close()

        replace_file(database, with_new_summary)
        out = self.reply(PACKAGE)[0]
        self.assertIn(b'"The renewed foo"', out)
        self.assertNotIn(b"The foo library", out)

        os.remove(database)  # a file that vanished gives the CGI's reply for it
        self.assertNotIn(b"The renewed foo", self.reply(PACKAGE)[0])

    def test_a_database_that_vanished_and_came_back_is_read_again(self):
        database = os.path.join(self.dir, "devel-i586.db")
        shutil.copy2(database, database + ".kept")
        self.assertIn(b'"The foo library"', self.reply(PACKAGE)[0])
        os.remove(database)
        self.assertTrue(self.reply(PACKAGE)[0].startswith(b"Status: 404 "))
        os.rename(database + ".kept", database)
        self.assertIn(b'"The foo library"', self.reply(PACKAGE)[0])

    def open_files(self):
        """The files the process holds open."""
        fd_dir = f"/proc/{self.process.process.pid}/fd"
        return {os.readlink(os.path.join(fd_dir, fd)) for fd in os.listdir(fd_dir)}

    def test_a_file_that_is_not_there_keeps_no_connection_from_being_kept_and_is_read_once_there(self):
        # The versions grid of the package page asks for devel-games' x86_64 database, which the
        # fixture has not.
        binary = os.path.join(self.dir, "devel-i586.db")
        games = os.path.join(self.dir, "devel-games-x86_64.db")
        before = self.reply(PACKAGE)
        self.assertIn(binary, self.open_files())
        shutil.copy2(os.path.join(self.dir, "devel-games-i586.db"), games)
        self.assertNotEqual(self.reply(PACKAGE), before)
        self.assertIn(games, self.open_files())

    def test_a_file_of_the_same_size_and_time_but_another_inode_is_read_anew(self):
        database = os.path.join(self.dir, "devel-i586.db")
        self.assertIn(b'"The foo library"', self.reply(PACKAGE)[0])
        before = os.stat(database)
        new = database + ".new"
        copy_changed(database, new,
                     "UPDATE packages SET summary = 'The bar library' WHERE name = 'foo'")
        os.utime(new, ns=(before.st_atime_ns, before.st_mtime_ns))
        self.assertEqual(os.stat(new).st_size, before.st_size)
        os.rename(new, database)
        self.assertIn(b'"The bar library"', self.reply(PACKAGE)[0])

    def test_an_attached_database_renamed_over_or_unreadable_shows_at_the_next_request(self):
        # The package page reads its source package database attached to the page's connection.
        sources = os.path.join(self.dir, "devel-sources.db")
        kept = sources + ".kept"
        shutil.copy2(sources, kept)
        ordinary = self.reply(PACKAGE)
        self.assertIn(b'"MIT"', ordinary[0])

        replace_file(sources, lambda path: copy_changed(
            kept, path, "UPDATE sources SET license = 'ISC' WHERE name = 'foo'"))
        self.assertIn(b'"ISC"', self.reply(PACKAGE)[0])

        replace_file(sources, lambda path: write_text(path, "no database\n" * 100))
        self.assertTrue(self.reply(PACKAGE)[0].startswith(b"Status: 503 "))
        os.rename(kept, sources)  # the first file again: same size and time, another inode
        self.assertEqual(self.reply(PACKAGE), ordinary)

    def test_a_kept_file_of_another_run_than_a_newer_one_beside_it_is_not_read(self):
        binary = os.path.join(self.dir, "devel-i586.db")
        sources = os.path.join(self.dir, "devel-sources.db")
        for path in (binary, sources):
            replace_file(path, lambda new, path=path: copy_changed(path, new, stamp(1)))
        self.assertIn(b'"MIT"', self.reply(PACKAGE)[0])

        # The binary package database stays the one kept; its run is not the sources' now.
        replace_file(sources, lambda new: copy_changed(sources, new, stamp(2)))
        out, err, _ = self.reply(PACKAGE)
        self.assertIn(b"database files of two runs of the writer", err)
        self.assertNotIn(b'"MIT"', out)

    def test_a_warning_of_one_request_is_written_again_for_the_next(self):
        database = os.path.join(self.dir, "devel-i586.db")

        def of_another_layout(path):
            shutil.copyfile(database, path)
            with sqlite3.connect(path) as db:
                db.execute("PRAGMA user_version = 7")
            db.close()

        replace_file(database, of_another_layout)
        for _ in range(2):
            err = self.reply("query=foo")[1]
            self.assertIn(b"is of layout 7", err)

    def test_a_changed_configuration_shows_at_the_next_request(self):
        conf = os.path.join(self.dir, "tarnwick.conf")
        with open(conf, encoding="utf-8") as f:
            original = f.read()
        self.assertIn(b":: Orvale]]></title>", self.reply(SOURCE_PAGE)[0])

        # Rewritten in place with the same size, then renamed over: each shows at once.
        for name, change in (("Orvalf", self.rewrite_in_place), ("Vellmar", replace_file)):
            text = original.replace("DISTRIBUTION_NAME=Orvale", "DISTRIBUTION_NAME=" + name)
            change(conf, lambda path, text=text: write_text(path, text))
            self.assertIn(f":: {name}]]></title>".encode(), self.reply(SOURCE_PAGE)[0])

        os.remove(conf)
        out, err, status = self.reply(SOURCE_PAGE)
        self.assertEqual((out, status), (b"", 1))
        self.assertIn(b"Fatal error while parsing config file tarnwick.conf", err)

        replace_file(conf, lambda path: write_text(path, original))
        self.assertIn(b":: Orvale]]></title>", self.reply(SOURCE_PAGE)[0])

    def rewrite_in_place(self, path, write):
        write(path)
        # A second apart, as an edit by hand is: the file's time is what tells the change.
        modified = os.stat(path).st_mtime + 1
        os.utime(path, (modified, modified))

    def test_after_a_failed_request_or_a_spent_budget_the_replies_are_ordinary(self):
        database = os.path.join(self.dir, "devel-i586.db")
        kept = database + ".kept"
        shutil.copy2(database, kept)
        ordinary = self.reply(PACKAGE)

        replace_file(database, lambda path: write_text(path, "no database\n" * 100))
        self.assertTrue(self.reply(PACKAGE)[0].startswith(b"Status: 503 "))
        os.rename(kept, database)
        self.assertEqual(self.reply(PACKAGE), ordinary)

        for failing in ("format=bogus&query=foo",
                        "query=a b c d e f g h i j k l&search_sources=true&search_files=true"):
            self.reply(failing)
            self.assertEqual(self.reply(PACKAGE), ordinary, failing)
        self.assertIn(b"cut short", self.reply("query=a b c d e f g h i j k l")[0])
        self.assertNotIn(b"cut short", self.reply("query=foo")[0])

    def test_two_languages_in_turn_keep_their_labels_and_dates(self):
        german = ("<br>Erstellungsdatum: Di Nov 14 2023", "Herunterladen")
        french = ("<br>Date de construction: 14/11/2023", "Télécharger")
        for _ in range(2):
            for lang, own, other in (("de_DE.UTF-8", german, french),
                                     ("", (), german + french),
                                     ("fr_FR.UTF-8", french, german),
                                     ("de_DE.UTF-8;x", (), german + french)):
                page = self.reply(SOURCE_PAGE + "&lang=" + lang)[0].decode()
                for label in own:
                    self.assertIn(label, page, lang)
                for label in other:
                    self.assertNotIn(label, page, lang)


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    unittest.main()
