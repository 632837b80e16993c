#!/usr/bin/env bash
# Builds the Windows dependencies of the game from Debian's sources into PREFIX:
#   tools/cross/windows_deps.sh PREFIX WORK < NAME=PATH lines (of tools/cross/sources.sh)
# SDL2 and its add-ons as DLLs, FreeType, SQLite and GoogleTest as static libraries, and
# nlohmann-json's headers. WORK is a scratch folder. PREFIX counts as built once the mark
# PREFIX/.complete is there; tools/cross/windows.sh keys PREFIX on this file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="${1:?usage: windows_deps.sh PREFIX WORK}"
work="${2:?usage: windows_deps.sh PREFIX WORK}"
jobs="${CHOMP_JOBS:-$(nproc)}"
toolchain="$root/tools/cross/mingw-w64.cmake"
declare -A src
while IFS='=' read -r name path; do src[$name]=$path; done
gen=(-G Ninja)
command -v ninja >/dev/null || gen=()

# One CMake project of the dependencies, built and installed into the prefix.
cmake_dep() {
  local name="$1" dir="$2"; shift 2
  local b="$work/$name"
  rm -rf "$b"
  echo "windows: building $name" >&2
  cmake -S "$dir" -B "$b" "${gen[@]}" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCHOMP_CROSS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$b.log" 2>&1 ||
    { tail -n 30 "$b.log" >&2; echo "windows: configuring $name failed; see $b.log" >&2; exit 1; }
  { cmake --build "$b" -j"$jobs" && cmake --install "$b"; } >>"$b.log" 2>&1 ||
    { tail -n 30 "$b.log" >&2; echo "windows: building $name failed; see $b.log" >&2; exit 1; }
}

# The prefix counts as built once its last step has left the mark .complete in it; a run that
# was cut short starts it again.
build_deps() {
  local started=$SECONDS
  rm -rf "$prefix" "$work"
  mkdir -p "$work" "$prefix"

  # FreeType without HarfBuzz, zlib, bzip2, PNG or Brotli: the game's font is a plain TrueType file.
  cmake_dep freetype "${src[freetype]}" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake_dep SDL2 "${src[SDL2]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
  # PNG through stb_image (loading) and miniz (saving screenshots): no libpng.
  cmake_dep SDL2_image "${src[SDL2_image]}" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JPG_SAVE=OFF
  # Its installed config asks for libpng and libjpeg whenever PNG and JPEG are on, though
  # stb needs neither.
  local config
  for config in "$prefix"/lib/cmake/SDL2_image/*.cmake; do
    sed -i -E 's/^if\(SDL2IMAGE_(PNG|JPG) AND /if(SDL2IMAGE_\1 AND NOT SDL2IMAGE_BACKEND_STB AND /' "$config"
  done
  cmake_dep SDL2_ttf "${src[SDL2_ttf]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
  # The game's sounds are WAV files.
  cmake_dep SDL2_mixer "${src[SDL2_mixer]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON
  cmake_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

  # SQLite's one-file build (sqlite3.c) is made from its source tree by its own tools, on
  # this machine; only that file is compiled for Windows.
  echo "windows: building SQLite" >&2
  local sq="$work/sqlite"
  mkdir -p "$sq/host" "$prefix/include" "$prefix/lib"
  { (cd "$sq/host" && "${src[SQLite3]}/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c) &&
    x86_64-w64-mingw32-gcc-posix -O2 -c "$sq/host/sqlite3.c" -o "$sq/sqlite3.o" &&
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$sq/sqlite3.o" &&
    cp "$sq/host/sqlite3.h" "$sq/host/sqlite3ext.h" "$prefix/include/"; } >"$sq.log" 2>&1 ||
    { tail -n 30 "$sq.log" >&2; echo "windows: building SQLite failed; see $sq.log" >&2; exit 1; }

  # Header-only: Debian's headers and CMake config serve every target.
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

  rm -rf "$work"
  touch "$prefix/.complete"
  echo "windows: dependencies built in $((SECONDS - started)) s into $prefix" >&2
}


build_deps
