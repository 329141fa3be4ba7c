#!/usr/bin/env python3
"""Times requests answered by one lasting FastCGI process of the program against runs of the C
hello-world CGI, alternating one request and one run, and prints the medians and their ratio
for each request; then the peak and steady resident size of the process.

    fastcgi_pages.py OVELYN HELLO RUNS NAME=TARGET=QUERY_STRING ...

TARGET is the largest ratio to hello that is wanted ("-" for none), or a time such as "5ms"
that the FastCGI median should stay within. QUERY_STRING may be several query strings parted by
spaces (one page kind over many packages): the requests, timed and steady, then take them in
turn, and each hello run gets the query string of the request before it. The process is started
the FastCGI way (its standard input a listening socket) with the environment a CGI gets in
bench/run.sh, and gets the same CGI variables in each request. After the timed requests, the process answers every
request of the list over and over until it has answered STEADY_REQUESTS (default 20000) in
all: the steady resident size is the one at the end, printed with the one after the first
twentieth and the peak (VmHWM)."""
import itertools
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "api"))
from fastcgi_client import FastCgiProcess  # noqa: E402

ENVIRONMENT = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}


def hello_run(hello, query):
    pid = os.posix_spawn(hello, [hello], {**ENVIRONMENT, "QUERY_STRING": query},
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)])
    os.waitpid(pid, 0)


def fastcgi_request(process, query):
    out, err, status = process.get({"QUERY_STRING": query, "REQUEST_METHOD": "GET"})
    if status != 0 or not out:
        sys.exit(f"fastcgi_pages: status {status} for {query!r}: {err.decode(errors='replace')}")
    return out


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def verdict(median_fastcgi, median_hello, target):
    if target == "-":
        return ""
    if target.endswith("ms"):
        wanted = float(target[:-2])
        ok = median_fastcgi * 1000 <= wanted
        return f" (target {wanted:g} ms, {'ok' if ok else 'OVER'})"
    wanted = float(target)
    ok = median_fastcgi <= wanted * median_hello
    return f" (target {wanted:g}x, {'ok' if ok else 'OVER'})"


def status_kib(process, field):
    with open(f"/proc/{process.process.pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field}")


def main():
    ovelyn, hello, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    requests = [(name, target, itertools.cycle(queries.split(" ")))
                for name, target, queries in (argument.split("=", 2) for argument in sys.argv[4:])]
    process = FastCgiProcess(ovelyn, os.path.dirname(ovelyn), ENVIRONMENT)
    try:
        for name, target, queries in requests:
            for _ in range(2):  # warm-up: the schema read, the page cache
                query = next(queries)
                fastcgi_request(process, query)
                hello_run(hello, query)
            fastcgi_times, hello_times = [], []
            for _ in range(runs):
                query = next(queries)
                fastcgi_times.append(timed(lambda: fastcgi_request(process, query)))
                hello_times.append(timed(lambda: hello_run(hello, query)))
            f, h = statistics.median(fastcgi_times), statistics.median(hello_times)
            print(f"  {name:<34} fastcgi {f * 1000:8.3f} ms  hello {h * 1000:7.3f} ms  "
                  f"ratio {f / h:7.2f}{verdict(f, h, target)}")

        total = int(os.environ.get("STEADY_REQUESTS", "20000"))
        early = None
        for n in range(total):
            fastcgi_request(process, next(requests[n % len(requests)][2]))
            if n + 1 == total // 20:
                early = status_kib(process, "VmRSS")
        print(f"  one FastCGI process, {total} requests of the list above: resident "
              f"{early} kB after {total // 20}, {status_kib(process, 'VmRSS')} kB after {total} "
              f"(steady), peak {status_kib(process, 'VmHWM')} kB")
    finally:
        status, written = process.close()
        if status != 0 or written:
            print(f"  the FastCGI process ended with {status}: {written.decode(errors='replace')}")


main()
