#!/usr/bin/env bash
# Browser check of the HTML page: converts a cave file with the real binary and the default
# resource files in a fresh temporary folder, then opens the page in headless Chromium and
# checks that every cave card is there and every picture has loaded at its natural size.
#
#   tests/browser/run.sh <path-to-cavalith> <cave file> [screenshot.png [narrow.png]]
#
# Needs node and npm (playwright-core is installed into tests/browser/node_modules by npm ci
# when it is missing) and Chromium on PATH; as root it installs the Debian package chromium when
# there is none. Exits 0 when the check passes.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <path-to-cavalith> <cave file> [screenshot.png [narrow.png]]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
binary="$(realpath "$1")"
cave_file="$(realpath "$2")"
screenshot="${3:+$(realpath -m "$3")}"
narrow="${4:+$(realpath -m "$4")}"

if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing chromium"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends chromium
  else
    echo "chromium is not on PATH (Debian: apt-get install chromium)" >&2
    exit 1
  fi
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$top/resources/preferences.txt" "$top/resources/graphics_original.txt" \
   "$top/resources/html_structure.txt" "$work/"
name="$(basename "$cave_file")"
cp "$cave_file" "$work/$name"

status=0
(cd "$work" && "$binary" "$name" </dev/null >"$work/console.txt") || status=$?
if [ "$status" != 0 ] || grep -q "Unknown command string in HTML structure file" "$work/console.txt"; then
  cat "$work/console.txt"
  echo "FAIL: the conversion ended with status $status or met an unknown keyword" >&2
  exit 1
fi
page="$work/${name%%.*}.html"

args=(--page "$page" --cave-file "$work/$name" --size 648x360)
[ -n "$screenshot" ] && args+=(--screenshot "$screenshot")
[ -n "$narrow" ] && args+=(--narrow-screenshot "$narrow")
node "$here/check_page.js" "${args[@]}"
