#!/usr/bin/env bash
# The cross builds' cache: Debian's sources and the dependencies built from them, kept outside
# the clone, so a fresh clone (a second CI run on the same machine) reuses them.
#   tools/cross/cache.sh NAME     makes and prints the folder NAME of the cache
# or, sourced, the same as functions:
#   chomp_cache_dir NAME          makes and prints the folder
#   chomp_cache_lock NAME         takes the lock NAME.lock of the cache (waiting for it), so
#                                 two runs on one machine never build into one folder at once
#   chomp_cache_unlock            gives it back (so does the shell's exit)
# The cache is CHOMP_CACHE_DIR, or chimera-chomp/ in the user's cache folder
# (XDG_CACHE_HOME, by default ~/.cache).
chomp_cache_root() {
  local root="${CHOMP_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/chimera-chomp}"
  mkdir -p "$root" && (cd "$root" && pwd)
}

chomp_cache_dir() {
  local dir
  dir="$(chomp_cache_root)/${1:?chomp_cache_dir NAME}"
  mkdir -p "$dir" && echo "$dir"
}

chomp_cache_lock() {
  local lock
  lock="$(chomp_cache_root)/${1:?chomp_cache_lock NAME}.lock"
  exec {CHOMP_CACHE_LOCK_FD}>"$lock"
  if ! flock -n "$CHOMP_CACHE_LOCK_FD"; then
    echo "cross: another run builds into the cache; waiting for $lock" >&2
    flock "$CHOMP_CACHE_LOCK_FD"
  fi
}

chomp_cache_unlock() {
  [ -z "${CHOMP_CACHE_LOCK_FD:-}" ] || exec {CHOMP_CACHE_LOCK_FD}>&-
  CHOMP_CACHE_LOCK_FD=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  chomp_cache_dir "${1:?usage: tools/cross/cache.sh NAME}"
fi
