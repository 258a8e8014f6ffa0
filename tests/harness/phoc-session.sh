#!/usr/bin/env bash
# Runs a command inside a real headless phoc (wlroots 0.15) compositor with three
# enabled outputs, which applies output configurations (sway's headless outputs
# cannot be turned).
#
#   tests/harness/phoc-session.sh CMD [ARGS...]
#
# - phoc runs as an unprivileged user: as root, ${ORVANE_TEST_USER:-orvane-test}
#   (created when missing), as sway-session.sh does; otherwise the caller.
# - A fresh 0700 XDG_RUNTIME_DIR (also HOME) owned by that user; phoc with
#   WLR_BACKENDS=headless, WLR_RENDERER=pixman, WLR_LIBINPUT_NO_DEVICES=1,
#   WLR_HEADLESS_OUTPUTS=3 and an ini without Xwayland that sets the outputs'
#   modes and positions: HEADLESS-1 1920x1080 at 0,0, HEADLESS-2 1280x1024 at 1920,0,
#   HEADLESS-3 1024x768 at 3200,0 (change them with ORVANE_PHOC_OUTPUTS="WxH+X+Y ...").
# - phoc starts CMD itself once its socket is up (-E) and exits with CMD's status.
#   CMD sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP=phoc,
#   XDG_SESSION_TYPE=wayland (DISPLAY unset) and ORVANE_PHOC_PID_FILE (holds phoc's
#   pid, for a test that stops and continues it). phoc's log, which holds CMD's output too,
#   is printed when phoc ends.
# - CMD is run from a copy when that user cannot reach it (as sway-session.sh does).
# - Exits 77 (ctest SKIP_RETURN_CODE) only when phoc is not installed.
set -u

session_name=phoc-session
server_name=phoc
server_log_tail=200
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#
session_require phoc phoc

session_test_user
session_begin phoc phoc.log
runtime_dir=$session_dir
chown "$uid:$gid" "$runtime_dir"

{
  printf '[core]\nxwayland=false\n'
  n=1
  for output in ${ORVANE_PHOC_OUTPUTS:-1920x1080+0+0 1280x1024+1920+0 1024x768+3200+0}; do
    IFS='+' read -r mode x y <<<"$output"
    printf '\n[output:HEADLESS-%d]\nmode=%s\nx=%s\ny=%s\n' "$n" "$mode" "$x" "$y"
    n=$((n + 1))
  done
} >"$runtime_dir/phoc.ini"
outputs=$((n - 1))

session_user_command "$@"

# phoc takes one command line for -E: a script that runs CMD with its arguments as given.
{
  printf '#!/bin/sh\nexec env ORVANE_PHOC_PID_FILE=%q' "$runtime_dir/phoc.pid"
  printf ' %q' "${sanitizer_env[@]}" XDG_CURRENT_DESKTOP=phoc XDG_SESSION_TYPE=wayland "${command[@]}"
  printf '\n'
} >"$runtime_dir/run-command.sh"
chmod 0755 "$runtime_dir/run-command.sh"
chown "$uid:$gid" "$runtime_dir/phoc.ini" "$runtime_dir/run-command.sh"

# phoc reads its settings schema from the system; dconf writes under HOME.
(cd "$runtime_dir" && exec "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$runtime_dir" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS="$outputs" \
  phoc -C "$runtime_dir/phoc.ini" -E "$runtime_dir/run-command.sh") >"$server_log" 2>&1 &
server_pid=$!
echo "$server_pid" >"$runtime_dir/phoc.pid"
wait "$server_pid"
status=$?
server_pid=
# phoc's own messages and CMD's output share the log: show CMD's part at once.
cat "$server_log"
if [ "$status" -ne 0 ]; then
  session_log "'$*' exited with $status"
fi
exit "$status"
