"""Runs under scripts/with-wine (WINEPREFIX set, wineserver persistent): see bench/run."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
REG = r"C:\windows\system32\reg.exe"
SETUP_ROOT = r"HKLM\SOFTWARE\Microsoft\NET Framework Setup"
FULL = SETUP_ROOT + r"\NDP\v4\Full"
PROGRAM = "build/win64/kestrel.exe"
BARE = "build/win64/bench/kestrel_bare.exe"
SHIPPED = "build/win32/kestrel.exe"
TARGET_RATIO = 1.10
TARGET_KB = 256


def reg(*args, check=True):
    # From a clean folder: Wine would take a reg.exe in the current one first.
    with tempfile.TemporaryDirectory() as clean:
        result = subprocess.run([WINE, REG, *args], cwd=clean, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if check and result.returncode != 0:
        sys.exit(f"bench: reg {' '.join(args)} failed ({result.returncode})")
    return result.returncode == 0


def run_once(exe):
    start = time.perf_counter()
    rc = subprocess.run([WINE, exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if rc != 0:
        sys.exit(f"bench: {exe} ended with {rc}, expected 0 (the found path)")
    return elapsed


def main():
    runs = int(sys.argv[1])
    saved = None
    if reg("query", SETUP_ROOT, check=False):
        # The prefix has setup keys of its own: keep them aside for the run.
        saved = os.path.join(tempfile.mkdtemp(), "setup.reg")
        reg("export", SETUP_ROOT, "Z:" + saved.replace("/", "\\"), "/y")
        reg("delete", SETUP_ROOT, "/f")
    reg("add", FULL, "/v", "Version", "/d", "4.0.30319", "/f")
    try:
        for exe in (PROGRAM, BARE):  # warm the file cache and the server
            for _ in range(3):
                run_once(exe)
        times = {PROGRAM: [], BARE: []}
        for _ in range(runs):
            for exe in (PROGRAM, BARE):
                times[exe].append(run_once(exe))
    finally:
        reg("delete", SETUP_ROOT, "/f", check=False)
        if saved:
            reg("import", "Z:" + saved.replace("/", "\\"))

    program = statistics.median(times[PROGRAM])
    bare = statistics.median(times[BARE])
    ratio = program / bare
    size = os.path.getsize(SHIPPED)
    print(f"runs each:        {runs} (alternating)")
    print(f"kestrel.exe:      median {program * 1000:.1f} ms "
          f"(min {min(times[PROGRAM]) * 1000:.1f}, max {max(times[PROGRAM]) * 1000:.1f})")
    print(f"bare program:     median {bare * 1000:.1f} ms "
          f"(min {min(times[BARE]) * 1000:.1f}, max {max(times[BARE]) * 1000:.1f})")
    print(f"ratio of medians: {ratio:.3f} (target {TARGET_RATIO:.2f} or less: "
          f"{'met' if ratio <= TARGET_RATIO else 'MISSED'})")
    print(f"shipped {SHIPPED}: {size} bytes = {size / 1024:.1f} KB (target {TARGET_KB} KB "
          f"or less: {'met' if size <= TARGET_KB * 1024 else 'MISSED'})")


if __name__ == "__main__":
    main()
