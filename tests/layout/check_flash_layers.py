#!/usr/bin/env python3
"""Checks that the SWF engine's four libraries depend on each other one way.

    format  <-  render  <-  player  <-  widget

- A file of one part includes headers of its own part and of the parts before
  it only (followed through headers, so a header cannot smuggle a later part
  in).
- The renderer reaches no reader header (swf/reader.h, swf/character.h,
  swf/movie.h, the tag parsers): it draws the definitions it is given and
  parses nothing.
- Only the widget includes Qt Widgets headers, and in the engine's CMake
  files only pm_flash links Qt Widgets; no library links a later part.
- The movie maker's SWF writer takes its tag and action codes from the shared
  table: no code is passed or assigned as a bare number.

Usage: check_flash_layers.py SOURCE_DIR [QT_WIDGETS_INCLUDE_DIRS]
"""
import os
import re
import sys

source = os.path.abspath(sys.argv[1])
flash = os.path.join(source, "platform", "flash")
# Qt's include folders (as CMake lists them, ";"-separated): the QtWidgets one
# names every Qt Widgets header.
widgets_dirs = [d for arg in sys.argv[2:] for d in arg.split(";") if os.path.basename(d.rstrip("/")) == "QtWidgets"]
widgets_dir = widgets_dirs[0] if widgets_dirs else ""

ORDER = ["format", "render", "player", "widget"]
# Where each part's files live: its public include folder and its sources.
ROOTS = {part: [os.path.join(flash, part, "include"), os.path.join(flash, "src", part)] for part in ORDER}
READER_HEADERS = {
    os.path.join(flash, "format", "include", "swf", name) for name in ("reader.h", "character.h", "movie.h")
}
include_re = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
problems = []


def part_of(path):
    for part, roots in ROOTS.items():
        if any(path.startswith(root + os.sep) for root in roots):
            return part
    return None


def resolve(including_file, name):
    """The engine file a quoted include names, or None for anything else."""
    candidates = [os.path.join(os.path.dirname(including_file), name), os.path.join(flash, "src", name)]
    candidates += [os.path.join(ROOTS[part][0], name) for part in ORDER]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


files = []
for part in ORDER:
    for root in ROOTS[part]:
        for folder, _, names in os.walk(root):
            files += [os.path.join(folder, n) for n in names if n.endswith((".h", ".cpp"))]
if not files:
    problems.append(f"no engine sources found under {flash}")

widget_headers = set(os.listdir(widgets_dir)) if os.path.isdir(widgets_dir) else set()
if not widget_headers:
    problems.append("no Qt Widgets include folder given: cannot tell its headers")
edges = {}
for path in files:
    text = open(path, encoding="utf-8").read()
    edges[path] = []
    for kind, name in include_re.findall(text):
        base = name.split("/")[-1]
        if kind == "<" and (name.startswith("QtWidgets") or base in widget_headers) and part_of(path) != "widget":
            problems.append(f"{os.path.relpath(path, source)} includes the Qt Widgets header <{name}>")
        if kind == '"':
            target = resolve(path, name)
            if target:
                edges[path].append(target)


def reach(path):
    seen, todo = set(), [path]
    while todo:
        for target in edges.get(todo.pop(), []):
            if target not in seen:
                seen.add(target)
                todo.append(target)
    return seen


for path in files:
    part = part_of(path)
    allowed = ORDER[: ORDER.index(part) + 1]
    for target in sorted(reach(path)):
        other = part_of(target)
        relative = os.path.relpath(path, source)
        if other not in allowed:
            problems.append(f"{relative} ({part}) reaches {os.path.relpath(target, source)} ({other})")
        elif part == "render" and (target in READER_HEADERS or other == "format" and "/src/" in target):
            problems.append(f"{relative} (render) reaches the reader header {os.path.relpath(target, source)}")

# Link direction in the engine's CMake files.
LIBRARY = {"pm_swf_format": "format", "pm_swf_render": "render", "pm_swf_player": "player", "pm_flash": "widget"}
link_re = re.compile(r"target_link_libraries\s*\(\s*(\S+)([^)]*)\)", re.S)
cmake_text = ""
for folder, _, names in os.walk(flash):
    for n in names:
        if n == "CMakeLists.txt" or n.endswith(".cmake"):
            cmake_text += open(os.path.join(folder, n), encoding="utf-8").read() + "\n"
links = {target: body.split() for target, body in link_re.findall(cmake_text)}
for library in LIBRARY:
    if library not in links:
        problems.append(f"library {library} not found in the engine's CMake files")
for target, items in links.items():
    if any(item in ("Qt6::Widgets", "Qt::Widgets") for item in items) and target != "pm_flash":
        problems.append(f"{target} links Qt Widgets; only pm_flash may")
    if target in LIBRARY:
        allowed = ORDER[: ORDER.index(LIBRARY[target]) + 1]
        for item in items:
            if item in LIBRARY and LIBRARY[item] not in allowed:
                problems.append(f"{target} links {item}, a later part")

# The writer's codes.
writer = os.path.join(source, "tools", "moviemaker", "swfwriter")
bare_code = re.compile(r"\b(?:tagRecord|definition|op)\s*\(\s*(?:0[xX][0-9a-fA-F]+|\d+)\b|\bcode\s*=\s*(?:0[xX][0-9a-fA-F]+|[1-9]\d*)\b")
writer_files = 0
for folder, _, names in os.walk(writer):
    for n in names:
        if not n.endswith((".h", ".cpp")):
            continue
        writer_files += 1
        path = os.path.join(folder, n)
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            if bare_code.search(line):
                problems.append(f"{os.path.relpath(path, source)}:{number} writes a code as a bare number")
if writer_files == 0:
    problems.append(f"no writer sources found under {writer}")

for problem in problems:
    print(problem)
print(f"{len(files)} engine files, {writer_files} writer files checked, {len(problems)} problems")
sys.exit(1 if problems else 0)
