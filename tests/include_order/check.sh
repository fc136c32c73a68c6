#!/usr/bin/env bash
# Fails when a file under src/ includes a library listed after its own, or a
# folder of src/project listed after its own (files at the top of
# src/project, such as record.hpp, come before every folder). Both orders are
# the ones DEVELOPERS.md gives; a folder missing from them fails too, so a new
# one is placed on purpose. Inside src/app and src/studio, likewise, a folder
# (a room) includes only rooms listed before its own: the editor's state and
# commands come before the panels built on them. The files at the top of
# src/studio come before every room (main.cpp aside); src/app has no files
# outside its rooms, so a file at its top fails. Tests and their support
# headers are held to the order too, with one allowance: a test may also
# include the room testing of its own library (the fakes and the fixtures
# built on a whole App, last in the order). So a test stands in the lowest
# room at or above everything else it includes. Also fails when a file
# outside src/ui and src/studio includes Dear ImGui (imgui*.h, backends/) or
# SDL (SDL*.h), and when a source of src/studio draws nothing: neither it nor
# its partner of the same name (x.hpp beside x.cpp) includes ImGui, SDL,
# backends/ or a ui/ header (main.cpp aside). A test of src/studio draws, or
# tests what draws, when it includes ImGui, SDL, backends/, a ui/ header or a
# header of src/studio; one that includes none of them tests a library below
# and belongs there. Test support (the room testing, *test_support.hpp) is
# left out of that rule: what it sets up is for the tests that draw.
#   tests/include_order/check.sh [SRC]     SRC defaults to the repository's src/
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)/src}
libraries="core net platform project engine media render vision session recording export update speech agent audio library app ui studio"
project_folders="config document flat timeline editing recording package preset merge"
app_rooms="host services permissions jobs picker overlays recorder editor captions chapters narration layers sidebar voice_over timeline agent shell screens frame testing"
studio_rooms="area_select window_select permissions recorder picker chapters voice_over narration layers my_voice masks timeline sidebar agent editor host testing"

cd "$src"
status=0
grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  awk -v libraries="$libraries" -v folders="$project_folders" -v app_rooms="$app_rooms" -v studio_rooms="$studio_rooms" '
    BEGIN {
      n = split(libraries, l, " "); for (i = 1; i <= n; i++) lib[l[i]] = i
      m = split(folders, f, " "); for (i = 1; i <= m; i++) folder[f[i]] = i
      m = split(app_rooms, r, " "); for (i = 1; i <= m; i++) room["app", r[i]] = i
      m = split(studio_rooms, r, " "); for (i = 1; i <= m; i++) room["studio", r[i]] = i
      order["app"] = app_rooms; order["studio"] = studio_rooms
      status = 0
    }
    # The rank of a path of src/app or src/studio ("app/editor/x.hpp") among
    # its library'"'"'s rooms: 0 for a file at the top of src/studio, -1 for a
    # room missing from the order, -3 for a file at the top of src/app (which
    # has no files outside its rooms), -2 for studio/main.cpp (which may
    # include any room). Tests and test support are held to the order like
    # every other file: the fixtures built on a whole App stand in the room
    # testing, last.
    function room_rank(path,   parts, k) {
      k = split(path, parts, "/")
      if (path == "studio/main.cpp") return -2
      if (k <= 2) return parts[1] == "studio" ? 0 : -3
      return ((parts[1], parts[2]) in room) ? room[parts[1], parts[2]] : -1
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
      } else if ((own[1] == "app" || own[1] == "studio") && their[1] == own[1]) {
        mine = room_rank(file); theirs = room_rank(target)
        if (mine == -1) { print "src/" file ": in a room of src/" own[1] " that has no place in the order (" order[own[1]] ")"; status = 1 }
        else if (mine >= 0 && theirs == -1) { print "src/" file ":" number ": includes " target ", from a room of src/" own[1] " that has no place in the order (" order[own[1]] ")"; status = 1 }
        else if (mine >= 0 && theirs > mine && !(file ~ /_test\.cpp$/ && their[2] == "testing")) {
          print "src/" file ":" number ": includes " target ", from a room of src/" own[1] " above its own (order: " order[own[1]] ")"
          status = 1
        }
      }
    }
    END { exit status }' || status=1

# src/app has no files outside its rooms (a file at its top is reported
# here, once, whatever it includes).
if [[ -d app ]]; then
  while IFS= read -r file; do
    echo "src/${file#./}: at the top of src/app, outside every room (order: $app_rooms)"
    status=1
  done < <(find ./app -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
fi

# Only the drawing libraries see the toolkit.
toolkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](imgui[^">]*\.h|backends/[^">]*|SDL[^">]*\.h)[">]'
while IFS= read -r hit; do
  file=${hit%%:*}; file=${file#./}; rest=${hit#*:}; number=${rest%%:*}; line=${rest#*:}
  case $file in ui/*|studio/*) continue ;; esac
  target=$(sed -E 's/^[^<"]*[<"]([^">]*)[">].*/\1/' <<<"$line")
  echo "src/$file:$number: includes $target; only src/ui and src/studio may include Dear ImGui or SDL"
  status=1
done < <(grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' "$toolkit" . || true)

# src/studio holds only code that draws.
draws='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](imgui|SDL|backends/|ui/)'
studio_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*"studio/'
if [[ -d studio ]]; then
  while IFS= read -r file; do
    file=${file#./}
    case $file in *test_support.hpp|studio/main.cpp|studio/testing/*) continue ;; esac
    drawn=0
    if [[ $file == *_test.cpp ]]; then
      # A test draws, or tests what draws, through the toolkit, ui/ or a
      # header of src/studio.
      if grep -qE "$draws|$studio_header" "$file"; then drawn=1; fi
      if [[ $drawn == 0 ]]; then
        echo "src/$file: a test that includes neither ImGui, SDL, backends/, ui/ nor a header of src/studio; its home is the library below src/studio that it tests"
        status=1
      fi
      continue
    fi
    stem=${file%.*}
    for partner in "$stem.cpp" "$stem.hpp"; do
      if [[ -f $partner ]] && grep -qE "$draws" "$partner"; then drawn=1; fi
    done
    if [[ $drawn == 0 ]]; then
      echo "src/$file: draws nothing (no ImGui, SDL, backends/ or ui/ include, nor in its partner); its home is a library below src/studio"
      status=1
    fi
  done < <(find ./studio -type f \( -name '*.cpp' -o -name '*.hpp' \) | sort)
fi
exit $status
