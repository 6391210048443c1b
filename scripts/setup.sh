#!/usr/bin/env bash
# Shared by play.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What each command needs: playing builds the game alone; tests add their frameworks and a
# virtual display; fuzzing adds clang and its runtime. No compiler version is pinned.
PACKAGES_PLAY=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  libepoxy-dev libglm-dev nlohmann-json3-dev libsqlite3-dev
  libcurl4-openssl-dev librecast-dev libstb-dev libbullet-dev
  libegl-mesa0 libgl1-mesa-dri libegl1
)
PACKAGES_TEST=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev openssl
  xvfb xauth
)
PACKAGES_FUZZ=(clang libclang-rt-dev)
PACKAGES_PLOT=(gnuplot-nox)

# install_missing [play] [test] [fuzz] [plot]   (no argument: play)
install_missing() {
  local want=() missing=()
  [ $# -eq 0 ] && set -- play
  for group in "$@"; do
    case "$group" in
      play) want+=("${PACKAGES_PLAY[@]}") ;;
      test) want+=("${PACKAGES_PLAY[@]}" "${PACKAGES_TEST[@]}") ;;
      fuzz) want+=("${PACKAGES_PLAY[@]}" "${PACKAGES_FUZZ[@]}") ;;
      plot) want+=("${PACKAGES_PLOT[@]}") ;;
      *) echo "setup: unknown package group $group" >&2; exit 64 ;;
    esac
  done
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  local SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO="sudo"
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR TYPE [extra cmake args...]
build() {
  local dir="$1" type="$2"; shift 2
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE="$type" "$@"
  else
    cmake "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j"${PA_JOBS:-$(nproc)}"  # PA_JOBS caps it on a shared machine
}

if [ "${1:-}" = "--install-only" ]; then shift; install_missing "$@"; fi
