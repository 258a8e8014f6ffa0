#!/usr/bin/env python3
"""Fails a target's build when one of its files includes what its layer may not use.

  check_layer_includes.py <list file> <stamp> <depfile>

The list file (written by orvane_check_layer, cmake/LayerHeaders.cmake) names the
target, its source folder, its own files and its include folders. A file may
include its own target's files and what the include folders hold; it fails on
  - a path that climbs or is absolute ("../core/x.h", "links/../core/x.h"),
  - a file of the source tree that the target's include folders do not expose
    (a header of a layer above, or one found beside the including file in a
    folder of another target),
  - a header of a Qt module the target does not link (<QtWidgets/QWidget> is
    found in Qt's base folder, which every Qt target has on its path).
On success the stamp is written, and the depfile names every file read, so the
check runs again when one of them changes.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SYSTEM_DIRS = ["/usr/local/include", "/usr/include"]


def read_list(path):
    entries = {"target": [], "src": [], "layers": [], "base": [], "source": [], "include": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            kind, _, value = line.rstrip("\n").partition(" ")
            if kind in entries and value:
                entries[kind].extend(v for v in value.split(";") if v)
    return entries


def files_below(folder):
    found = set()
    for top, _, names in os.walk(folder, followlinks=True):
        for name in names:
            found.add(os.path.realpath(os.path.join(top, name)))
    return found


def qt_module_dirs(include_dirs):
    """Qt's base folders (the parents of the QtXxx folders on the path) and the
    module folders the target links."""
    linked = {os.path.realpath(d) for d in include_dirs
              if os.path.basename(d.rstrip("/")).startswith("Qt")}
    bases = {os.path.dirname(d) for d in linked}
    return bases, linked


def check(entries):
    target = entries["target"][0]
    src_root = os.path.realpath(entries["src"][0])
    include_dirs = [d for d in entries["include"] if os.path.isdir(d)]
    layers = entries["layers"][0]
    own = set()
    for source in entries["source"]:
        source = os.path.join(entries["base"][0], source)
        if os.path.isfile(source):
            own.add(os.path.realpath(source))
    # The layers' include roots hold links into src/; nothing else on the path does.
    visible = set(own)
    for folder in include_dirs:
        if folder.startswith(layers + os.sep):
            visible |= files_below(folder)
    qt_bases, qt_linked = qt_module_dirs(include_dirs)

    errors = []
    for source in sorted(own):
        if not source.startswith(src_root + os.sep):
            continue
        with open(source, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            where = f"{os.path.relpath(source, src_root)}:{number}: #include "
            where += f'"{name}"' if quote == '"' else f"<{name}>"
            parts = name.split("/")
            if name.startswith("/") or ".." in parts:
                errors.append(f"{where}: an include path must not climb")
                continue
            candidates = ([os.path.dirname(source)] if quote == '"' else []) + include_dirs
            candidates += SYSTEM_DIRS + [src_root]
            found = next((os.path.join(d, name) for d in candidates
                          if os.path.isfile(os.path.join(d, name))), None)
            if found is None:
                continue  # the compiler says what is missing
            real = os.path.realpath(found)
            if real.startswith(src_root + os.sep) and real not in visible:
                errors.append(f"{where}: {os.path.relpath(real, src_root)} is not visible to {target}")
                continue
            module = next((b for b in qt_bases if real.startswith(b + os.sep)), None)
            if module is not None:
                module_dir = os.path.join(module, os.path.relpath(real, module).split(os.sep)[0])
                if module_dir not in qt_linked:
                    errors.append(f"{where}: {target} does not link {os.path.basename(module_dir)}")
    return own, errors


def main():
    list_file, stamp, depfile = sys.argv[1:4]
    entries = read_list(list_file)
    own, errors = check(entries)
    for error in errors:
        print(f"layer check: {error}", file=sys.stderr)
    if errors:
        if os.path.exists(stamp):
            os.remove(stamp)
        return 1
    with open(depfile, "w", encoding="utf-8") as f:
        # Only the source tree's files: a generated one is made after this check.
        src_root = os.path.realpath(entries["src"][0])
        read = {p for p in own if p.startswith(src_root + os.sep)}
        deps = " ".join(p.replace(" ", "\\ ") for p in sorted(read | {os.path.realpath(list_file)}))
        f.write(f"{stamp}: {deps}\n")
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
