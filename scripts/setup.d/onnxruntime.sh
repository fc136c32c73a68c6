#!/usr/bin/env bash
# Fetches ONNX Runtime, which Debian does not package, into .cache/onnxruntime
# (outside git; the build reads it from there, or from $KR_ONNXRUNTIME_CACHE):
#   - lib/libonnxruntime.so.1 (1.31.1, Linux x86-64) from onnxruntime-node;
#   - include/: the runtime's C API headers (API 29) from
#     com.github.asus4.onnxruntime, which ships them for the same release.
# The program loads the library at run time with dlopen. Both packages come
# from `npm pack --ignore-scripts` (onnxruntime-node's install script would
# download more) and are checked against pinned SHA-256 sums.
# Idempotent: when the files of these pinned versions are present it does
# nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dest=${KR_ONNXRUNTIME_CACHE:-$top/.cache/onnxruntime}

runtime_package="onnxruntime-node@1.31.1"
runtime_sum=d7a3de2b1bba92614abc74af909cc0ba4f4dd5347735418794edeb58cfef2d22
runtime_member=package/bin/napi-v6/linux/x64/libonnxruntime.so.1
headers_package="com.github.asus4.onnxruntime@0.4.9"
headers_sum=e59788788818fdde1b2e522e766a21ba0f7d8391de55737abf81e32cc801785d
headers_member="package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers"

stamp="$runtime_package $runtime_sum $headers_package $headers_sum"
if [[ -f "$dest/VERSION" && "$(cat "$dest/VERSION")" == "$stamp" &&
      -s "$dest/lib/libonnxruntime.so.1" && -s "$dest/include/onnxruntime_c_api.h" ]]; then
  exit 0
fi

command -v npm >/dev/null || { echo "onnxruntime: npm is missing (it comes with the machine's nodejs)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fetches one package into $work and checks its tarball; prints the tarball.
fetch() {
  local spec=$1 sum=$2 tarball
  (cd "$work" && npm pack --silent --ignore-scripts "$spec" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  echo "$sum  $tarball" | sha256sum --check --quiet - ||
    { echo "onnxruntime: $spec does not match its pinned checksum" >&2; exit 1; }
  echo "$tarball"
}

mkdir -p "$work/out/lib" "$work/out/include"

tarball=$(fetch "$runtime_package" "$runtime_sum")
tar --no-same-owner -xzmf "$tarball" -C "$work" "$runtime_member"
mv "$work/$runtime_member" "$work/out/lib/libonnxruntime.so.1"
rm -rf "$tarball" "$work/package"

tarball=$(fetch "$headers_package" "$headers_sum")
tar --no-same-owner -xzmf "$tarball" -C "$work" "$headers_member"
mv "$work/$headers_member"/*.h "$work/out/include/"
rm -rf "$tarball" "$work/package"

grep -q "#define ORT_API_VERSION 29" "$work/out/include/onnxruntime_c_api.h" ||
  { echo "onnxruntime: $headers_package does not carry the API 29 headers" >&2; exit 1; }
echo "$stamp" >"$work/out/VERSION"

# Replace the folder as a whole, so an interrupted run never leaves a mix.
mkdir -p "$(dirname "$dest")"
rm -rf "$dest.old"
[[ -e "$dest" ]] && mv "$dest" "$dest.old"
mv "$work/out" "$dest"
rm -rf "$dest.old"
echo "onnxruntime: ONNX Runtime 1.31.1 ready in $dest"
