#!/usr/bin/env bash
# The real services that the live tests run against, started once per test
# run by the CTest fixture of tests/services/CMakeLists.txt:
#
#   an X server without a window manager   (DISPLAY; screen 0 is 1280x720,
#                                            screen 1 is 800x600, screen 2
#                                            1920x1080)
#   an X server with openbox               (KR_TEST_WM_DISPLAY, 1280x720)
#   a PulseAudio daemon                     (PULSE_SERVER) with the null sink
#                                           kr_null (the default sink), the
#                                           sine source kr_sine at 440 Hz (the
#                                           default source) and the pipe
#                                           source kr_pipe, read from the FIFO
#                                           KR_TEST_PULSE_PIPE (s16le, 48 kHz,
#                                           mono)
#
#   services.sh start STATE [SETS]  starts SETS sets of them (1 when not
#                                   given), each of its own, and writes the
#                                   first one's STATE/env (KEY=VALUE lines),
#                                   the second one's STATE/env.1 and so on
#   services.sh stop STATE    stops them and removes what they left behind
#
# Each set serves one live test at a time: a test binary claims a free set
# for its process's life (tests/services/service_env.cpp), so as many live
# tests as there are sets run side by side.
#
# Each X server takes a free display number of its own choosing (-displayfd),
# so any number of test runs can share a machine. The sound daemon lives in a
# private runtime folder under /tmp (short, for the socket path). `start`
# stops whatever an earlier run left in STATE first, waits until every service
# answers, and stops what it started when one does not come up. A watchdog
# stops the services when the process that started them (ctest) ends without
# running the cleanup, so a killed test run leaves nothing behind.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop STATE_FOLDER" >&2
  exit 2
}
(($# >= 2)) || usage
command=$1
state=$2
sets=${3:-1}
[[ "$sets" =~ ^[1-9][0-9]*$ ]] || usage
here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"

# Seconds a service gets to come up.
readonly startup_limit=20

log() { echo "test services: $*" >&2; }

# Runs a program detached from this script's session and terminal, with its
# output in a log file, and records its process id under a name that `stop`
# checks before it signals (so a reused process id is never hit).
launch() {
  local name=$1 logfile=$2
  shift 2
  setsid "$@" </dev/null >>"$logfile" 2>&1 &
  echo "$! $name" >>"$state/pids"
}

alive() { kill -0 "$1" 2>/dev/null; }

# Waits until `check` succeeds; gives up when the time is over or the process
# `pid` has ended.
wait_until() {
  local what=$1 pid=$2
  shift 2
  local deadline=$((SECONDS + startup_limit))
  until "$@" >/dev/null 2>&1; do
    if ! alive "$pid"; then
      log "$what ended while starting"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      log "$what did not come up within $startup_limit s"
      return 1
    fi
    sleep 0.1
  done
}

file_has_line() { [[ -s "$1" ]] && grep -q '^[0-9][0-9]*$' "$1"; }

# Starts an X server on a display number it picks itself and sets
# `started_display` to ":N" once it accepts connections (Xvfb writes the
# number then).
start_xvfb() {
  local name=$1
  shift
  local numberfile="$state/$name.display"
  : >"$numberfile"
  # No screen saver: a blanked screen would hide what the tests look at.
  # Composite (on by default, asked for all the same): the screen grabber
  # keeps windows apart with it.
  setsid Xvfb -displayfd 3 -nolisten tcp -noreset -s 0 +extension Composite "$@" 3>"$numberfile" </dev/null >>"$state/$name.log" 2>&1 &
  local pid=$!
  echo "$pid Xvfb" >>"$state/pids"
  wait_until "the X server ($name)" "$pid" file_has_line "$numberfile" || return 1
  started_display=":$(head -n 1 "$numberfile")"
}

# The process id that `launch` recorded last.
last_launched() { tail -n 1 "$state/pids" | cut -d ' ' -f 1; }

has_window_manager() { DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

pulse_answers() { PULSE_SERVER=$1 pactl info; }

# The process ids recorded under STATE, newest first, with their names.
recorded() { [[ -f "$state/pids" ]] && tac "$state/pids" || true; }

# True when process `pid` is still the program `name` (its command name).
is_program() { [[ "$(cat "/proc/$1/comm" 2>/dev/null)" == "$2" ]]; }

stop_services() {
  local pid name
  local -a signalled=()
  while read -r pid name; do
    [[ -n "$pid" && "$pid" != "$$" ]] || continue
    if is_program "$pid" "$name"; then
      kill -TERM "$pid" 2>/dev/null || true
      signalled+=("$pid $name")
    fi
  done < <(recorded)
  local deadline=$((SECONDS + 5)) entry
  for entry in "${signalled[@]}"; do
    read -r pid name <<<"$entry"
    while is_program "$pid" "$name" && ((SECONDS < deadline)); do sleep 0.1; done
    if is_program "$pid" "$name"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  # An X server that had to be killed leaves its lock file and socket.
  local numberfile number
  for numberfile in "$state"/*.display; do
    [[ -f "$numberfile" ]] || continue
    number=$(head -n 1 "$numberfile")
    if [[ -n "$number" && -f "/tmp/.X$number-lock" ]] && ! alive "$(tr -d ' ' <"/tmp/.X$number-lock")"; then
      rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
    fi
  done
  if [[ -f "$state/runtime" ]]; then
    local runtime
    while read -r runtime; do
      # Only ever a folder this script made.
      if [[ "$runtime" == /tmp/kr-services.* ]]; then rm -rf -- "$runtime"; fi
    done <"$state/runtime"
  fi
  rm -f "$state/env" "$state"/env.[0-9]* "$state/pids" "$state/runtime" "$state"/*.display
}

# Every step checks its own failure: `start_services` runs as the condition
# of an `if`, where bash ignores `set -e`.
start_services() {
  mkdir -p "$state"
  stop_services
  rm -f "$state"/*.log

  local owner=$PPID
  : >"$state/runtime"
  local set
  for ((set = 0; set < sets; set++)); do
    start_set "$set" || return 1
  done

  launch bash "$state/watchdog.log" bash "$self" watch "$state" "$owner"
}

# Starts set number `set`: its X servers, window manager and sound server,
# with a runtime folder of their own, and writes its environment file. Set 0
# keeps the names one set always had (env, xvfb.log, ...).
start_set() {
  local set=$1 suffix= env_file="$state/env"
  if ((set > 0)); then
    suffix="-$set"
    env_file="$state/env.$set"
  fi
  local runtime
  runtime=$(mktemp -d /tmp/kr-services.XXXXXX) || return 1
  chmod 700 "$runtime"
  echo "$runtime" >>"$state/runtime"
  # Every service keeps its files (configuration, cookies) in the runtime
  # folder, never in the user's home.
  local HOME=$runtime XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config
  export HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME
  mkdir -p "$XDG_CONFIG_HOME"

  local display wm_display started_display
  start_xvfb "xvfb$suffix" -screen 0 1280x720x24 -screen 1 800x600x24 -screen 2 1920x1080x24 || return 1
  display=$started_display
  start_xvfb "xvfb-wm$suffix" -screen 0 1280x720x24 || return 1
  wm_display=$started_display

  DISPLAY=$wm_display launch openbox "$state/openbox$suffix.log" openbox --sm-disable
  wait_until "openbox" "$(last_launched)" has_window_manager "$wm_display" || return 1

  local pipe="$runtime/kr_pipe"
  local pulse_server="unix:$runtime/pulse/native"
  launch pulseaudio "$state/pulseaudio$suffix.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --no-cpu-limit --realtime=no --high-priority=no \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=kr_null" \
    --load="module-sine-source source_name=kr_sine frequency=440" \
    --load="module-pipe-source source_name=kr_pipe file=$pipe format=s16le rate=48000 channels=1"
  wait_until "PulseAudio" "$(last_launched)" pulse_answers "$pulse_server" || return 1
  PULSE_SERVER=$pulse_server pactl set-default-sink kr_null || return 1
  PULSE_SERVER=$pulse_server pactl set-default-source kr_sine || return 1

  # No session bus: an address that refuses at once. Without one, libdbus
  # (which SDL opens on start) forks dbus-launch to start a bus, and a child
  # forked from a threaded process under AddressSanitizer can hang on the
  # allocator's lock before it runs anything. Tests that want a bus start
  # their own and name it.
  # Written under another name and renamed, so a reader never sees half.
  cat >"$env_file.partial" <<EOF
DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/no-session-bus
DISPLAY=$display
KR_TEST_WM_DISPLAY=$wm_display
PULSE_SERVER=$pulse_server
KR_TEST_PULSE_PIPE=$pipe
EOF
  mv "$env_file.partial" "$env_file" || return 1
  log "set $set: X servers $display and $wm_display (openbox), PulseAudio at $pulse_server"
}

# Stops the services once the process `owner` has ended (unless the cleanup
# did it first; it ends this watchdog too).
watch_owner() {
  local owner=$1
  while alive "$owner"; do sleep 1; done
  stop_services
}

case "$command" in
  start)
    if ! start_services; then
      log "could not start; the logs follow"
      for f in "$state"/*.log; do [[ -s "$f" ]] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
      stop_services
      exit 1
    fi
    ;;
  stop) stop_services ;;
  watch) watch_owner "$3" ;;
  *) usage ;;
esac
