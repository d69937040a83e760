#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""scripts/spdx on a small git work tree of its own: each kind of file the
repository holds, before and after, the count it prints, a second run that
changes nothing, --check before and after, and the errors.

  spdx_test.py SOURCE_DIR
"""

import os
import stat
import subprocess
import sys
import tempfile

LINE = "SPDX-License-Identifier: Apache-2.0"

# (path, content before, content after: None when the file is not a
# source and must stay byte for byte, executable).
CASES = [
    # Shell: after the "#!" line, opening the comment below it.
    ("scripts/tool", b"#!/usr/bin/env bash\n# Does a thing.\nset -e\n",
     b"#!/usr/bin/env bash\n# " + LINE.encode() + b"\n# Does a thing.\nset -e\n", True),
    # A "#!" line without a line end.
    (".ci/run", b"#!/bin/sh", b"#!/bin/sh\n# " + LINE.encode() + b"\n", True),
    # C++ without a comment, and opening with one.
    ("lib/a.cc", b'#include "a.h"\n', b"// " + LINE.encode() + b'\n#include "a.h"\n', False),
    ("lib/a.h", b"// What a offers.\n#pragma once\n",
     b"// " + LINE.encode() + b"\n// What a offers.\n#pragma once\n", False),
    # A header opening with a block comment (a C header) keeps to blocks.
    ("include/api.h", b"/* The C interface.\n */\n", b"/* " + LINE.encode() + b" */\n/* The C interface.\n */\n",
     False),
    # C without a comment: a block comment.
    ("examples/x.c", b"#include <stdio.h>\n", b"/* " + LINE.encode() + b" */\n#include <stdio.h>\n", False),
    ("tool/version.h.in", b"/* Written by the build. */\n",
     b"/* " + LINE.encode() + b" */\n/* Written by the build. */\n", False),
    # CMake, with and without a comment.
    ("CMakeLists.txt", b"cmake_minimum_required(VERSION 3.25)\n",
     b"# " + LINE.encode() + b"\ncmake_minimum_required(VERSION 3.25)\n", False),
    ("cmake/pkg.cmake.in", b"# The package.\n", b"# " + LINE.encode() + b"\n# The package.\n", False),
    # Python: below "#!" and the encoding declaration, which must stay on
    # line 1 or 2; the docstring stays the module's.
    ("tools/p.py", b'#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n"""Doc."""\n',
     b'#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n# ' + LINE.encode() + b'\n"""Doc."""\n', True),
    ("scripts/gen", b"#!/usr/bin/python3\n# coding: latin-1\nx = 1\n",
     b"#!/usr/bin/python3\n# coding: latin-1\n# " + LINE.encode() + b"\nx = 1\n", True),
    # Windows resources with a byte-order mark and CRLF line ends.
    ("win/res.rc", b"\xef\xbb\xbf// Resources.\r\n1 ICON x.ico\r\n",
     b"\xef\xbb\xbf// " + LINE.encode() + b"\r\n// Resources.\r\n1 ICON x.ico\r\n", False),
    ("win/setup.nsi", b"Name x\n", b"; " + LINE.encode() + b"\nName x\n", False),
    # Marked already: left alone, also with another licence (which --check
    # names).
    ("lib/done.cc", b"// " + LINE.encode() + b"\n// Done.\n", None, False),
    ("lib/mit.cc", b"// Vendored.\n// SPDX-License-Identifier: MIT\n", None, False),
    # Not sources: read by programs as they are, or not code.
    ("tool/Config.ini", b"[language]\r\nname=x\r\n", None, False),
    ("library/exports/standard.def", b"EXPORTS\n    Init_Device\n", None, False),
    ("fuzz/corpus/roster/seed-00.h", b"serial,name\n", None, False),
    ("fuzz/crashes/crash-1", b"\x00\xff", None, False),
    ("tool/qt/tests/screen.json", b"{}\n", None, False),
    ("examples/roster.csv", b"a,b\n", None, False),
    ("README.md", b"# Title\n", None, False),
    ("LICENSE", b"Apache License\n", None, False),
    ("scripts/sub/nested.txt", b"note\n", None, False),
    ("packaging/dorvane.desktop", b"[Desktop Entry]\n", None, False),
]
SOURCES = [path for path, _, after, _ in CASES if after is not None]
FOREIGN = ["lib/mit.cc"]

failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}:\n  expected {expected!r}\n  got      {actual!r}")


def run(script, *args):
    done = subprocess.run([sys.executable, script, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def main():
    if len(sys.argv) != 2:
        print("usage: spdx_test.py SOURCE_DIR", file=sys.stderr)
        return 2
    script = os.path.join(os.path.realpath(sys.argv[1]), "scripts", "spdx")
    with tempfile.TemporaryDirectory() as tree:
        subprocess.run(["git", "init", "-q", tree], check=True, timeout=60)
        for path, before, _, executable in CASES:
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as out:
                out.write(before)
            os.chmod(full, 0o755 if executable else 0o644)
        # A tracked file since deleted from the work tree is skipped.
        with open(os.path.join(tree, "lib/gone.cc"), "wb") as out:
            out.write(b"int x;\n")
        subprocess.run(["git", "-C", tree, "add", "-A"], check=True, timeout=60)
        os.unlink(os.path.join(tree, "lib/gone.cc"))
        sources = len(SOURCES) + 2  # and the two marked already

        # --check before: every unmarked source named, the foreign one too.
        code, out, err = run(script, "--check", tree)
        expect("--check before: status", code, 1)
        named = sorted(line.split(":", 1)[0] for line in out.splitlines() if not line.startswith("spdx:"))
        expect("--check before: the files named", named, sorted(SOURCES + FOREIGN))
        expect("--check before: files untouched", read(tree, "lib/a.cc"), b'#include "a.h"\n')

        code, out, err = run(script, tree)
        expect("first run: status", (code, err), (0, ""))
        expect("first run: the count", out.strip(), f"spdx: changed {len(SOURCES)} of {sources} source files")
        for path, before, after, executable in CASES:
            expect(path, read(tree, path), before if after is None else after)
            mode = stat.S_IMODE(os.stat(os.path.join(tree, path)).st_mode)
            expect(f"{path}: permissions", mode, 0o755 if executable else 0o644)
        expect("no temporary file left", sorted(os.listdir(os.path.join(tree, "lib"))), ["a.cc", "a.h", "done.cc", "mit.cc"])

        code, out, err = run(script, tree)
        expect("second run", (code, out.strip()), (0, f"spdx: changed 0 of {sources} source files"))

        code, out, err = run(script, "--check", tree)
        expect("--check after: status", code, 1)
        named = [line.split(":", 1)[0] for line in out.splitlines() if not line.startswith("spdx:")]
        expect("--check after: the files named", named, FOREIGN)
        with open(os.path.join(tree, "lib/mit.cc"), "wb") as out_file:
            out_file.write(b"// " + LINE.encode() + b"\n")
        code, out, err = run(script, "--check", tree)
        expect("--check with every file marked", (code, out.strip()),
               (0, f"spdx: {sources} of {sources} source files carry the licence line, 0 do not"))

    # Errors: not a work tree, bad usage.
    with tempfile.TemporaryDirectory() as plain:
        code, out, err = run(script, plain)
        expect("not a work tree: status", code, 2)
        if "is not a git work tree" not in err:
            failures.append(f"not a work tree: no cause given: {err!r}")
    code, _, err = run(script, "--fix")
    expect("unknown option: status", code, 2)

    for failure in failures:
        print(f"spdx_test: {failure}", file=sys.stderr)
    print(f"spdx_test: {len(CASES)} files, {len(failures)} failures")
    return 1 if failures else 0


def read(tree, path):
    with open(os.path.join(tree, path), "rb") as source:
        return source.read()


if __name__ == "__main__":
    sys.exit(main())
