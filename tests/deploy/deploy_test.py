#!/usr/bin/env python3
"""The multi-machine deployment on this machine's loopback: a writer directory that ovelyn-index
writes, two copies of it kept by deploy/refresh-copies.sh (rsync --delay-updates), backend 1
(lighttpd with the program as a CGI) and backend 2 (nginx with the program over FastCGI, started
by spawn-fcgi) each serving its own copy, and nginx in front balancing over them and caching
(deploy/*.conf.in, as docs/deployment.md shows them).

Under a bounded load of concurrent clients (a Zipf mix over package pages, searches, $latest$ and
the file browser, a quarter of the requests conditional as a browser's are), ovelyn-index
rewrites one of the two repositories with a changed package and the copies are refreshed ten times. Checked:
every reply complete and well-formed (XML, JSON, Atom), no request failing while files are
swapped, and no backend failing either; after the last refresh, both backends serve the new data
at once with one ETag for both copies, and the cache within max-age. Prints the cache's hit ratio,
the 304 counts and the backends' request counts.

usage: deploy_test.py --cgi TEST_CGI --indexer OVELYN_INDEX --packages DIR --seconds N
                      --max-age N [--clients N] [--keep DIR]
(DIR of --packages: what tests/deploy/build_packages.sh builds.)"""
import argparse
import collections
import http.client
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFRESHES = 10
UNREADABLE = "cannot be read just now"
ARCHES = ("i586", "x86_64")
PACKAGES = ["pkg%02d" % n for n in range(1, 13)]
NEW_DATA = "repository=devel&package=serial&format=json"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, what):
    for _ in range(200):
        if process.poll() is not None:
            raise RuntimeError("%s ended at once (status %s)" % (what, process.returncode))
        try:
            socket.create_connection(("127.0.0.1", port), 1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("%s did not come up on port %d" % (what, port))


def template(name, out, **values):
    with open(os.path.join(ROOT, "deploy", name), encoding="utf-8") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace("@%s@" % key, str(value))
    assert "@" not in text.replace("@@", ""), (name, text)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def configuration(repodb):
    """Two repositories: "devel", which every refresh changes, and "stable", which none does."""
    text = "[defaults]\nDISTRIBUTION_NAME = Orvale\nURL_SEARCH_PREFIX = /\nARCHS = i586 x86_64\n"
    for tag in ("stable", "devel"):
        text += ("\n[%s]\nDESCRIPTION = Orvale %s\nREPOSITORY_DIR = %s/%s/\nDOWNLOAD_PREFIX = "
                 "/download/\nDOWNLOAD_DIR = %s\nSHOWFILE_PREFIX = /show/\n"
                 % (tag, tag, repodb, tag, tag))
    return text


def zipf_mix():
    """The query strings of the load, most asked first, with their Zipf weights (1/rank)."""
    queries = [NEW_DATA]
    for name in PACKAGES[:6]:
        queries += ["repository=devel&package=%s" % name, "repository=stable&package=%s" % name,
                    "query=%s" % name]
    queries += ["query=%24latest%24devel", "repository=devel&arch=i586&path=/usr/bin",
                "query=%24latest%24devel&format=atom", "query=pkg&format=json",
                "repository=devel&package=serial", "query=serial&format=json"]
    for name in PACKAGES:
        queries += ["repository=devel&package=%s&arch=x86_64" % name,
                    "repository=devel&package=%s&format=json" % name,
                    "repository=devel&arch=x86_64&path=/usr/share/%s" % name,
                    "repository=stable&package=%s&arch=i586" % name,
                    "query=%s&search_files=true" % name,
                    "query=%s&format=suggest" % name[:5]]
    queries += ["query=%24latest%24devel&format=json", "repository=devel&arch=i586&path=/"]
    # The reply that shows the new data is among the most asked, so that the cache holds it.
    queries[0], queries[4] = queries[4], queries[0]
    return queries, [1.0 / rank for rank in range(1, len(queries) + 1)]


def check_reply(status, headers, body, conditional):
    """Why the reply is not complete and well-formed, or None."""
    if status == 304:
        return None if conditional and body == b"" else "unasked or non-empty 304"
    if status != 200:
        return "status %d" % status
    length = headers.get("Content-Length")
    if length is not None and int(length) != len(body):
        return "body of %d bytes, Content-Length %s" % (len(body), length)
    kind = headers.get("Content-Type", "")
    text = body.decode("utf-8")
    if UNREADABLE in text:
        return "databases unreadable"
    try:
        if kind.startswith("application/json"):
            json.loads(text)
        elif kind.startswith("text/xml") or kind.startswith("application/atom+xml"):
            ET.fromstring(body)
        else:
            return "content type %r" % kind
    except ValueError as e:
        return "malformed: %s" % e
    return None


class Load:
    """Clients asking the front for the Zipf mix until stopped, each on its own connection."""

    def __init__(self, port, clients, seed):
        self.port = port
        self.queries, self.weights = zipf_mix()
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.counts = collections.Counter()
        self.failures = []
        self.threads = [threading.Thread(target=self.client, args=(random.Random(seed + i),),
                                         daemon=True)
                        for i in range(clients)]

    def start(self):
        for t in self.threads:
            t.start()

    def finish(self):
        self.stop.set()
        for t in self.threads:
            t.join()

    def client(self, rng):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        validators = {}
        while not self.stop.is_set():
            query = rng.choices(self.queries, self.weights)[0]
            headers = {}
            conditional = query in validators and rng.random() < 0.25
            if conditional:
                headers = validators[query]
            try:
                connection.request("GET", "/cgi-bin/ovelyn?" + query, headers=headers)
                response = connection.getresponse()
                body = response.read()
            except (OSError, http.client.HTTPException) as e:
                self.record(query, "request failed: %r" % e, None)
                connection.close()
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
                continue
            problem = check_reply(response.status, response.headers, body, conditional)
            self.record(query, problem, response.status)
            kept = {k: response.headers[v] for k, v in (("If-None-Match", "ETag"),
                                                        ("If-Modified-Since", "Last-Modified"))
                    if response.headers.get(v)}
            if response.status == 200 and kept:
                validators[query] = kept
        connection.close()

    def record(self, query, problem, status):
        with self.lock:
            self.counts["requests"] += 1
            self.counts["status %s" % status] += 1
            if problem:
                self.failures.append((query, problem))


def get(port, query, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    try:
        connection.request("GET", "/cgi-bin/ovelyn?" + query, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.headers, response.read()
    finally:
        connection.close()


def serial_version(port):
    status, _, body = get(port, NEW_DATA)
    return json.loads(body)["head"]["version"] if status == 200 else None


class Deployment:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.processes = []
        self.pid_files = []
        self.writer = os.path.join(work, "writer", "repodb")
        self.copies = [os.path.join(work, "copy%d" % n, "repodb") for n in (1, 2)]
        self.logs = os.path.join(work, "log")
        self.run_dir = os.path.join(work, "run")
        for d in [self.writer, self.logs, self.run_dir] + self.copies:
            os.makedirs(d, exist_ok=True)
        self.writer_config = os.path.join(work, "writer", "tarnwick.conf")
        with open(self.writer_config, "w", encoding="utf-8") as f:
            f.write(configuration(self.writer))
        self.serial = 0
        self.copied = collections.Counter()
        for tag, parts in (("stable", ["base"]), ("devel", ["base", "serial-0"])):
            for part in parts:
                shutil.copytree(os.path.join(args.packages, part), os.path.join(self.writer, tag),
                                dirs_exist_ok=True)
        self.refresh()

    def refresh(self, tags=()):
        """ovelyn-index over the writer's directory (the repositories `tags`, or all), as the
        upload hook runs it, then the copies brought up to it."""
        subprocess.run([self.args.indexer, "--config", self.writer_config, "--quiet", "--update"]
                       + list(tags), check=True, env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
        # As rsync copies to another machine (the delta of each changed file, not the whole of
        # it), with the figures of what it sent.
        copied = subprocess.run(
            [os.path.join(ROOT, "deploy", "refresh-copies.sh"), self.writer + "/"]
            + [c + "/" for c in self.copies], check=True, stdout=subprocess.PIPE, text=True,
            env=dict(os.environ, RSYNC_OPTIONS="--no-whole-file --stats"))
        for line in copied.stdout.splitlines():
            for figure in ("Literal data", "Total transferred file size"):
                if line.startswith(figure + ": "):
                    self.copied[figure] += int(line.split()[-2].replace(",", ""))

    def next_serial(self):
        """The repository with the next version of "serial" in place of the one it holds."""
        repository = os.path.join(self.writer, "devel")
        for folder in ("RPMS.i586", "RPMS.x86_64", "SRPMS.base"):
            for name in os.listdir(os.path.join(repository, folder)):
                if name.startswith("serial-"):
                    os.remove(os.path.join(repository, folder, name))
        self.serial += 1
        shutil.copytree(os.path.join(self.args.packages, "serial-%d" % self.serial), repository,
                        dirs_exist_ok=True)

    def backend_site(self, n):
        """The program and its configuration, which names copy n."""
        htdocs = os.path.join(self.work, "backend%d" % n, "htdocs")
        os.makedirs(os.path.join(htdocs, "cgi-bin"), exist_ok=True)
        shutil.copy(self.args.cgi, os.path.join(htdocs, "cgi-bin", "ovelyn"))
        # The test build of the program reads tarnwick.conf from its working directory, which
        # is that of the program for both ways of running it here.
        with open(os.path.join(htdocs, "cgi-bin", "tarnwick.conf"), "w", encoding="utf-8") as f:
            f.write(configuration(self.copies[n - 1]))
        return htdocs

    def log(self, name):
        return open(os.path.join(self.logs, name), "ab")

    def start(self, process, port, what):
        self.processes.append(process)
        wait_for_port(port, process, what)

    def start_all(self):
        globals_ = "daemon off;" + (" user root root;" if os.getuid() == 0 else "")
        max_age = self.args.max_age
        self.ports = [free_port() for _ in range(3)]

        htdocs = self.backend_site(1)
        conf = os.path.join(self.run_dir, "lighttpd-backend.conf")
        template("lighttpd-backend.conf.in", conf, HTDOCS=htdocs, LOG_DIR=self.logs,
                 MAX_AGE=max_age)
        self.start(subprocess.Popen(["lighttpd", "-D", "-f", conf],
                                    env=dict(os.environ, OVELYN_BACKEND_PORT=str(self.ports[0])),
                                    stdout=self.log("lighttpd.out"),
                                    stderr=self.log("lighttpd.out")),
                   self.ports[0], "lighttpd backend")

        htdocs = self.backend_site(2)
        fcgi_socket = os.path.join(self.run_dir, "ovelyn.socket")
        pids = os.path.join(self.run_dir, "spawn-fcgi.pids")
        self.pid_files.append(pids)
        subprocess.run(["spawn-fcgi", "-s", fcgi_socket, "-M", "0600", "-F", "4", "-P", pids,
                        "-d", os.path.join(htdocs, "cgi-bin"), "--",
                        os.path.join(htdocs, "cgi-bin", "ovelyn")],
                       check=True, stdout=subprocess.DEVNULL,
                       env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
        conf = os.path.join(self.run_dir, "nginx-backend.conf")
        template("nginx-backend.conf.in", conf, PORT=self.ports[1], SOCKET=fcgi_socket,
                 LOG_DIR=self.logs, RUN_DIR=self.run_dir, MAX_AGE=max_age)
        self.start(subprocess.Popen(["nginx", "-e", os.path.join(self.logs, "nginx-startup.log"),
                                     "-c", conf, "-g", globals_]),
                   self.ports[1], "nginx backend")

        conf = os.path.join(self.run_dir, "nginx-cache.conf")
        template("nginx-cache.conf.in", conf, PORT=self.ports[2], BACKEND1_PORT=self.ports[0],
                 BACKEND2_PORT=self.ports[1], LOG_DIR=self.logs, RUN_DIR=self.run_dir)
        self.start(subprocess.Popen(["nginx", "-e", os.path.join(self.logs, "nginx-startup.log"),
                                     "-c", conf, "-g", globals_]),
                   self.ports[2], "nginx cache")

    def stop_all(self):
        for process in reversed(self.processes):
            process.terminate()
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        for pids in self.pid_files:
            if os.path.exists(pids):
                for pid in open(pids).read().split():
                    try:
                        os.kill(int(pid), signal.SIGTERM)
                    except ProcessLookupError:
                        pass

    def cache_log(self):
        counts = collections.Counter()
        backend = {"127.0.0.1:%d" % self.ports[0]: "backend 1 (lighttpd, CGI)",
                   "127.0.0.1:%d" % self.ports[1]: "backend 2 (nginx, FastCGI)"}
        with open(os.path.join(self.logs, "nginx-cache-access.log")) as f:
            for line in f:
                cache_status, status, addresses, upstream_statuses = line.strip().split("|")
                counts["cache " + cache_status] += 1
                counts["to clients " + status] += 1
                counts["tries " + str(len(addresses.split(",")))] += 1
                for address, upstream in zip(addresses.split(","), upstream_statuses.split(",")):
                    address, upstream = address.strip(), upstream.strip()
                    if address in backend:
                        counts[backend[address]] += 1
                        counts["from backends " + upstream] += 1
        return counts


def main():
    parser = argparse.ArgumentParser()
    for option in ("--cgi", "--indexer", "--packages"):
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--max-age", type=int, required=True)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--keep", help="work in this directory and leave it")
    args = parser.parse_args()
    # Stopped from outside (a test driver's timeout), the servers are stopped as well.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    work = args.keep or tempfile.mkdtemp(prefix="ovelyn-deploy-")
    failures = []
    deployment = Deployment(args, work)
    load = None
    try:
        deployment.start_all()
        cache_port = deployment.ports[2]
        load = Load(cache_port, args.clients, seed=args.max_age)
        started = time.monotonic()
        load.start()
        refresh_seconds = []
        for _ in range(REFRESHES):
            time.sleep(args.seconds / REFRESHES)
            deployment.next_serial()
            began = time.monotonic()
            if not refresh_seconds:
                deployment.copied.clear()  # the figures of the refreshes alone
            deployment.refresh(["devel"])
            refresh_seconds.append(time.monotonic() - began)
        refreshed = time.monotonic()
        load.finish()
        elapsed = refreshed - started
        failures += ["%s: %s" % f for f in load.failures[:10]]
        if load.failures:
            failures.append("%d of %d requests failed" % (len(load.failures),
                                                          load.counts["requests"]))

        # The new data: at once from both backends, with one ETag for both copies; from the
        # cache within max-age of the last refresh.
        version = str(deployment.serial)
        for port in deployment.ports[:2]:
            if serial_version(port) != version:
                failures.append("backend on port %d: not version %s" % (port, version))
        while serial_version(cache_port) != version:
            if time.monotonic() - refreshed > args.max_age + 1:
                break
            time.sleep(0.05)
        new_data_after = time.monotonic() - refreshed
        if serial_version(cache_port) != version:
            failures.append("the cache still serves version %s %.1f s after the last refresh"
                            % (serial_version(cache_port), new_data_after))

        # Once the files are a second old, the replies have validators, and the two copies the
        # same ones.
        time.sleep(max(0.0, refreshed + 1.1 - time.monotonic()))
        tags = [get(port, NEW_DATA)[1].get("ETag") for port in deployment.ports[:2]]
        if tags[0] is None or tags[0] != tags[1]:
            failures.append("the copies' ETags: %s" % tags)

        counts = deployment.cache_log()
        bad = {k: v for k, v in counts.items()
               if k.startswith("from backends ") and k not in ("from backends 200",
                                                               "from backends 304")}
        if bad:
            failures.append("backend replies that failed: %s" % bad)
        cached = sum(v for k, v in counts.items() if k.startswith("cache ") and k != "cache -")
        hits = counts["cache HIT"] + counts["cache UPDATING"] + counts["cache STALE"]
        print("deployment: max-age %d s, %d clients, %.1f s, %d refreshes (%.2f s each on average)"
              % (args.max_age, args.clients, elapsed, REFRESHES,
                 sum(refresh_seconds) / len(refresh_seconds)))
        print("  requests: %d (%.0f/s), failed: %d" % (load.counts["requests"],
                                                       load.counts["requests"] / elapsed,
                                                       len(load.failures)))
        print("  cache: hit ratio %.3f (HIT %d, UPDATING %d, STALE %d, REVALIDATED %d, "
              "EXPIRED %d, MISS %d, not cacheable %d)"
              % (hits / max(cached, 1), counts["cache HIT"], counts["cache UPDATING"],
                 counts["cache STALE"], counts["cache REVALIDATED"], counts["cache EXPIRED"],
                 counts["cache MISS"], counts["cache -"]))
        print("  304: %d from the backends to the cache, %d from the cache to the clients"
              % (counts["from backends 304"], counts["to clients 304"]))
        print("  backend requests: %d to backend 1 (lighttpd, CGI), %d to backend 2 (nginx, "
              "FastCGI)" % (counts["backend 1 (lighttpd, CGI)"],
                            counts["backend 2 (nginx, FastCGI)"]))
        print("  new data at the cache %.2f s after the last refresh" % new_data_after)
        path = os.path.join(deployment.copies[0], "devel")
        sizes = sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path)
                    if f.endswith(".db"))
        per_copy = 2 * REFRESHES
        print("  copies: the databases of the repository rewritten %d bytes; each refresh of a "
              "copy changed %d bytes of files and sent %d bytes of them (rsync's literal data)"
              % (sizes, deployment.copied["Total transferred file size"] / per_copy,
                 deployment.copied["Literal data"] / per_copy))
    finally:
        if load:
            load.stop.set()
        deployment.stop_all()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
