#!/usr/bin/env bash
# `cmake --install` gives a working game: the installed binary plays a few seconds headless
# from the installed content, and stops when that content is broken (so it is what it read).
set -euo pipefail
BUILD="${1:?usage: install_test.sh BUILD_DIR}"
PREFIX="$(mktemp -d)"
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
BIN="$PREFIX/bin/panda-acres"
out="$("$BIN" --quiet --headless --seconds 5 --autoplay --data-dir "$PREFIX/data")"
echo "$out" | grep -q '"seconds":5' || { echo "no summary from the installed game: $out"; exit 1; }
# the navigation mesh prepared by the build comes along and is read, not built again
if [ -f "$BUILD/prepared/Main.navmesh" ]; then
  [ -f "$PREFIX/share/panda-acres/prepared/Main.navmesh" ] || { echo "the prepared navigation mesh is not installed"; exit 1; }
  [ ! -e "$PREFIX/data/cache/Main.navmesh" ] || { echo "the installed game built its navigation mesh again"; exit 1; }
fi
rm "$PREFIX/share/panda-acres/content/scenes/Main.json"
if "$BIN" --quiet --headless --seconds 1 --data-dir "$PREFIX/data2" >/dev/null 2>&1; then
  echo "the installed game did not play from its installed content"
  exit 1
fi
echo "the installed game plays from $PREFIX/share/panda-acres/content"
