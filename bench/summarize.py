#!/usr/bin/env python3
"""Prints the median time of each command of a hyperfine JSON export (all rounds of a command
name together) and the ratio of the subject to its yardstick.

    summarize.py RESULT.json REQUEST SUBJECT YARDSTICK TARGET [YARDSTICK TARGET ...]

The yardstick "ms" is none: its target is the subject's own median in milliseconds.
"""
import json
import statistics
import sys


def main():
    result, request, subject = sys.argv[1:4]
    pairs = sys.argv[4:]
    times = {}
    for run in json.load(open(result))["results"]:
        times.setdefault(run["command"], []).extend(run["times"])
    medians = {name: statistics.median(values) for name, values in times.items()}
    line = f"{request:<34} {subject} {medians[subject] * 1000:8.2f} ms"
    for yardstick, target in zip(pairs[::2], pairs[1::2]):
        if yardstick == "ms":
            verdict = "ok" if medians[subject] * 1000 <= float(target) else "OVER"
            line += f" (target {target} ms, {verdict})"
            continue
        ratio = medians[subject] / medians[yardstick]
        verdict = "ok" if target == "-" or ratio <= float(target) else "OVER"
        shown = "" if target == "-" else f" (target {target}, {verdict})"
        line += f" | {yardstick} {medians[yardstick] * 1000:8.2f} ms ratio {ratio:5.2f}{shown}"
    print(line)


main()
