#!/usr/bin/env python3
"""Does a 32-bit PE image load on Windows XP SP3?

Every DLL!function that the image imports (by name or by ordinal) must be
among what XP SP3's own DLLs export, as listed in xp-exports/<dll>.txt (one
export a line, "#N" for an export by ordinal, "# " starts a comment), and the
PE header's subsystem version must be 5.01 or lower, which XP's loader needs.
An import from a DLL without a list fails too: its list has to be added first.

    xp_imports.py IMAGE.exe     exit 0: loads on XP SP3; 1: it doesn't; 2: can't tell
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LISTS = os.path.join(HERE, "xp-exports")
OBJDUMP = "i686-w64-mingw32-objdump"


def exports(dll):
    path = os.path.join(LISTS, dll + ".txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="ascii") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("# ")}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        text = subprocess.run([OBJDUMP, "-p", sys.argv[1]], capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"xp_imports: can't read {sys.argv[1]}: {e}", file=sys.stderr)
        return 2
    if "file format pei-i386" not in text:
        print(f"xp_imports: {sys.argv[1]} is not a 32-bit PE image", file=sys.stderr)
        return 2

    faults = []
    major = re.search(r"^MajorSubsystemVersion\s+(\d+)", text, re.M)
    minor = re.search(r"^MinorSubsystemVersion\s+(\d+)", text, re.M)
    if not major or not minor:
        print("xp_imports: no subsystem version in the PE header", file=sys.stderr)
        return 2
    if (int(major[1]), int(minor[1])) > (5, 1):
        faults.append(f"subsystem version {major[1]}.{minor[1]}: XP's loader needs 5.01 or lower")

    count = 0
    dll = None
    for line in text.splitlines():
        m = re.match(r"^\tDLL Name: (.+)$", line)
        if m:
            dll = m[1].strip().lower().removesuffix(".dll")
            if exports(dll) is None:
                faults.append(f"{dll}.dll: no list of its XP SP3 exports in {LISTS}")
            continue
        # "\t<vma>\t<hint or ordinal>  <name>": an ordinal import has no name,
        # or its thunk has the top bit set.
        m = re.match(r"^\t([0-9a-fA-F]+)\t\s*(\d+)\s+(\S+)", line)
        if not m or dll is None:
            continue
        vma, number, name = m[1], int(m[2]), m[3]
        by_ordinal = name == "<none>" or (len(vma) == 8 and int(vma[0], 16) >= 8)
        what = f"#{number}" if by_ordinal else name
        count += 1
        known = exports(dll)
        if known is not None and what not in known:
            faults.append(f"{dll}.dll!{what}: not exported by XP SP3's {dll}.dll")
    if count == 0:
        faults.append("no imports found: not what objdump prints for a program")

    for fault in faults:
        print(f"xp_imports: {fault}")
    print(f"xp_imports: {count} imports, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
