#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the manual page of a program (reelkin-cli, reelkin) and its --help name the same
options, each with the same value: every option of --help is described in the page, and the page
describes no other.

usage: manual_page_options.py PROGRAM MANUAL_PAGE(.gz)"""
import gzip
import re
import subprocess
import sys

OPTION = re.compile(r"--?[A-Za-z][A-Za-z-]*")


def options_of_line(line):
    """{option: value name} of a line such as "-o, --output <file>"."""
    words = line.replace(",", " ").split()
    names = [w for w in words if OPTION.fullmatch(w)]
    rest = [w for w in words if not OPTION.fullmatch(w)]
    value = rest[0].strip("<>") if rest else ""
    return {name: value for name in names}


def help_options(cli):
    text = subprocess.run([cli, "--help"], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in text.splitlines():
        # Qt lists each option on its own line, indented, then its text after two spaces or more.
        match = re.match(r"\s+(-.*?)(\s{2,}|$)", line)
        if match:
            found.update(options_of_line(match.group(1)))
    return found


def troff_to_text(line):
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\-", "-").replace("\\(dq", '"').replace("\\ ", " ")
    line = re.sub(r"^\.[A-Z]+\s*", "", line)
    return line.replace('"', " ")


def page_options(page):
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as f:
        lines = f.read().splitlines()
    section, found = "", {}
    for previous, line in zip(lines, lines[1:]):
        if previous.startswith(".SH"):
            section = previous[3:].strip().strip('"')
        # In OPTIONS every entry is a tagged paragraph whose tag names the option and its value.
        if section == "OPTIONS" and previous == ".TP":
            found.update(options_of_line(troff_to_text(line)))
    return found


def main():
    cli, page = sys.argv[1:3]
    in_help, in_page = help_options(cli), page_options(page)
    if not in_help:
        sys.exit("no options found in --help")
    faults = []
    for name in sorted(in_help.keys() - in_page.keys()):
        faults.append(f"{name} is in --help but not in the manual page")
    for name in sorted(in_page.keys() - in_help.keys()):
        faults.append(f"{name} is in the manual page but not in --help")
    for name in sorted(in_help.keys() & in_page.keys()):
        if in_help[name] != in_page[name]:
            faults.append(f"{name} takes <{in_help[name]}> in --help but "
                          f"\"{in_page[name]}\" in the manual page")
    if faults:
        sys.exit("\n".join(faults))
    print(f"{len(in_help)} options agree: {' '.join(sorted(in_help))}")


if __name__ == "__main__":
    main()
