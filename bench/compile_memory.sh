#!/usr/bin/env bash
# The largest memory each compile of a build folder takes: every compile whose
# object matches PATTERN (by default the batches and precompiled headers of
# the app, the studio and their tests) is run again from the folder's
# compile_commands.json with its object thrown away, JOBS at a time, and its
# peak resident set and wall time are listed, largest first. Nothing in the
# folder changes; the precompiled headers the batches take must be built.
#   bench/compile_memory.sh [BUILD] [PATTERN] [JOBS]
#   BUILD defaults to build/, PATTERN to the four targets, JOBS to 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
pattern=${2:-'/kr_(app|app_tests|studio|studio_tests)\.dir/(Unity/|cmake_pch)'}
jobs=${3:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build/compile_commands.json" "$pattern" "$work" <<'EOF'
import json, re, sys
commands, pattern, work = sys.argv[1], re.compile(sys.argv[2]), sys.argv[3]
for n, entry in enumerate(json.load(open(commands))):
    out = re.search(r' -o (\S+)', entry['command']).group(1)
    if not pattern.search(out):
        continue
    # A precompiled header is written beside the others' work, never over the
    # folder's own.
    throwaway = '%s/%d.gch' % (work, n) if out.endswith('.gch') else '/dev/null'
    command = entry['command'].replace(' -o ' + out, ' -o ' + throwaway, 1)
    with open('%s/%d.sh' % (work, n), 'w') as f:
        f.write('cd %s && %s\n' % (entry['directory'], command))
        f.write('# %s\n' % out)
EOF

measure() {
  local script=$1 object
  object=$(sed -n 's/^# //p' "$script")
  /usr/bin/time -f '%M %e %x' -o "$script.time" bash "$script" >/dev/null 2>"$script.err" || true
  read -r kb seconds status < <(tail -1 "$script.time")
  rm -f "${script%.sh}.gch"
  printf '%6.0f MB %6.1f s %s%s\n' "$((kb / 1024))" "$seconds" "$object" "$([[ $status == 0 ]] || echo ' (failed)')"
}
export -f measure
echo "load before: $(uptime)"
find "$work" -name '*.sh' -print0 | xargs -0 -P "$jobs" -I{} bash -c 'measure {}' | sort -rn
echo "load after: $(uptime)"
