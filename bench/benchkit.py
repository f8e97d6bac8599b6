"""Helpers shared by the measuring scripts in bench/ (compare-match, report): standard library only."""

import os
import statistics
import subprocess
import sys
import time

TIME = "/usr/bin/time"


def timed_run(command, stdin_path):
    """Wall time in seconds and peak RSS in bytes of one run of `command` reading `stdin_path`.

    The peak RSS comes from /usr/bin/time, a small parent: the kernel carries a process's peak RSS
    across exec, so a child of this script would report at least the script's own.
    """
    if sys.platform == "darwin":
        timed = [TIME, "-l"] + command
    else:
        timed = [TIME, "-f", "maxrss %M"] + command
    with open(stdin_path, "rb") as source, open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        result = subprocess.run(timed, stdin=source, stdout=sink, stderr=subprocess.PIPE, text=True)
        elapsed = time.perf_counter() - start
    if result.returncode not in (0, 1):  # 1: nothing matched
        raise SystemExit(f"{command[0]} failed with status {result.returncode}: {result.stderr}")
    for line in result.stderr.splitlines():
        words = line.split()
        if sys.platform == "darwin" and line.strip().endswith("maximum resident set size"):
            return elapsed, int(words[0])
        if sys.platform != "darwin" and len(words) == 2 and words[0] == "maxrss":
            return elapsed, int(words[1]) * 1024
    raise SystemExit(f"no peak RSS in the output of {TIME}: {result.stderr}")


def summary(values):
    """(median, min, max) of a non-empty list."""
    return statistics.median(values), min(values), max(values)


def generate_titles(vantor_match, count, path):
    """Writes `count` generated grocery titles to `path` unless it is there already."""
    if not os.path.exists(path):
        with open(path, "wb") as out:
            subprocess.run([vantor_match, f"--generate={count}"], stdout=out, check=True)
    return path


def compare_batch(vantor_match, fzf, folder, counts, queries, runs, threads=0, report=None):
    """Times vantor-match against `fzf --filter` on the same files, the two in turns.

    Returns one dict per (count, query): times in ms and peak RSS in MiB for "vantor" and "fzf",
    each a list over the runs. `report(row)` is called after each row.
    """
    rows = []
    for count in counts:
        path = generate_titles(vantor_match, count, os.path.join(folder, f"titles_{count}.txt"))
        for query in queries:
            commands = {"vantor": [vantor_match, f"--threads={threads}", query], "fzf": [fzf, f"--filter={query}"]}
            for command in commands.values():
                timed_run(command, path)  # the file in the page cache, the binaries loaded
            row = {"count": count, "query": query, "ms": {"vantor": [], "fzf": []}, "mib": {"vantor": [], "fzf": []}}
            for run in range(runs):
                order = ["vantor", "fzf"] if run % 2 == 0 else ["fzf", "vantor"]
                for name in order:
                    elapsed, peak = timed_run(commands[name], path)
                    row["ms"][name].append(elapsed * 1000)
                    row["mib"][name].append(peak / (1024 * 1024))
            rows.append(row)
            if report:
                report(row)
    return rows
