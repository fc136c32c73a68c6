#!/usr/bin/env bash
# The resident memory of the program while the one-hour project plays in its
# real window under Xvfb: opens the hour from the command line, presses play
# (again whenever it stops), and samples the program's RSS every ten seconds.
#
#   bench/hour_play_memory.sh [minutes] [busy processes]
#
# minutes: how long it plays (default 3). busy processes: that many spinning
# shells run beside it for the whole run (default none), to measure under
# load; they are ended with the run. The samples go to the standard error
# and, as "seconds,MB" lines, to hour-play-memory.csv in the build folder
# (KR_BUILD_DIR, default build/); the benchmark's summary (first, settled,
# last, growth above the settled sample) to the standard output. Starts its
# own test services, which stop with the script.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KR_BUILD_DIR:-$here/build}"
minutes="${1:-3}"
busy="${2:-0}"
bench="$build/bench/kr_studio_window_live_bench"
[[ -x "$bench" ]] || { echo "Build kr_studio_window_live_bench first ($bench is missing)." >&2; exit 1; }

services="$(mktemp -d /tmp/kr-hour-memory.XXXXXX)"
busy_pids=()
cleanup() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -d "$services/s" ]]; then "$here/tests/services/services.sh" stop "$services/s" >/dev/null 2>&1 || true; fi
  rm -rf "$services"
}
trap cleanup EXIT

# The services' watchdog also stops them should this script be killed.
"$here/tests/services/services.sh" start "$services/s" >"$services/services.log" 2>&1 ||
  { echo "The test services did not start:" >&2; cat "$services/services.log" >&2; exit 1; }

for _ in $(seq "$busy"); do
  nice -n 0 sh -c 'while :; do :; done' &
  busy_pids+=($!)
done
echo "load at the start: $(uptime)" >&2

mapfile -t service_env <"$services/s/env"
env "${service_env[@]}" KR_PLAY_MEMORY_MINUTES="$minutes" KR_PLAY_MEMORY_CSV="$build/hour-play-memory.csv" \
  "$bench" --benchmark_filter='^BM_PlayingMemory/'
echo "load at the end: $(uptime)" >&2
