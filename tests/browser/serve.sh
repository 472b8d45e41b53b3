#!/usr/bin/env bash
# Browser check of the preview (cavalith --serve): the refusal table over raw sockets, a save
# that reloads the open page with a new first picture, a misspelt key's finding, a broken file's
# error while the old pictures stay, and Ctrl+C leaving every output whole (see check_serve.js).
#
#   tests/browser/serve.sh <path-to-cavalith> [cave file]
#
# Needs node and npm (the packages of package.json are installed into tests/browser/node_modules
# by npm ci when missing) and Chromium on PATH, as run.sh does. Exits 0 when every check passes.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-cavalith> [cave file]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "chromium is not on PATH (Debian: apt-get install chromium)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
node "$here/check_serve.js" "$1" "${2:-$top/examples/crystal_depths.bd}" "$top/resources"
