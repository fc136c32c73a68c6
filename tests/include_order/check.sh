#!/usr/bin/env bash
# Fails when a file under src/ includes a library listed after its own, or a
# folder of src/project listed after its own (files at the top of
# src/project, such as record.hpp, come before every folder). Both orders are
# the ones DEVELOPERS.md gives; a folder missing from them fails too, so a new
# one is placed on purpose.
#   tests/include_order/check.sh [SRC]     SRC defaults to the repository's src/
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)/src}
libraries="core net platform project engine media render vision session recording export update speech agent audio library app ui studio"
project_folders="config document flat timeline editing recording package preset merge"

cd "$src"
grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  awk -v libraries="$libraries" -v folders="$project_folders" '
    BEGIN {
      n = split(libraries, l, " "); for (i = 1; i <= n; i++) lib[l[i]] = i
      m = split(folders, f, " "); for (i = 1; i <= m; i++) folder[f[i]] = i
      status = 0
    }
    # The rank of a project path ("project/editing/x.hpp"): its folder, or 0
    # for a file at the top of src/project.
    function folder_rank(path,   parts, k) {
      k = split(path, parts, "/")
      if (k <= 2) return 0
      return (parts[2] in folder) ? folder[parts[2]] : -1
    }
    {
      file = $0; sub(/^\.\//, "", file)
      line = file; sub(/:.*/, "", file); sub(/^[^:]*:/, "", line)
      number = line; sub(/:.*/, "", number)
      target = line; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      split(file, own, "/"); split(target, their, "/")
      if (!(own[1] in lib)) { print "src/" file ": in a folder that is no known library"; status = 1; next }
      if (!(their[1] in lib) || index(target, "/") == 0) next   # not a library path
      if (lib[their[1]] > lib[own[1]]) {
        print "src/" file ":" number ": includes " target ", from a library above " own[1] " (order: " libraries ")"
        status = 1
      } else if (own[1] == "project" && their[1] == "project") {
        mine = folder_rank(file); theirs = folder_rank(target)
        if (mine < 0) { print "src/" file ": in a folder of src/project that has no place in the order (" folders ")"; status = 1 }
        else if (theirs < 0) { print "src/" file ":" number ": includes " target ", from a folder of src/project that has no place in the order (" folders ")"; status = 1 }
        else if (theirs > mine) {
          print "src/" file ":" number ": includes " target ", from a folder of src/project above its own (order: " folders ")"
          status = 1
        }
      }
    }
    END { exit status }'
