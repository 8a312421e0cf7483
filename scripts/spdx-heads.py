#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the licence's SPDX line at the head of every source file that lacks it.

  python3 scripts/spdx-heads.py [--check] [TREE]

Source files are C and C++ (.cpp .cc .h .hpp .c), CMake (CMakeLists.txt, .cmake), shell (.sh, or
a "#!" line naming sh or bash), Python (.py, or a "#!" line naming python) and the manual pages
(.1 .1.in). Each gets "SPDX-License-Identifier: GPL-3.0-or-later" in its own comment syntax as
its first line, or after its "#!" line (and a Python file's coding line). Data files, pictures and
test fixtures are left alone. Files are those that git tracks, or would track, in TREE (default:
this repository), or every file under TREE when it is no git work tree, build folders left out.

Running it again changes nothing: a file with an SPDX line in its first lines is left as it is
(one that names another licence is reported). With --check nothing is written; the files that
lack the line, or name another licence, are listed and the exit status is 1.
"""
import os
import re
import subprocess
import sys
import tempfile

LICENCE = "GPL-3.0-or-later"
IDENTIFIER = b"SPDX-License-Identifier:"
# How far down a file the line may stand: after a "#!" line and a coding line at most.
HEAD_LINES = 3

SLASHES = b"// "
HASH = b"# "
TROFF = b'.\\" '
SUFFIXES = {
    ".cpp": SLASHES, ".cc": SLASHES, ".h": SLASHES, ".hpp": SLASHES, ".c": SLASHES,
    ".cmake": HASH, ".sh": HASH, ".py": HASH,
    ".1": TROFF,
}
NAMES = {"CMakeLists.txt": HASH}
# Folders whose files are inputs of tests and fuzzers, or what a build made.
SKIPPED_FOLDER = re.compile(r"(^|/)(\.git|build[^/]*|tests/data|fixtures?|corpus|seeds?)$")


def in_skipped_folder(relative):
    folder = os.path.dirname(relative)
    while folder:
        if SKIPPED_FOLDER.search(folder):
            return True
        folder = os.path.dirname(folder)
    return False


def comment_of(path, head):
    """The comment start for a file, or None when it is not a source file."""
    name = os.path.basename(path)
    if name in NAMES:
        return NAMES[name]
    stem, suffix = os.path.splitext(name)
    if suffix == ".in":
        suffix = os.path.splitext(stem)[1]
    if suffix in SUFFIXES:
        return SUFFIXES[suffix]
    if suffix == "" and head.startswith(b"#!") and re.search(rb"\b(sh|bash|python3?)\b", head):
        return HASH
    return None


def insertion_line(lines):
    """How many leading lines the SPDX line goes after: a "#!" line and a coding line."""
    at = 0
    if lines and lines[0].startswith(b"#!"):
        at = 1
    if len(lines) > at and re.match(rb"^#.*coding[:=]", lines[at]):
        at += 1
    return at


def tracked_files(tree):
    try:
        listing = subprocess.run(["git", "-C", tree, "ls-files", "-z", "--cached", "--others",
                                  "--exclude-standard"], check=True, capture_output=True).stdout
        return [name.decode() for name in listing.split(b"\0") if name]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, subfolders, names in os.walk(tree):
            relative = os.path.relpath(folder, tree)
            subfolders[:] = [s for s in subfolders
                             if not SKIPPED_FOLDER.search(os.path.normpath(os.path.join(relative, s)))]
            files += [os.path.normpath(os.path.join(relative, name)) for name in names]
        return files


def write_whole(path, data):
    """Writes beside the file and puts the new one in its place, with the old one's mode."""
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".spdx-")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, os.stat(path).st_mode & 0o7777)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(arguments):
    check = "--check" in arguments
    trees = [a for a in arguments if a != "--check"]
    tree = trees[0] if trees else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    lacking = []
    foreign = []
    for relative in sorted(tracked_files(tree)):
        if in_skipped_folder(relative):
            continue
        path = os.path.join(tree, relative)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        with open(path, "rb") as source:
            data = source.read()
        lines = data.splitlines(keepends=True)
        comment = comment_of(relative, lines[0] if lines else b"")
        if comment is None:
            continue
        named = [line for line in lines[:HEAD_LINES] if IDENTIFIER in line]
        if named:
            if not any(re.search(re.escape(IDENTIFIER) + rb"\s*" + re.escape(LICENCE.encode()) +
                                 rb"(\s|\*/|$)", line) for line in named):
                foreign.append(relative)
            continue
        lacking.append(relative)
        if check:
            continue
        ending = b"\r\n" if lines and lines[0].endswith(b"\r\n") else b"\n"
        at = insertion_line(lines)
        if at and not lines[at - 1].endswith((b"\n", b"\r")):
            lines[at - 1] += ending
        head = comment + IDENTIFIER + b" " + LICENCE.encode() + ending
        write_whole(path, b"".join(lines[:at] + [head] + lines[at:]))
    for relative in foreign:
        print(f"{relative}: its SPDX line names another licence than {LICENCE}")
    if check:
        for relative in lacking:
            print(f"{relative}: no SPDX-License-Identifier line at its head")
        return 1 if lacking or foreign else 0
    print(f"added the SPDX line to {len(lacking)} files")
    return 1 if foreign else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
