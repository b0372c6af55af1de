#!/usr/bin/env python3
"""Fails when a product file includes a header of a folder above its own.

    check-include-order.py <repository root> <exceptions file>

The folders, top to bottom (a folder may include its own files and those of any folder below;
folders on one level do not include each other):

    app > race > remote > heli, motion > car, firmware > receiver > core > profiles > cadrelui

Inside race: screens may include control, station, rcui and race/ itself; control and station
include only race/ itself; rcui includes nothing else of race; of the folders outside race
only app includes race's sub-folders, as it includes race itself.

The exceptions file allows single arrows, one a line: "<file> -> <header>  # <reason>". Both
sides may use shell wildcards. An exception without a reason, or one that no longer matches
any include, fails the check too, so the list stays short and true.
"""

import fnmatch
import os
import re
import sys

LEVELS = [
    ["app"],
    ["race"],
    ["remote"],
    ["heli", "motion"],
    ["car", "firmware"],
    ["receiver"],
    ["core"],
    ["profiles"],
    ["cadrelui"],
]
RANK = {folder: len(LEVELS) - i for i, level in enumerate(LEVELS) for folder in level}

# Which parts of race each part of race may include (a part always includes itself).
RACE_PARTS = {
    "race/screens": {"race/control", "race/station", "race/rcui", "race"},
    "race/control": {"race"},
    "race/station": {"race"},
    "race/rcui": set(),
    "race": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def unit(path):
    """The folder a repository path belongs to for these rules; None outside the product."""
    parts = path.split("/")
    if parts[0] not in RANK:
        return None
    if parts[0] == "race" and len(parts) > 2 and "race/" + parts[1] in RACE_PARTS:
        return "race/" + parts[1]
    return parts[0]


def folder(u):
    return u.split("/")[0]


def allowed(source, target):
    if source == target:
        return True
    if folder(source) == "race" and folder(target) == "race":
        return target in RACE_PARTS[source]
    if folder(target) == "race" and target != "race":
        # race's sub-folders are open to the folders above race, like race itself.
        return RANK[folder(source)] > RANK["race"]
    return RANK[folder(source)] > RANK[folder(target)]


def read_exceptions(path):
    exceptions = []
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            arrow, _, reason = line.partition("#")
            sides = [s.strip() for s in arrow.split("->")]
            if len(sides) != 2 or not all(sides) or not reason.strip():
                problems.append(f"{path}:{number}: expected '<file> -> <header>  # <reason>'")
                continue
            exceptions.append({"from": sides[0], "to": sides[1], "line": number, "used": False})
    return exceptions, problems


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root, exceptions_path = sys.argv[1], sys.argv[2]
    exceptions, problems = read_exceptions(exceptions_path)
    checked = 0

    for top in sorted(RANK):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                source = unit(path)
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, text in enumerate(lines, 1):
                    match = INCLUDE.match(text)
                    if not match:
                        continue
                    header = match.group(1)
                    if "/" not in header:
                        # A header beside the file is of the same folder.
                        continue
                    target = unit(header)
                    if target is None or allowed(source, target):
                        continue
                    excused = False
                    for e in exceptions:
                        if fnmatch.fnmatchcase(path, e["from"]) and fnmatch.fnmatchcase(header, e["to"]):
                            e["used"] = True
                            excused = True
                    if not excused:
                        problems.append(f"{path}:{number}: {source} -> {target} (includes \"{header}\")")

    for e in exceptions:
        if not e["used"]:
            problems.append(f"{exceptions_path}:{e['line']}: the exception {e['from']} -> {e['to']} "
                            "matches no include any more; remove it")

    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"checked {checked} product files against the folder order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
