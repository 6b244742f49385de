#!/usr/bin/env bash
# The emulator tests (the host emulator's own and the add-in's, which load the
# built library) under valgrind, one test per process as ctest runs them.
# Any leak (definite or indirect) or invalid access fails the stage.
set -euo pipefail
build=${KORVEL_VALGRIND_BUILD:-build/linux}
[ -d "$build" ] || { cmake --preset linux >/dev/null; cmake --build --preset linux -j "$KORVEL_JOBS"; }
ctest --test-dir "$build" --show-only=json-v1 > "$build/valgrind-tests.json"
xvfb-run -a -s "-screen 0 1280x1024x24" python3 - "$build" "$KORVEL_JOBS" <<'PY'
import concurrent.futures, json, os, subprocess, sys
build, jobs = sys.argv[1], int(sys.argv[2])
tests = []
for t in json.load(open(os.path.join(build, "valgrind-tests.json")))["tests"]:
    command = t.get("command") or []
    if not command or not any(f"/tests/{d}/" in command[0] for d in ("host", "addin")):
        continue
    env = dict(os.environ)
    cwd = None
    for p in t.get("properties", []):
        if p["name"] == "ENVIRONMENT":
            env.update(v.split("=", 1) for v in p["value"])
        if p["name"] == "WORKING_DIRECTORY":
            cwd = p["value"]
    tests.append((t["name"], command, env, cwd))
valgrind = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite,indirect", "--show-leak-kinds=definite,indirect"]
def run(test):
    name, command, env, cwd = test
    r = subprocess.run(valgrind + command, env=env, cwd=cwd, capture_output=True, text=True, timeout=600)
    return name, r.returncode, r.stdout + r.stderr
failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for name, code, output in pool.map(run, tests):
        if code != 0:
            failed += 1
            print(f"valgrind: {name} FAILED (exit {code})\n{output[-6000:]}")
print(f"valgrind: {len(tests) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
