#!/usr/bin/env python3
"""clang-tidy (the checks of .clang-tidy) over the project's own sources.

    python3 tools/tidy.py BUILD_DIR [-j N] [FILE ...]

BUILD_DIR holds compile_commands.json of a built tree (its .d files name
what each source includes). Without FILE every source of src/, sim/ and
fuzz/ in it is checked (the program, the simulator, the fuzz targets; the
test suites are left out: name them as FILEs to check them). A source whose check passed is remembered
(~/.cache/tr5120-tidy, or $TR_TIDY_CACHE) under a digest of what the check
saw: clang-tidy's version, .clang-tidy, the compile command, and the
contents of the source and of every project header it includes. Only what
changed since is checked again, two at a time. Exits 1 when any finding is
reported.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CHECKED = ("src/", "sim/", "fuzz/")


def depfile_headers(build: Path, entry: dict) -> list:
    """Project headers the source includes, from the compiler's .d file."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    obj = None
    for i, a in enumerate(args):
        if a == "-o" and i + 1 < len(args):
            obj = args[i + 1]
    if obj is None:
        return []
    dep = Path(entry["directory"], obj + ".d")
    if not dep.exists():
        return []
    text = dep.read_text(errors="replace").replace("\\\n", " ")
    headers = []
    for word in text.split(":", 1)[-1].split():
        path = Path(entry["directory"], word).resolve()
        if ROOT in path.parents and path.suffix in (".h", ".hpp", ".hxx", ".inc"):
            headers.append(path)
    return sorted(set(headers))


def without_pch(entry: dict) -> dict:
    """The compile command without its precompiled header: one the build's
    compiler made is no input for clang-tidy (a GCC .gch it cannot read at
    all). The sources include what they use, so they parse without it."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-Winvalid-pch", "-fpch-preprocess", "-fpch-instantiate-templates"):
            i += 1
            continue
        if a == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            # -Xclang -include-pch -Xclang FILE, -Xclang -include -Xclang FILE
            i += 4
            continue
        if a == "-include" and i + 1 < len(args) and "cmake_pch" in args[i + 1]:
            i += 2
            continue
        out.append(a)
        i += 1
    clean = {k: v for k, v in entry.items() if k != "command"}
    clean["arguments"] = out
    return clean


def digest(build: Path, entry: dict, version: bytes, config: bytes) -> str:
    h = hashlib.sha256(version + config)
    command = entry.get("command") or " ".join(entry["arguments"])
    h.update(command.replace(str(ROOT), "<root>").replace(str(build), "<build>").encode())
    for path in [Path(entry["file"])] + depfile_headers(build, entry):
        h.update(str(path.relative_to(ROOT) if ROOT in path.parents else path).encode())
        h.update(path.read_bytes() if path.exists() else b"<gone>")
    return h.hexdigest()


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("-j", type=int, default=2)
    ap.add_argument("files", nargs="*")
    opts = ap.parse_intermixed_args()
    build = Path(opts.build).resolve()
    entries = json.loads((build / "compile_commands.json").read_text())
    wanted = {str(Path(f).resolve()) for f in opts.files}
    todo = []
    for e in entries:
        path = Path(e["file"]).resolve()
        rel = str(path.relative_to(ROOT)) if ROOT in path.parents else ""
        if wanted and str(path) not in wanted:
            continue
        if not wanted and not rel.startswith(CHECKED):
            continue
        todo.append(e)
    # clang-tidy reads the commands from a folder of its own, without the
    # precompiled headers.
    db = Path(tempfile.mkdtemp(prefix="tr-tidy-"))
    (db / "compile_commands.json").write_text(json.dumps([without_pch(e) for e in entries]))
    cache = Path(os.environ.get("TR_TIDY_CACHE", Path.home() / ".cache" / "tr5120-tidy"))
    cache.mkdir(parents=True, exist_ok=True)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    config = (ROOT / ".clang-tidy").read_bytes()

    def check(entry):
        key = digest(build, entry, version, config)
        if (cache / key).exists():
            return entry["file"], True, "", True
        r = subprocess.run(["clang-tidy", "-p", str(db), "--quiet", entry["file"]],
                           capture_output=True, text=True)
        out = "\n".join(line for line in (r.stdout + r.stderr).splitlines()
                        if not line.endswith("warnings generated.") and line.strip())
        ok = r.returncode == 0 and "warning:" not in out and "error:" not in out
        if ok:
            (cache / key).touch()
        return entry["file"], ok, out, False

    failed = 0
    cached = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        for name, ok, out, hit in pool.map(check, todo):
            cached += hit
            if not ok:
                failed += 1
                print(f"== clang-tidy: {os.path.relpath(name, ROOT)}\n{out}", flush=True)
    shutil.rmtree(db, ignore_errors=True)
    print(f"clang-tidy: {len(todo)} sources, {len(todo) - cached} checked, {cached} unchanged since "
          f"they passed, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
