#!/usr/bin/env bash
# Proves that the build enforces the layers: in a scratch copy of the tree, each
# case below first compiles one file as it is, then adds one include that runs
# upwards (or sideways into a part the file's layer may not see) and expects
# that compile to fail because the header is not found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# file below src/ | the include it must not see
cases=(
  "platform/serial/serial_port_naming.cpp|core/controller/view_controller.h"
  "platform/display/make_display_backend.cpp|status/error_msg_maner.h"
  "platform/display/display_backend.cpp|platform/display/x11_display_backend.h"
  "codec/device_key.cpp|platform/serial_port.h"
  "links/link_clock.cpp|core/controller/view_controller.h"
  "status/status_text.cpp|core/process_values.h"
  "ble/saved_ble_list_text.cpp|ble/dialogs/ble_dialog_table.h"
  "core/controller/layout.cpp|view/main_view.h"
  "core/sensor_id.cpp|platform/display/x11_display_backend.h"
  "helper/main_app_path.cpp|core/sensor_id.h"
)

tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch" -xf -
src=$scratch/src
build=$scratch/build
cmake -S "$scratch" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=OFF >/dev/null

# The object file the build makes from a source file below src/.
object_of() {
  python3 - "$build/compile_commands.json" "$src/$1" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"] == sys.argv[2]:
        words = entry["command"].split()
        print(words[words.index("-o") + 1])
        break
PY
}

status=0
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  header=${entry#*|}
  object=$(object_of "$file")
  if [ -z "$object" ]; then
    echo "FAIL: no object is built from src/$file"
    status=1
    continue
  fi
  if ! ninja -C "$build" "$object" >"$scratch/log" 2>&1; then
    echo "FAIL: src/$file does not compile as it is:"
    tail -n 20 "$scratch/log"
    status=1
    continue
  fi
  cp "$src/$file" "$scratch/saved"
  { printf '#include "%s"\n' "$header"; cat "$scratch/saved"; } >"$src/$file"
  if ninja -C "$build" "$object" >"$scratch/log" 2>&1; then
    echo "FAIL: src/$file compiles with #include \"$header\""
    status=1
  elif grep -q "$header: No such file or directory" "$scratch/log"; then
    echo "ok: src/$file cannot include $header"
  else
    echo "FAIL: src/$file with #include \"$header\" failed for another reason:"
    tail -n 20 "$scratch/log"
    status=1
  fi
  cp "$scratch/saved" "$src/$file"
done
exit $status
