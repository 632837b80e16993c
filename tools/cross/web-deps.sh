#!/usr/bin/env bash
# Builds SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType and SQLite for the browser (emscripten)
# from Debian's sources, into OUT/deps-KEY, and prints that folder. KEY is a hash of this script, of
# its CMake settings and of the source versions: a second run with the same KEY builds nothing.
#   tools/cross/web-deps.sh OUT
# PNG through SDL_image's stb back end, FreeType without HarfBuzz, a mixer of WAV and OGG (through
# the stb_vorbis decoder in its source: the page's sounds are OGG, a tenth of the download); SDL2
# with no threads (a page would need cross-origin isolation for them) and no OpenGL. Everything
# for size (-Os): the download is what a phone waits for.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(mkdir -p "${1:?usage: tools/cross/web-deps.sh OUT}" && cd "$1" && pwd)"
jobs="${CHOMP_JOBS:-$(nproc)}"
cd "$root"
export NODE_PATH=/usr/share/nodejs

# One run at a time builds into the cache (tools/cross/cache.sh); the lock goes with this script.
source tools/cross/cache.sh
chomp_cache_lock cross
declare -A src
while IFS='=' read -r name path; do src[$name]=$path; done < <(tools/cross/sources.sh "$(chomp_cache_dir sources)")

key=$( { sha256sum tools/cross/web-deps.sh tools/cross/emscripten-deps.cmake | cut -d' ' -f1
         for n in SDL2 SDL2_image SDL2_ttf SDL2_mixer freetype SQLite3; do basename "${src[$n]}"; done
         emcc --version | head -n 1; } | sha256sum | cut -c1-16)
deps="$out/deps-$key"
if [ -d "$deps" ]; then
  echo "web: dependencies cached in $deps" >&2
  echo "$deps"
  exit 0
fi

work="$out/deps-build" prefix="$deps.partial"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  -C "$root/tools/cross/emscripten-deps.cmake")
one() {  # NAME SOURCE [cmake options]
  local name=$1 dir=$2; shift 2
  echo "web: building $name" >&2
  local t=$SECONDS
  emcmake cmake -S "$dir" -B "$work/$name" -G Ninja "${common[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { tail -n 30 "$work/$name.log" >&2; echo "web: configuring $name failed (log: $work/$name.log)" >&2; exit 1; }
  cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/$name" >>"$work/$name.log" 2>&1 ||
    { tail -n 30 "$work/$name.log" >&2; echo "web: building $name failed (log: $work/$name.log)" >&2; exit 1; }
  echo "web: $name took $((SECONDS - t)) s" >&2
}
t0=$SECONDS
one SDL2 "${src[SDL2]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_OPENGL=OFF -DSDL_DISKAUDIO=OFF -DSDL_HIDAPI=OFF
one freetype "${src[freetype]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
one SDL2_image "${src[SDL2_image]}" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_JPG_SAVE=OFF
one SDL2_ttf "${src[SDL2_ttf]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
one SDL2_mixer "${src[SDL2_mixer]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVPACK=OFF
# SQLite's one-file build (sqlite3.c) is made from its source tree by its own tools on this
# machine, as for Windows; only that file is compiled for the browser. One thread, no
# extensions to load (a page loads no libraries), and no write-ahead log: its shared-memory
# file has no place in a page, and one file is what IndexedDB keeps whole.
echo "web: building SQLite" >&2
t=$SECONDS
sq="$work/sqlite"
mkdir -p "$sq/host" "$prefix/include" "$prefix/lib"
{ (cd "$sq/host" && "${src[SQLite3]}/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c) &&
  emcc -Os -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED \
    -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0 \
    -c "$sq/host/sqlite3.c" -o "$sq/sqlite3.o" &&
  emar rcs "$prefix/lib/libsqlite3.a" "$sq/sqlite3.o" &&
  cp "$sq/host/sqlite3.h" "$sq/host/sqlite3ext.h" "$prefix/include/"; } >"$sq.log" 2>&1 ||
  { tail -n 30 "$sq.log" >&2; echo "web: building SQLite failed (log: $sq.log)" >&2; exit 1; }
echo "web: SQLite took $((SECONDS - t)) s" >&2
# nlohmann-json is headers only: Debian's copy, with its CMake files, serves every target.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
rm -rf "$work"
mv "$prefix" "$deps"
# Older keys' builds are of no more use.
for old in "$out"/deps-*; do
  [ "$old" = "$deps" ] || rm -rf "$old"
done
echo "web: dependencies built in $((SECONDS - t0)) s into $deps" >&2
echo "$deps"
