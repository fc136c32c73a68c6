#!/usr/bin/env bash
# Times the program's start to its first frame on screen against the smallest
# SDL2 + OpenGL window, under a fresh set of the test services (Xvfb and the
# sound server), and stops them afterwards.
#
#   bench/start_to_first_frame.sh [BUILD_FOLDER]     (build by default)
#
# KR_START_ROUNDS sets the rounds (5 by default). The build folder must hold
# the program and the bench: cmake --build BUILD --target kr_studio_start_bench
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
state=$(mktemp -d /tmp/kr-start-bench.XXXXXX)
cleanup() {
  "$here/tests/services/services.sh" stop "$state" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
"$here/tests/services/services.sh" start "$state"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
env $(cat "$state/env") "$build/bench/kr_studio_start_bench"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
