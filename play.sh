#!/usr/bin/env bash
# Sets everything up (packages, Release build) and starts the game with the given options.
# With no display it runs the headless game. Builds into build/play without -Werror and
# without the tests, so a newer compiler's warning never stops a player.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing play
build "$ROOT/build/play" Release -DPA_WERROR=OFF -DPA_TESTS=OFF -DPA_BENCH=OFF >&2
ARGS=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${SDL_VIDEODRIVER:-}" ]; then
  case " ${ARGS[*]-} " in *" --headless "*|*" --dump-prefs "*) ;; *)
    echo "play.sh: no display found, running the headless game (60 s of game time unless --seconds is given)" >&2
    ARGS=(--headless "${ARGS[@]}")
    case " ${ARGS[*]} " in *" --seconds "*) ;; *) ARGS+=(--seconds 60 --autoplay) ;; esac
  esac
fi
exec "$ROOT/build/play/panda-acres" "${ARGS[@]}"
