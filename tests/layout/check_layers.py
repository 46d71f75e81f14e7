#!/usr/bin/env python3
"""Checks the album maker's three libraries as the build declares them.

- Each source file of albumstudio/ belongs to the library whose CMake
  target_sources or add_library lists it: album_core, album_ui or
  album_mainwindow. A header belongs with its source file.
- Includes go one way, core -> ui -> main window: a core unit includes only
  core units; a ui unit includes core and ui units and shell/albumhost.h (the
  one interface to the main window); the main window's files include any.
- album_core links no library that brings Qt Widgets, directly or through
  the libraries it links.
"""
import os
import re
import sys

source_root = os.path.abspath(sys.argv[1])
album = os.path.join(source_root, "albumstudio")
layers = ["album_core", "album_ui", "album_mainwindow"]
rank = {name: i for i, name in enumerate(layers)}
problems = []


def cmake_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in ("build", ".git")]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def calls(text, command):
    """The argument lists of every call of `command` in a CMake text."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(command + r"\s*\(([^)]*)\)", text):
        yield match.group(1).split()


# Which library each album source belongs to.
layer_of = {}
for path in cmake_files(album):
    folder = os.path.dirname(path)
    text = open(path, encoding="utf-8").read()
    for args in list(calls(text, "target_sources")) + list(calls(text, "add_library")):
        if not args or args[0] not in rank:
            continue
        for arg in args[1:]:
            if arg in ("PRIVATE", "PUBLIC", "INTERFACE", "STATIC"):
                continue
            file = arg.replace("${CMAKE_CURRENT_SOURCE_DIR}", folder)
            if not os.path.isabs(file):
                file = os.path.join(folder, file)
            unit = os.path.splitext(os.path.relpath(os.path.normpath(file), album))[0]
            layer_of[unit] = args[0]

include = re.compile(r'#include\s+"([^"]+)"')
for folder, _, files in os.walk(album):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        unit = os.path.splitext(os.path.relpath(path, album))[0]
        if unit not in layer_of:
            if name.endswith(".cpp") and unit != "main":
                problems.append(f"{unit}.cpp belongs to none of the album libraries")
            continue
        mine = layer_of[unit]
        for target in include.findall(open(path, encoding="utf-8").read()):
            if not os.path.exists(os.path.join(album, target)):
                continue
            other = os.path.splitext(target)[0]
            if other == unit or other not in layer_of:
                continue
            if mine == "album_ui" and target == "shell/albumhost.h":
                continue
            if rank[layer_of[other]] > rank[mine]:
                problems.append(f"{unit} ({mine}) includes {target} of {layer_of[other]}")

# What each library links, from every CMake file of the project.
links = {}
for path in cmake_files(source_root):
    for args in calls(open(path, encoding="utf-8").read(), "target_link_libraries"):
        if args:
            links.setdefault(args[0], set()).update(
                a for a in args[1:] if a not in ("PRIVATE", "PUBLIC", "INTERFACE"))
seen, stack = set(), ["album_core"]
while stack:
    target = stack.pop()
    for linked in links.get(target, ()):
        if linked not in seen:
            seen.add(linked)
            stack.append(linked)
if "Qt6::Widgets" in seen:
    chain = sorted(t for t in seen if "Qt6::Widgets" in links.get(t, ()))
    problems.append("album_core links Qt Widgets through " + ", ".join(chain))

for problem in problems:
    print(problem)
print(f"{len(layer_of)} units in three libraries checked, {len(problems)} problems")
sys.exit(1 if problems else 0)
