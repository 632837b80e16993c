#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows with mingw-w64 and runs its tests under wine.
#   tools/cross/windows.sh              dependencies (cached), the game and its tests, then the tests
#   tools/cross/windows.sh --package    the same, then a folder to hand to a player:
#                                       build/cross/windows/ChimeraChomp/
# Called by `./chomp cross windows`, which first installs the packages of
# tools/cross/debian-packages-windows.txt. CHOMP_JOBS=N builds with N jobs (default: every core).
#
# The dependencies (SDL2 and its add-ons, FreeType, SQLite, GoogleTest, nlohmann-json) are
# built from Debian's sources by tools/cross/windows_deps.sh into the cross builds' cache
# outside the clone (tools/cross/cache.sh: ~/.cache/chimera-chomp/windows/deps-KEY), where KEY
# is made of that script, the toolchain file, the source versions and the compiler's: a second
# run with the same KEY, from this clone or another, skips them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
source tools/cross/cache.sh

package=0
for arg in "$@"; do
  case "$arg" in
    --package) package=1 ;;
    *) echo "usage: tools/cross/windows.sh [--package]" >&2; exit 2 ;;
  esac
done

jobs="${CHOMP_JOBS:-$(nproc)}"
toolchain="$root/tools/cross/mingw-w64.cmake"
out="$root/build/cross/windows"
mkdir -p "$out"

# The sources and the prefix are never built by two runs at once.
chomp_cache_lock cross
sources=$(tools/cross/sources.sh "$(chomp_cache_dir sources)")

key=$( { cat tools/cross/windows_deps.sh "$toolchain"; sed 's|.*/||' <<<"$sources";
         x86_64-w64-mingw32-g++-posix --version | head -n 1; } | sha256sum | cut -c1-16)
cache="$(chomp_cache_dir windows)"
prefix="$cache/deps-$key"
gen=(-G Ninja)
command -v ninja >/dev/null || gen=()

if [ -f "$prefix/.complete" ]; then
  echo "windows: dependencies up to date in $prefix" >&2
  touch "$prefix/.complete"
else
  CHOMP_JOBS="$jobs" tools/cross/windows_deps.sh "$prefix" "$out/deps-build" <<<"$sources"
  rm -rf "$out/deps-build"
  # Other clones may still use an older key: a prefix goes once no run has used it for 30 days.
  for old in "$cache"/deps-*; do
    [ "$old" = "$prefix" ] || [ -n "$(find "$old/.complete" -newermt '-30 days' 2>/dev/null)" ] || rm -rf "$old"
  done
fi
chomp_cache_unlock

# Wine keeps its own Windows folder under the build folder, not in the user's home.
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows: preparing wine in $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1 || { echo "windows: wineboot failed" >&2; exit 1; }
fi

# The Linux build of the game is the reference its Windows trace is compared with.
native="$root/build"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$native" -j"$jobs" --target chimera-chomp chomp_virtual_bridge >&2

game="$out/game"
started=$SECONDS
if [ ! -f "$game/CMakeCache.txt" ] || ! grep -q "^CHOMP_CROSS_PREFIX:.*=$prefix\$" "$game/CMakeCache.txt"; then
  rm -rf "$game"
  cmake -S "$root" -B "$game" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCHOMP_CROSS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHOMP_BUILD_BENCH=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DCHOMP_REFERENCE_BUILD="$native" >&2
fi
cmake --build "$game" -j"$jobs" >&2
echo "windows: game and tests built in $((SECONDS - started)) s" >&2

started=$SECONDS
(cd "$game" && ctest --output-on-failure -j"$jobs")
echo "windows: tests ran in $((SECONDS - started)) s" >&2

if [ "$package" = 1 ]; then
  folder="$out/ChimeraChomp"
  rm -rf "$folder"
  cmake --install "$game" --prefix "$folder" --strip >/dev/null
  echo "windows: a folder to hand to a player: $folder (start chimera-chomp.exe)"
fi
