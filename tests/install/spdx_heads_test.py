#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of scripts/spdx-heads.py on a small tree of every kind of file it knows, and on none it
should touch: where the line goes, that a second run changes nothing, and what --check says.

usage: spdx_heads_test.py SCRIPT"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1)
LINE = "SPDX-License-Identifier: GPL-3.0-or-later"

# (file, its text before, its text after the script ran)
CASES = [
    ("app/Window.cpp", "// The window.\nint x;\n", f"// {LINE}\n// The window.\nint x;\n"),
    ("app/Window.h", "#pragma once\n", f"// {LINE}\n#pragma once\n"),
    ("bench/Processors.c", "int main(void) { return 0; }", f"// {LINE}\nint main(void) {{ return 0; }}"),
    ("CMakeLists.txt", "project(x)\n", f"# {LINE}\nproject(x)\n"),
    ("cmake/Rules.cmake", "set(a 1)\n", f"# {LINE}\nset(a 1)\n"),
    ("scripts/go.sh", "#!/usr/bin/env bash\nset -e\n", f"#!/usr/bin/env bash\n# {LINE}\nset -e\n"),
    ("scripts/plain.sh", "echo hi\n", f"# {LINE}\necho hi\n"),
    (".ci/run", "#!/bin/bash\nexit 0\n", f"#!/bin/bash\n# {LINE}\nexit 0\n"),
    ("tool/noend", "#!/bin/sh", f"#!/bin/sh\n# {LINE}\n"),
    ("tool/check.py", "#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\nx = 1\n",
     f"#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n# {LINE}\nx = 1\n"),
    ("tool/doc.py", '"""Doc."""\n', f'# {LINE}\n"""Doc."""\n'),
    ("data/tool.1.in", ".TH TOOL 1\n", f'.\\" {LINE}\n.TH TOOL 1\n'),
    ("win/crlf.cpp", "int a;\r\nint b;\r\n", f"// {LINE}\r\nint a;\r\nint b;\r\n"),
    ("empty.h", "", f"// {LINE}\n"),
    ("bench/run/builds.py", "x = 1\n", f"# {LINE}\nx = 1\n"),
    ("tests/seedless.sh", "true\n", f"# {LINE}\ntrue\n"),
    # Already there, in any of the first lines a head may take: unchanged.
    ("done.cpp", f"// {LINE}\nint a;\n", f"// {LINE}\nint a;\n"),
    ("done.sh", f"#!/bin/sh\n# {LINE}\n", f"#!/bin/sh\n# {LINE}\n"),
    # Not source files, or test inputs: unchanged.
    ("README.md", "# Title\n", "# Title\n"),
    ("data/app.desktop", "[Desktop Entry]\n", "[Desktop Entry]\n"),
    ("scripts/suppressions.txt", "leak:libfoo\n", "leak:libfoo\n"),
    ("data/notes", "plain words\n", "plain words\n"),
    ("tests/data/damaged.cpp", "garbage", "garbage"),
    ("fuzz/corpus/seed.py", "x", "x"),
    ("build/gen.cpp", "int a;\n", "int a;\n"),
]


def run(tree, *options):
    return subprocess.run([sys.executable, SCRIPT, *options, tree], capture_output=True, text=True)


class SpdxHeads(unittest.TestCase):
    def make_tree(self, cases, git):
        tree = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", tree])
        for name, before, _ in cases:
            path = os.path.join(tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", newline="") as out:
                out.write(before)
        os.chmod(os.path.join(tree, "scripts/go.sh"), 0o755)
        if git:
            subprocess.run(["git", "-C", tree, "init", "-q"], check=True)
            subprocess.run(["git", "-C", tree, "add", "-f", "."], check=True)
        return tree

    def check_tree(self, tree, cases):
        for name, _, after in cases:
            with self.subTest(file=name), open(os.path.join(tree, name), newline="") as source:
                self.assertEqual(source.read(), after)

    def test_each_kind_gets_its_line_once(self):
        for git in (True, False):
            with self.subTest(git=git):
                tree = self.make_tree(CASES, git)
                self.assertEqual(run(tree, "--check").returncode, 1)
                self.assertEqual(run(tree).returncode, 0)
                self.check_tree(tree, CASES)
                self.assertEqual(run(tree, "--check").returncode, 0, run(tree, "--check").stdout)
                self.assertEqual(run(tree).returncode, 0)  # a second run
                self.check_tree(tree, CASES)

    def test_mode_is_kept(self):
        tree = self.make_tree(CASES, git=False)
        run(tree)
        self.assertTrue(os.stat(os.path.join(tree, "scripts/go.sh")).st_mode & stat.S_IXUSR)

    def test_check_names_what_lacks_the_line(self):
        tree = self.make_tree(CASES, git=False)
        report = run(tree, "--check").stdout
        self.assertIn("app/Window.cpp", report)
        self.assertNotIn("README.md", report)
        self.assertNotIn("done.cpp", report)

    def test_another_licence_is_reported_and_left(self):
        other = [("vendored.cpp", "// SPDX-License-Identifier: MIT\n", "// SPDX-License-Identifier: MIT\n"),
                 ("app/Window.h", "#pragma once\n", f"// {LINE}\n#pragma once\n")]
        tree = self.make_tree(other + [c for c in CASES if c[0] == "scripts/go.sh"], git=False)
        result = run(tree)
        self.assertEqual(result.returncode, 1)
        self.assertIn("vendored.cpp", result.stdout)
        self.check_tree(tree, other)
        self.assertEqual(run(tree, "--check").returncode, 1)


if __name__ == "__main__":
    unittest.main()
