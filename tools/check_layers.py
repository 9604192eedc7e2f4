#!/usr/bin/env python3
"""Checks the source tree's layers: every include stays within the folders its library may
see (as src/CMakeLists.txt lists them for each vesk_layer), no include climbs out with '..',
and no two source modules (a .h with its .cpp) include each other, directly or around a
circle. Includes in angle brackets count as quoted ones do when they name a folder of the tree
or climb with '..': the compiler finds them through the same include roots, and a '..' after a
folder's link leaves the layer's root for the whole tree. Prints each finding and exits 1 when
there is one. An argument names another source tree to check (the check's own test)."""
import os
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
src = os.path.normpath(src)

# The layer table from the build: library -> (visible folders, sources).
cmake = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
cmake = re.sub(r"#[^\n]*", "", cmake)
layers = {}
for name, body in re.findall(r"vesk_layer\((\w+)(.*?)\)\s*\n", cmake, re.S):
    words = body.split()
    part, folders, sources = None, [], []
    for w in words:
        if w in ("FOLDERS", "LINKS", "SOURCES"):
            part = w
        elif part == "FOLDERS":
            folders.append(w)
        elif part == "SOURCES":
            sources.append(w)
    layers[name] = (set(folders), sources)

# Each file's library: a source's own; a header goes with its source, else with the first
# library that brings its folder in.
owner = {}
for name, (_, sources) in layers.items():
    for s in sources:
        owner[s] = name
        owner[os.path.splitext(s)[0] + ".h"] = name
first_with = {}
for name, (folders, _) in layers.items():
    for f in folders:
        first_with.setdefault(f, name)

include_re = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# The tree's own folders: an angle-bracket include that starts with one of them is the tree's.
tree_folders = {f for folders, _ in layers.values() for f in folders}
findings = []
graph = {}
for folder, dirs, files in os.walk(src):
    dirs.sort()
    for f in sorted(files):
        if not f.endswith((".h", ".cpp")):
            continue
        rel = os.path.relpath(os.path.join(folder, f), src)
        top = rel.split("/")[0]
        lib = owner.get(rel) or first_with.get(top)
        if lib is None:
            continue  # the program's main file, outside the layers
        visible = layers[lib][0]
        module = os.path.splitext(rel)[0]
        for n, line in enumerate(open(os.path.join(folder, f), encoding="utf-8", errors="replace"), 1):
            m = include_re.match(line)
            if not m:
                continue
            inc = m.group(1) or m.group(2)
            parts = inc.split("/")
            if m.group(2) and parts[0] not in tree_folders and ".." not in parts:
                continue  # a system or library header
            if ".." in parts:
                findings.append(f"src/{rel}:{n}: climbs out of its folder: {inc}")
                continue
            if "/" not in inc:
                continue
            if inc.split("/")[0] not in visible:
                findings.append(f"src/{rel}:{n}: {lib} may not include {inc}")
            target = os.path.splitext(inc)[0]
            if target != module and os.path.exists(os.path.join(src, inc)):
                graph.setdefault(module, {}).setdefault(target, f"src/{rel}:{n}: includes {inc}")

# Include circles between modules (strongly connected parts of the graph).
index, low, stack, on, count, circles = {}, {}, [], set(), [0], []
def visit(v):
    index[v] = low[v] = count[0]
    count[0] += 1
    stack.append(v)
    on.add(v)
    for w in graph.get(v, ()):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        part = []
        while True:
            w = stack.pop()
            on.discard(w)
            part.append(w)
            if w == v:
                break
        if len(part) > 1:
            circles.append(sorted(part))
sys.setrecursionlimit(10000)
for v in sorted(graph):
    if v not in index:
        visit(v)

# Each circle as one shortest way round from its first module, with the include lines that make
# it: one of them has to go.
def way_round(start, members):
    """The shortest way from START along includes within MEMBERS back to START."""
    before, queue = {start: None}, [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph.get(v, {})):
            if w == start:
                way = [start]
                while v is not None:
                    way.insert(0, v)
                    v = before[v]
                return way
            if w in members and w not in before:
                before[w] = v
                queue.append(w)
    return [start]

for c in circles:
    way = way_round(c[0], set(c))
    text = "include circle: " + " -> ".join(way)
    if len(c) > len(way) - 1:
        text += " (in the same knot: " + ", ".join(m for m in c if m not in way) + ")"
    findings.append(text)
    for a, b in zip(way, way[1:]):
        findings.append("  " + graph[a][b])

for line in findings:
    print(line)
sys.exit(1 if findings else 0)
