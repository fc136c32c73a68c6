#!/usr/bin/env bash
# Fetches the font files the program embeds into .cache/fonts (outside git; the
# build reads them from there, or from $KR_FONT_CACHE):
#   - the latin, latin-ext and cyrillic subsets of Inter SemiBold, Source Serif 4
#     SemiBold, JetBrains Mono SemiBold and Montserrat ExtraBold, taken from
#     pinned npm packages (downloaded with `npm pack`, checked against pinned
#     SHA-256 sums; no package script runs);
#   - the key-symbol face: the 20 key symbols cut from Debian's Inter SemiBold
#     (fonts-inter) with hb-subset.
# Idempotent: when every file is present it does nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dest=${KR_FONT_CACHE:-$top/.cache/fonts}

# package@version, SHA-256 of its tarball, file prefix, weight
packages=(
  "@fontsource/inter@5.3.1 8c63282ca89707fe1cea095ef2f058818d401d5272ca7d5bdbf2b779de85dc65 inter 600"
  "@fontsource/source-serif-4@5.3.1 54b7898afa20cf4b2d807bbf2b5a2f865e28a83db8a5fcc563dafce5ecb5e7c8 source-serif-4 600"
  "@fontsource/jetbrains-mono@5.3.1 c9b170431b710b6b45b9753fff28d00aeffd16f5985767862060ad8c93caffcd jetbrains-mono 600"
  "@fontsource/montserrat@5.3.0 919dce59bbe45ace8a517c1e9de5076282bfeb97e8aa8f5f2dc989451c14c7cb montserrat 800"
)
subsets=(latin latin-ext cyrillic)
key_symbols=2190-2193,2196,2198,21B5,21DE,21DF,21E5,21E7,21EA,2303,2318,2325,2326,232B,238B,23CE,2423
inter_semibold=/usr/share/fonts/opentype/inter/Inter-SemiBold.otf

wanted=("$dest/key-symbols.otf")
for entry in "${packages[@]}"; do
  read -r _ _ prefix weight <<<"$entry"
  for subset in "${subsets[@]}"; do wanted+=("$dest/$prefix-$subset-$weight-normal.woff2"); done
done
complete=1
for f in "${wanted[@]}"; do [[ -s "$f" ]] || complete=0; done
((complete)) && exit 0

command -v npm >/dev/null || { echo "fonts: npm is missing (scripts/packages/render-text)" >&2; exit 1; }
command -v hb-subset >/dev/null || { echo "fonts: hb-subset is missing (libharfbuzz-bin)" >&2; exit 1; }
[[ -f "$inter_semibold" ]] || { echo "fonts: $inter_semibold is missing (fonts-inter)" >&2; exit 1; }

mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for entry in "${packages[@]}"; do
  read -r spec sum prefix weight <<<"$entry"
  (cd "$work" && npm pack --silent --ignore-scripts "$spec" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  echo "$sum  $tarball" | sha256sum --check --quiet - ||
    { echo "fonts: $spec does not match its pinned checksum" >&2; exit 1; }
  members=()
  for subset in "${subsets[@]}"; do members+=("package/files/$prefix-$subset-$weight-normal.woff2"); done
  tar -xzmf "$tarball" -C "$work" "${members[@]}"
  for m in "${members[@]}"; do mv "$work/$m" "$dest/"; done
  rm -rf "$tarball" "$work/package"
done

hb-subset "$inter_semibold" --unicodes="$key_symbols" -o "$work/key-symbols.otf"
mv "$work/key-symbols.otf" "$dest/key-symbols.otf"
echo "fonts: embedded font files ready in $dest"
