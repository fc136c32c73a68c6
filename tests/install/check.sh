#!/usr/bin/env bash
# Installs a build into a fresh folder and checks the layout the program
# relies on: the program and its assets in one folder (it looks for
# "assets" beside itself), the same assets as the checkout's, and a link in
# bin that leads to the program.
#   check.sh <build folder> <scratch folder> <the checkout's assets folder>
set -euo pipefail
build=$1 prefix=$2 assets=$3
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
app="$prefix/lib/kestrova"
fail() { echo "install layout: $*" >&2; exit 1; }
[[ -x "$app/kestrova" ]] || fail "no program at $app/kestrova"
[[ -L "$prefix/bin/kestrova" ]] || fail "no link at $prefix/bin/kestrova"
[[ "$(readlink -f "$prefix/bin/kestrova")" == "$(readlink -f "$app/kestrova")" ]] \
  || fail "bin/kestrova does not lead to $app/kestrova"
for named in backgrounds/Neon/dracula.jpg backgrounds/macOS/san-francisco-dark.jpg; do
  [[ -f "$app/assets/$named" ]] || fail "no $named beside the program"
done
diff -r "$assets" "$app/assets" > /dev/null || fail "the installed assets differ from $assets"
rm -rf "$prefix"
echo "install layout: the program and its assets are in $app"
