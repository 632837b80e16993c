#!/usr/bin/env bash
# Builds the game for the browser with emscripten and runs its browser test.
#   tools/cross/web.sh            dependencies (cached), the game and its page, the test
#   tools/cross/web.sh --no-test  the same without the test
#   tools/cross/web.sh --bench    the same, then the page's benchmark instead of the test
#                                 (download sizes, first frame on a slow link, frame time)
# The dependencies come from tools/cross/web-deps.sh (in the cross builds' cache outside the
# clone, tools/cross/cache.sh: ~/.cache/chimera-chomp/web/deps-KEY); the game and
# its page go to build/cross/web/game (index.html beside chimera-chomp.js, .wasm and .data).
# Environment: CHOMP_JOBS=N builds with N jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
run_test=1 bench=0
case "${1:-}" in
  --no-test) run_test=0 ;;
  --bench) run_test=0 bench=1 ;;
  "") ;;
  *) echo "usage: tools/cross/web.sh [--no-test | --bench]" >&2; exit 2 ;;
esac
jobs="${CHOMP_JOBS:-$(nproc)}"
out="$root/build/cross/web"
mkdir -p "$out"
# Debian's emscripten finds its JavaScript tools only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
command -v emcmake >/dev/null || { echo "web: emscripten is missing (apt-get install emscripten)" >&2; exit 1; }

deps=$(tools/cross/web-deps.sh "$(tools/cross/cache.sh web)")

game="$out/game"
t0=$SECONDS
if [ ! -f "$game/CMakeCache.txt" ] || ! grep -qx "CHOMP_WEB_DEPS:PATH=$deps" "$game/CMakeCache.txt"; then
  rm -rf "$game"
  emcmake cmake -S "$root" -B "$game" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHOMP_WEB_DEPS="$deps" \
    -DCHOMP_BUILD_TESTS=OFF -DCHOMP_BUILD_BENCH=OFF >"$out/game-configure.log" 2>&1 ||
    { tail -n 30 "$out/game-configure.log" >&2; echo "web: configuring the game failed (log: $out/game-configure.log)" >&2; exit 1; }
fi
cmake --build "$game" -j"$jobs" >&2
echo "web: the game built in $((SECONDS - t0)) s; the page is $game/index.html" >&2

if [ "$bench" = 1 ]; then exec /usr/bin/python3 "$root/tests/web/page_bench.py" "$game"; fi
[ "$run_test" = 1 ] || exit 0
cd "$game" && ctest --output-on-failure
