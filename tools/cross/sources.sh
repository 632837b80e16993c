#!/usr/bin/env bash
# Unpacks Debian's sources of the libraries the cross builds need into DEST (one folder each),
# and prints nothing else but their folders, one per line, as NAME=PATH.
#   tools/cross/sources.sh DEST
# Neither mingw nor emscripten has SDL2 (or SQLite) packaged, so both targets build them from the same
# sources Debian builds its own packages from. A second call with the same DEST reuses them.
set -euo pipefail
dest="${1:?usage: tools/cross/sources.sh DEST}"
packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3)
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# apt-get source needs a deb-src entry; Debian 12's debian.sources lists only binaries.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  echo "cross: adding deb-src entries for Debian's sources" >&2
  local list=/etc/apt/sources.list.d/chomp-sources.sources
  "${sudo[@]}" sh -c "sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > $list"
  "${sudo[@]}" apt-get update -qq >&2
}

folder_of() { find "$dest" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1; }

declare -A names=([libsdl2]=SDL2 [libsdl2-image]=SDL2_image [libsdl2-ttf]=SDL2_ttf
                  [libsdl2-mixer]=SDL2_mixer [freetype]=freetype [sqlite3]=SQLite3)
missing=()
for p in "${packages[@]}"; do
  [ -n "$(folder_of "$p")" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  command -v dpkg-source >/dev/null || { echo "cross: dpkg-dev is needed (apt-get install dpkg-dev)" >&2; exit 1; }
  ensure_deb_src
  echo "cross: fetching sources of ${missing[*]}" >&2
  (cd "$dest" && apt-get source -qq "${missing[@]}" >&2)
fi
for p in "${packages[@]}"; do
  dir="$(folder_of "$p")"
  [ -n "$dir" ] || { echo "cross: the sources of $p did not unpack into $dest" >&2; exit 1; }
  echo "${names[$p]}=$dir"
done
