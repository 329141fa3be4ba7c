#!/usr/bin/env python3
"""Sends requests to a local web server from several processes at once, each over one kept-alive
connection, for a fixed time, going round a list of request paths; prints the requests answered
per second (all processes together) and fails when any answer is not "200 OK".

    http_load.py PORT SECONDS PROCESSES PATH [PATH ...]
"""
import http.client
import multiprocessing
import sys
import time


def worker(port, seconds, paths, start, results):
    connection = http.client.HTTPConnection("127.0.0.1", port)
    count = failed = 0
    index = start
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        connection.request("GET", paths[index % len(paths)])
        response = connection.getresponse()
        response.read()
        if response.status != 200:
            failed += 1
        count += 1
        index += 1
    results.put((count, failed))


def main():
    port, seconds, processes = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    paths = sys.argv[4:]
    results = multiprocessing.Queue()
    workers = [multiprocessing.Process(target=worker, args=(port, seconds, paths, i, results))
               for i in range(processes)]
    began = time.monotonic()
    for w in workers:
        w.start()
    answers = [results.get() for _ in workers]
    for w in workers:
        w.join()
    elapsed = time.monotonic() - began
    count = sum(a[0] for a in answers)
    failed = sum(a[1] for a in answers)
    print(f"{count / elapsed:.1f}")
    if failed:
        sys.exit(f"http_load: {failed} of {count} answers were not 200 OK")


main()
