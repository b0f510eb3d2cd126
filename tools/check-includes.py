#!/usr/bin/env python3
"""Keeps the include arrows pointing down.

Every folder of the program and its run-time layer stands on one floor of the
table below. A file may include from its own folder and from folders on lower
floors only: never from a higher floor, and never from another folder on its
own floor (folders on one floor stand beside each other). No file may take
part in an include circle.

    python3 tools/check-includes.py [TOP]      # TOP: the top of the tree
    python3 tools/check-includes.py --floors   # "folder floor" a line, for the build

The build reads the table too (cmake/TrLibrary.cmake): each folder is a
library whose files cannot include a header of a folder above or beside it,
so a wrong include fails to compile as well as failing here.

Prints every arrow that breaks the rule and every circle, and exits 1 when
there is any. Tests, benchmarks and fuzz targets stand above everything and
are not checked.
"""
import os
import re
import sys

# Lowest first. A new folder of src/ or sim/ gets a row here before it builds.
FLOORS = [
    ("resources", "runtime/system"),
    # The serial layer's Windows file turns paths into wide strings with the
    # system layer's call.
    ("runtime/rs232",),
    ("runtime/panels",),
    ("runtime/toolbox",),
    ("runtime/headless", "runtime/qt", "runtime/console"),
    ("sim",),
    ("state",),
    ("history",),
    ("popups",),
    ("setpoint",),
    ("controller",),
    # Profile file, engine and journal: the readings of the controller in,
    # set values out through the controller's one write path.
    ("profiles",),
    # Alarm rules over the readings and the profile's events; their outputs
    # (history, sound, the command hook) and the list of their consumers.
    ("alarms",),
    ("recording",),
    # MQTT publishing: readings, state, alarms and a profile's progress out
    # to a broker, on threads of its own.
    ("publish",),
    ("monitor",),
    ("settings",),
    # The profile in the window: menu, editor, run view, resume prompt.
    ("profile_window",),
    ("commands",),
    ("app",),
    ("cli",),
]

# Where a quoted include is looked for, as the build's include paths give it.
SEARCH = ["src", "resources", "."]
SOURCES = ("src", "sim", "resources")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(rel):
    """The folder a file belongs to, as the table names it."""
    parts = rel.split("/")
    if parts[0] == "src":
        if len(parts) > 3 and parts[1] == "runtime":
            return "runtime/" + parts[2]
        return parts[1] if len(parts) > 2 else None
    if parts[0] in ("sim", "resources"):
        return parts[0]
    return None


def source_files(top):
    for root in SOURCES:
        for dirpath, _, names in os.walk(os.path.join(top, root)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp", ".h.in")):
                    yield os.path.relpath(os.path.join(dirpath, name), top)


def resolve(top, rel, target):
    """The tree file an include names (a generated header by its .in), or None."""
    here = os.path.dirname(rel)
    for base in [here] + SEARCH:
        for candidate in (target, target + ".in"):
            path = os.path.normpath(os.path.join(base, candidate))
            if os.path.isfile(os.path.join(top, path)):
                return path
    return None


def find_circles(graph):
    """Each include circle once, as the list of files around it."""
    circles, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                circles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in state:
            visit(node)
    return circles


def main():
    if sys.argv[1:] == ["--floors"]:
        for level, row in enumerate(FLOORS):
            for folder in row:
                print(folder, level)
        return 0
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), ".."))
    floor = {folder: level for level, row in enumerate(FLOORS) for folder in row}
    problems, graph = [], {}
    for rel in source_files(top):
        src = folder_of(rel)
        if src is None:
            continue
        if src not in floor:
            problems.append(f"{rel}: folder {src} has no floor in tools/check-includes.py")
            continue
        with open(os.path.join(top, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            path = resolve(top, rel, target)
            if path is None:
                problems.append(f'{rel}: "{target}" is no file of the tree')
                continue
            graph.setdefault(rel, set()).add(path)
            dst = folder_of(path)
            if dst == src:
                continue
            if dst not in floor:
                problems.append(f'{rel}: "{target}" lies in {dst}, which has no floor')
            elif floor[dst] > floor[src]:
                problems.append(f'{rel}: "{target}" points up ({src} -> {dst})')
            elif floor[dst] == floor[src]:
                problems.append(f'{rel}: "{target}" points sideways ({src} -> {dst})')
    for circle in find_circles(graph):
        problems.append("include circle: " + " -> ".join(circle))
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"include floors: {len(graph)} files, every arrow points down, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
