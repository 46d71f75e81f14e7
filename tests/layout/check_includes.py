#!/usr/bin/env python3
"""Checks the album maker's include structure.

- The includes among albumstudio/ units form no cycle (a unit is a header and
  its source file together, so a window whose source includes the main window
  while the main window includes the window's header is a cycle).
- Only the main window's own files include shell/mainwindow.h: files in shell/
  and files that define members of TForm1.
"""
import os
import re
import sys
from collections import defaultdict

root = os.path.join(sys.argv[1], "albumstudio")
include = re.compile(r'#include\s+"([^"]+)"')
graph = defaultdict(set)
problems = []
for folder, _, files in os.walk(root):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        relative = os.path.relpath(path, root)
        unit = os.path.splitext(relative)[0]
        text = open(path, encoding="utf-8").read()
        for target in include.findall(text):
            if not os.path.exists(os.path.join(root, target)):
                continue
            if target == "shell/mainwindow.h" and not relative.startswith("shell/") and "TForm1::" not in text:
                problems.append(f"{relative} includes shell/mainwindow.h but is not one of the main window's files")
            other = os.path.splitext(target)[0]
            if other != unit:
                graph[unit].add(other)

state = {}


def visit(unit, path):
    state[unit] = "open"
    path.append(unit)
    for other in sorted(graph[unit]):
        if state.get(other) == "open":
            problems.append("include cycle: " + " -> ".join(path[path.index(other):] + [other]))
        elif other not in state:
            visit(other, path)
    path.pop()
    state[unit] = "done"


for unit in sorted(graph):
    if unit not in state:
        visit(unit, [])

for problem in problems:
    print(problem)
print(f"{len(graph)} units checked, {len(problems)} problems")
sys.exit(1 if problems else 0)
