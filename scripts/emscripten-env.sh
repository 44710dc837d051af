# Emscripten's environment for the scripts that run it (build-web.sh,
# lint.sh); sourced, with root set to the clone. Debian's Emscripten runs
# JavaScript tools of Debian's (acorn, for one) that live under
# /usr/share/nodejs, where this Node.js may not look by itself. Debian 12's
# and 13's Emscripten come with their libraries and headers built (a frozen
# cache); later ones build them on first use, by default into the user's
# home. Unless the user names a cache of their own, that one is kept in
# build-web/, where the build's other downloads are, and rm -rf build-web
# removes it.
# shellcheck shell=sh disable=SC2154 # root is the caller's
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ -z "${EM_CACHE:-}" ] && [ "$(em-config FROZEN_CACHE)" != True ]; then
    export EM_CACHE="$root/build-web/emscripten-cache"
fi
