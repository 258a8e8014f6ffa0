#!/usr/bin/env bash
# Times one orientation change on a headless GNOME compositor: Orvane's own
# share, end to end from the sensor's write to MonitorsChanged, and the same
# change made the way auto-rotate scripts make it (two gdbus calls), and the
# floor: one bare ApplyMonitorsConfig from the benchmark itself. Then Orvane's
# share on every display backend in the same run: mutter, KWin, phoc and Xephyr.
# Builds a Release tree in build-bench first.
usage() {
  cat <<'USAGE'
Usage: bash bench/run-rotation-latency.sh [--ble] [--turns N] [--kernel] [--each]
  --ble      the sensor is a saved Bluetooth LE sensor behind the BlueZ double
             (the GNOME part only)
  --turns N  turns to time on each backend (default 60)
  --kernel   also time every turn from the kernel's side: perf records Orvane's
             system calls (root, Debian's linux-perf), from the read that
             delivered the report to the system call that sent the request
  --each     also print Orvane's share of every turn (the GNOME part)
USAGE
}
set -euo pipefail
cd "$(dirname "$0")/.."

ble_session=()
turns=()
kernel=()
for ((i = 1; i <= $#; i++)); do
  case ${!i} in
    -h | --help) usage; exit 0 ;;
    --ble) ble_session=(bash tests/harness/bluez-session.sh) ;;
    --kernel) kernel=(--kernel) ;;
    --turns) j=$((i + 1)); turns=(--turns "${!j}"); i=$j ;;
    --each) ;;
    *) echo "run-rotation-latency: unknown option '${!i}'" >&2; usage >&2; exit 2 ;;
  esac
done

source bench/build-release.sh
bench_build_release 4 orvane orvane-sim-sensor
if [ ${#ble_session[@]} -gt 0 ]; then
  export ORVANE_SIM_SENSOR="$PWD/$build/bin/orvane-sim-sensor"
fi

echo "bench: starting a headless GNOME compositor and timing the turns ..."
status=0
bash tests/harness/gnome-session.sh "${ble_session[@]}" \
  /usr/bin/python3 bench/rotation_latency/rotation_latency.py --bindir "$PWD/$build/bin" "$@" || status=$?

echo
echo "bench: Orvane's share on each display backend ..."
PYTHONPATH="$PWD/tests/python${PYTHONPATH:+:$PYTHONPATH}" bash tests/harness/session-bus.sh \
  /usr/bin/python3 bench/rotation_latency/backend_share.py --bindir "$PWD/$build/bin" "${turns[@]}" \
  "${kernel[@]}" || status=$?
exit "$status"
