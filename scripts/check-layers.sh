#!/usr/bin/env bash
# Proves that the build enforces the layers. In a scratch copy of the tree it
# first builds every layer's include check as the tree is, then, one case at a
# time, adds one include to a file of a layer and expects building that file's
# object to fail on it. The cases are made from the tree itself, of each kind:
#   up       a header of a target the file's layer does not use
#   climb    a header it may use, reached by "../" or "folder/../"
#   beside   a header of another target found beside the file
#   qt       a Qt module its target does not link (<QtWidgets/QWidget>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch" -xf -
build=$scratch/build
cmake -S "$scratch" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=OFF >/dev/null
ninja -C "$build" $(ninja -C "$build" -t targets all | sed -n 's/^\(src\/[^:]*_includes\): phony$/\1/p') \
  >"$scratch/log" 2>&1 || {
  echo "FAIL: the tree as it is fails its layer checks:"
  tail -n 20 "$scratch/log"
  exit 1
}

python3 - "$scratch" <<'PY' >"$scratch/cases"
import glob, json, os, sys
sys.path.insert(0, os.path.join(sys.argv[1], "cmake"))
from check_layer_includes import files_below, read_list, qt_module_dirs

scratch = sys.argv[1]
src = os.path.realpath(os.path.join(scratch, "src"))
build = os.path.join(scratch, "build")
objects = {e["file"] for e in json.load(open(os.path.join(build, "compile_commands.json")))}

layers = {}
for path in sorted(glob.glob(os.path.join(build, "layers/checks/*/files.txt"))):
    entries = read_list(path)
    include = [d for d in entries["include"] if os.path.isdir(d)]
    own = {os.path.realpath(os.path.join(entries["base"][0], s)) for s in entries["source"]}
    own = {f for f in own if f.startswith(src + os.sep) and os.path.isfile(f)}
    visible = set(own)
    for d in include:
        if d.startswith(entries["layers"][0] + os.sep):
            visible |= files_below(d)
    layers[entries["target"][0]] = (own, visible, include)

def rel(path):
    return os.path.relpath(path, src)

# A few cases of each kind per target, on its files in turn.
for target, (own, visible, include) in layers.items():
    files = sorted(f for f in own if f.endswith(".cpp") and f in objects)
    if not files:
        continue
    turn = iter(files * 8)
    # up: the first header of targets of which this one sees nothing
    above = []
    for other, (other_own, _, _) in layers.items():
        headers = sorted(h for h in other_own if h.endswith(".h"))
        if other != target and headers and not (set(headers) & visible):
            above.append(headers[0])
    for header in above[::max(1, len(above) // 3)][:3]:
        print(f"up|{rel(next(turn))}|{rel(header)}")
    # climb: a header this target may use, by a path that climbs
    seen = sorted(h for h in visible - own if h.endswith(".h"))
    if seen:
        file = next(turn)
        header = rel(seen[0])
        path = os.path.relpath(os.path.join(src, header), os.path.dirname(file))
        if path.startswith("../"):
            print(f"climb|{rel(file)}|{path}")
        file = next(turn)
        print(f"climb|{rel(file)}|{rel(file).split('/')[0]}/../{header}")
    # beside: a header of another target in this file's folder or below it
    for other, (other_own, _, _) in layers.items():
        file = files[0]
        near = sorted(h for h in other_own - visible if h.endswith(".h")
                      and os.path.dirname(h).startswith(os.path.dirname(file)))
        if other != target and near:
            print(f"beside|{rel(file)}|{os.path.relpath(near[0], os.path.dirname(file))}")
    # qt: Qt modules this target does not link
    bases, linked = qt_module_dirs(include)
    missing = [os.path.join(base, m) for base in bases
               for m in ("QtWidgets", "QtGui", "QtDBus", "QtSerialPort", "QtNetwork")
               if os.path.join(base, m) not in linked and os.path.isdir(os.path.join(base, m))]
    for module in missing[:2]:
        name = os.path.basename(module)
        print(f"qt|{rel(next(turn))}|<{name}/{name}>")
print(f"qt|codec/protocol.cpp|<QtCore/QString>")
PY

object_of() {
  python3 - "$build/compile_commands.json" "$scratch/src/$1" <<'PY'
import json, sys
words = next(e["command"] for e in json.load(open(sys.argv[1])) if e["file"] == sys.argv[2]).split()
print(words[words.index("-o") + 1])
PY
}

status=0
count=0
while IFS='|' read -r kind file header; do
  line=$header name=${header#<}
  name=${name%>}
  [[ $header == \<* ]] || line="\"$header\""
  cp "$scratch/src/$file" "$scratch/saved"
  { printf '#include %s\n' "$line"; cat "$scratch/saved"; } >"$scratch/src/$file"
  if ninja -C "$build" "$(object_of "$file")" >"$scratch/log" 2>&1; then
    echo "FAIL ($kind): src/$file builds with #include $line"
    status=1
  elif grep -qF -e "layer check: $file:1: #include $line" -e "$name: No such file" "$scratch/log"; then
    count=$((count + 1))
  else
    echo "FAIL ($kind): src/$file with #include $line failed for another reason:"
    tail -n 20 "$scratch/log"
    status=1
  fi
  cp "$scratch/saved" "$scratch/src/$file"
done <"$scratch/cases"
kinds=$(cut -d'|' -f1 "$scratch/cases" | sort | uniq -c | awk '{printf "%s %s, ", $1, $2}')
echo "layers: $count of $(wc -l <"$scratch/cases") includes refused (${kinds%, })"
exit $status
