#!/usr/bin/env python3
"""The layer check on a small tree with one fault of each kind, quoted and in angle brackets: it
names each one and fails, and on the tree without them it passes. System and library headers in
angle brackets are no finding."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
check = os.path.join(here, "..", "..", "tools", "check_layers.py")


def run(tree):
    r = subprocess.run([sys.executable, check, tree], capture_output=True, text=True)
    return r.returncode, r.stdout.splitlines()


failed = False


def expect(what, got, wanted):
    global failed
    if got != wanted:
        failed = True
        print(f"FAIL {what}:\n  got    {got}\n  wanted {wanted}")


code, lines = run(os.path.join(here, "src"))
expect("exit code with faults", code, 1)
expect("findings", lines, [
    "src/high/c.cpp:2: climbs out of its folder: ../low/b.h",
    "src/low/a.cpp:2: low may not include high/c.h",
    "src/low/d.cpp:4: low may not include high/c.h",
    "src/low/d.cpp:5: climbs out of its folder: low/../high/c.h",
    "include circle: low/a -> low/b -> low/a",
    "  src/low/a.h:2: includes low/b.h",
    "  src/low/b.cpp:2: includes low/a.h",
])

# The same tree with the five include lines gone passes.
with tempfile.TemporaryDirectory() as d:
    tree = os.path.join(d, "src")
    shutil.copytree(os.path.join(here, "src"), tree)
    for name, line in [("high/c.cpp", '#include "../low/b.h"'), ("low/a.cpp", '#include "high/c.h"'),
                       ("low/b.cpp", '#include "low/a.h"'), ("low/d.cpp", "#include <high/c.h>"),
                       ("low/d.cpp", "#include <low/../high/c.h>")]:
        path = os.path.join(tree, name)
        text = open(path).read().replace(line + "\n", "")
        open(path, "w").write(text)
    code, lines = run(tree)
    expect("exit code without faults", code, 0)
    expect("findings without faults", lines, [])

sys.exit(1 if failed else 0)
