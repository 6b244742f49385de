#!/usr/bin/env python3
"""Runs the tests of a build folder that ctest selects by label under
valgrind, each in a process of its own with the environment and working
folder ctest would give it, several at a time.

    valgrind-tests.py [--jobs N] -L REGEX BUILD

Exits non-zero when any test fails or valgrind reports a leak (definite or
indirect) or an invalid access; the end of each failure's output is shown.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

VALGRIND = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite,indirect", "--show-leak-kinds=definite,indirect"]


def selected_tests(build, label):
    """The tests ctest selects with -L label: (name, command, env, cwd)."""
    listing = subprocess.run(["ctest", "--test-dir", build, "-L", label, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = []
    for t in json.loads(listing)["tests"]:
        command = t.get("command") or []
        if not command:
            continue
        env = dict(os.environ)
        cwd = None
        for p in t.get("properties", []):
            if p["name"] == "ENVIRONMENT":
                env.update(v.split("=", 1) for v in p["value"])
            if p["name"] == "WORKING_DIRECTORY":
                cwd = p["value"]
        tests.append((t["name"], command, env, cwd))
    return tests


def run(test):
    name, command, env, cwd = test
    r = subprocess.run(VALGRIND + command, env=env, cwd=cwd, capture_output=True, text=True, timeout=600)
    return name, r.returncode, r.stdout + r.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("-L", dest="label", required=True, help="ctest label regex")
    parser.add_argument("build")
    args = parser.parse_args()
    tests = selected_tests(args.build, args.label)
    if not tests:
        print(f"valgrind: no test in {args.build} has a label matching {args.label}")
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, code, output in pool.map(run, tests):
            if code != 0:
                failed += 1
                print(f"valgrind: {name} FAILED (exit {code})\n{output[-6000:]}")
    print(f"valgrind: {len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
