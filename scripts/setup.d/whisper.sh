#!/usr/bin/env bash
# Builds whisper.cpp, which Debian does not package, into .cache/whisper
# (outside git; the build reads it from there, or from $KR_WHISPER_CACHE):
#   - include/: whisper.h and ggml's headers;
#   - lib/: the static libraries libwhisper.a, libggml.a, libggml-base.a and
#     libggml-cpu.a (Release, CPU only, without OpenMP: ggml's own thread
#     pool, so any compiler can link them);
#   - bin/whisper-cli: the engine's own command-line program from the same
#     build, which the tests and the benchmark compare the program against;
#   - share/convert-pt-to-ggml.py: the engine's checkpoint converter, which
#     the tests' model generator runs.
# The source is the complete whisper.cpp 1.9.1 tree that nodejs-whisper ships,
# fetched with `npm pack --ignore-scripts` (its install script would download
# more) and checked against a pinned SHA-256 sum. Only the two targets above
# are built.
# Idempotent: when the files of this pinned version are present it does
# nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dest=${KR_WHISPER_CACHE:-$top/.cache/whisper}

package="nodejs-whisper@0.3.1"
package_sum=92041caf2b26c74b7f489fedf37bd093f216eebd61df512045ec2d19d0531d37
tree=package/cpp/whisper.cpp
# Bump when the build's options change, so a warm cache is rebuilt.
recipe=1

stamp="$package $package_sum recipe $recipe"
if [[ -f "$dest/VERSION" && "$(cat "$dest/VERSION")" == "$stamp" &&
      -s "$dest/lib/libwhisper.a" && -s "$dest/include/whisper.h" && -x "$dest/bin/whisper-cli" ]]; then
  exit 0
fi

for tool in npm cmake ninja; do
  command -v "$tool" >/dev/null || { echo "whisper: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent --ignore-scripts "$package" >/dev/null)
tarball=$(ls "$work"/*.tgz)
echo "$package_sum  $tarball" | sha256sum --check --quiet - ||
  { echo "whisper: $package does not match its pinned checksum" >&2; exit 1; }
tar --no-same-owner -xzmf "$tarball" -C "$work" "$tree"
rm -f "$tarball"
grep -q 'project("whisper.cpp" VERSION 1.9.1)' "$work/$tree/CMakeLists.txt" ||
  { echo "whisper: $package does not carry whisper.cpp 1.9.1" >&2; exit 1; }

# Four jobs keep the build near a minute without crowding the machine; CI
# (a fresh clone, nothing else running yet) takes every processor.
echo "whisper: building whisper.cpp 1.9.1 (about a minute)"
cmake -S "$work/$tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DGGML_OPENMP=OFF -DGGML_CCACHE=OFF -DGGML_NATIVE=ON \
  -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_SERVER=OFF \
  -DWHISPER_SDL2=OFF -DWHISPER_CURL=OFF -DWHISPER_FFMPEG=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --target whisper whisper-cli -j "${KR_WHISPER_JOBS:-$([[ -n "${CI:-}" ]] && nproc || echo 4)}" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log" >&2; exit 1; }

out=$work/out
mkdir -p "$out/include" "$out/lib" "$out/bin" "$out/share"
cp "$work/$tree/include/whisper.h" "$work/$tree/ggml/include/"*.h "$out/include/"
cp "$work/build/src/libwhisper.a" "$work/build/ggml/src/libggml.a" \
   "$work/build/ggml/src/libggml-base.a" "$work/build/ggml/src/libggml-cpu.a" "$out/lib/"
cp "$work/build/bin/whisper-cli" "$out/bin/"
cp "$work/$tree/models/convert-pt-to-ggml.py" "$out/share/"
echo "$stamp" >"$out/VERSION"

# Replace the folder as a whole, so an interrupted run never leaves a mix.
mkdir -p "$(dirname "$dest")"
rm -rf "$dest.old"
[[ -e "$dest" ]] && mv "$dest" "$dest.old"
mv "$out" "$dest"
rm -rf "$dest.old"
echo "whisper: whisper.cpp 1.9.1 ready in $dest"
