# shellcheck shell=bash disable=SC2034,SC2154
# Sourced, not run, by the session harnesses (gnome-, xvfb-, xephyr-, sway-,
# phoc-, kwin-session.sh, session-bus.sh): their usage and skip checks, a private
# work directory that is removed at exit, stopping the server, waiting with a
# deadline, running as an unprivileged user, and running the command with the
# server's log printed when something fails.
#
# Before sourcing, a harness sets
#   session_name     the prefix of its log lines ("gnome-session")
#   server_name      the server's name in messages ("mutter"); optional
#   server_log_tail  print only this many last lines of the server's log; optional
# After session_begin it sets server_pid once the server runs, and adds the pid of
# any server that one runs on to helper_pids.

session_log() { echo "$session_name: $*" >&2; }

# Exits 2 with the usage line when the harness got no command (pass "$#").
session_need_command() {
  if [ "$1" -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
  fi
}

# session_require NAME TOOL...: exits 77 (ctest's SKIP_RETURN_CODE), saying NAME is
# not installed, when one of the tools is missing.
session_require() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      session_log "$name is not installed; skipping"
      exit 77
    fi
  done
}

# session_begin DIR_PREFIX LOG_NAME: makes the 0700 work directory $session_dir
# (orvane-DIR_PREFIX.XXXXXX under $TMPDIR), names the server's log $server_log in
# it, and stops the server and removes the directory at exit.
session_begin() {
  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvane-$1.XXXXXX") || exit 1
  chmod 0700 "$session_dir"
  server_log="$session_dir/$2"
  server_pid=
  helper_pids=()
  trap session_cleanup EXIT
  trap 'exit 130' INT TERM
}

# session_stop PID: SIGTERM, up to 5 s to go, then SIGKILL.
session_stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
  fi
}

# Stops the server, then any helper servers it runs on (helper_pids), and
# removes the work directory.
session_cleanup() {
  local pid
  session_stop "$server_pid"
  for pid in "${helper_pids[@]}"; do
    session_stop "$pid"
  done
  rm -rf "$session_dir"
}

session_print_log() {
  echo "---- ${server_name:-server} log ($server_log) ----" >&2
  if [ -n "${server_log_tail:-}" ]; then
    tail -n "$server_log_tail" "$server_log" >&2 2>/dev/null
  else
    cat "$server_log" >&2 2>/dev/null
  fi
  echo "---- end of ${server_name:-server} log ----" >&2
}

# Says what went wrong, prints the server's log and exits 1.
session_fail() {
  session_log "$*"
  session_print_log
  exit 1
}

# session_wait_until SECONDS PROBE [ARGS...]: runs PROBE every 0.1 s until it
# succeeds (0) or SECONDS have passed or the server has exited (1). PROBE runs in
# this shell, so it may set variables.
session_wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $deadline ]; do
    if [ -n "$server_pid" ] && ! kill -0 "$server_pid" 2>/dev/null; then
      session_log "${server_name:-the server} exited before it was ready"
      return 1
    fi
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A probe: sets wayland_socket to the name of a Wayland socket in DIR.
wayland_socket_in() {
  local s
  wayland_socket=
  for s in "$1"/wayland-*; do
    case "$s" in *.lock) continue ;; esac
    if [ -S "$s" ]; then
      wayland_socket=$(basename "$s")
      return 0
    fi
  done
  return 1
}

# session_finish STATUS CMD...: prints the server's log when the command failed,
# then exits with its status.
session_finish() {
  local status=$1
  shift
  if [ "$status" -ne 0 ]; then
    session_log "'$*' exited with $status"
    session_print_log
  fi
  exit "$status"
}

# Compositors that refuse root run as an unprivileged user. As root: creates
# ${ORVANE_TEST_USER:-orvane-test} when missing and sets as_user to the setpriv
# prefix that runs a command as that user; otherwise as_user is empty (the
# caller's own user). Sets uid and gid either way.
session_test_user() {
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    user="${ORVANE_TEST_USER:-orvane-test}"
    if ! id -u "$user" >/dev/null 2>&1; then
      useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 || {
        session_log "cannot create the user $user"
        exit 1
      }
    fi
    uid=$(id -u "$user")
    gid=$(id -g "$user")
    as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
  else
    user=$(id -un)
    uid=$(id -u)
    gid=$(id -g)
  fi
}

# session_user_command CMD...: sets command to CMD, run from a copy in
# $session_dir where the test user cannot reach the build tree (a checkout
# under /root, say), and sanitizer_env to VAR=value settings that hand that user
# copies of the sanitizer suppression files it cannot read. Call after
# session_begin and session_test_user.
session_user_command() {
  command=("$@")
  sanitizer_env=()
  [ ${#as_user[@]} -gt 0 ] || return 0
  if [ -f "$1" ] && ! "${as_user[@]}" test -x "$1"; then
    cp "$1" "$session_dir/" && chown "$uid:$gid" "$session_dir/$(basename "$1")" ||
      session_fail "cannot copy $1 where $user can run it"
    command[0]="$session_dir/$(basename "$1")"
  fi
  local var value file copy
  for var in ASAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS UBSAN_OPTIONS; do
    value=${!var:-}
    file=$(sed -n -E 's/(^|.*:)suppressions=([^:]*).*/\2/p' <<<"$value")
    if [ -n "$file" ] && [ -f "$file" ] && ! "${as_user[@]}" test -r "$file"; then
      copy="$session_dir/$var.supp"
      cp "$file" "$copy" && chown "$uid:$gid" "$copy"
      sanitizer_env+=("$var=${value//$file/$copy}")
    fi
  done
}
