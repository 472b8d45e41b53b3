#!/usr/bin/env bash
# The SARIF log of "cavalith --check --check-format sarif" checked against the SARIF 2.1.0 schema:
# runs the real binary in a fresh temporary folder on a clean game, on a game full of mistakes
# (tabs, a lone byte of a UTF-8 character, misplaced lines), on a cave file whose name needs
# escaping in a URI, on a missing file and on a folder tree, and validates each log with
# check_sarif.js. Needs node and npm (the schema's package is installed into
# tests/browser/node_modules by npm ci when missing).
#
#   tests/browser/sarif.sh <path-to-cavalith>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <path-to-cavalith>" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
binary="$(realpath "$1")"
if [ ! -d "$here/node_modules/@microsoft/jest-sarif" ] || [ ! -d "$here/node_modules/ajv" ]; then
  (cd "$here" && npm ci --no-audit --no-fund >/dev/null)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$top/examples/crystal_depths.bd" "$work/clean.bd"
mkdir -p "$work/tree/sub"
cp "$top/examples/crystal_depths.bd" "$work/tree/a.bd"
{
  printf '[BDCFF]\n[game]\nName=Mistakes\nCaves=1\n\nLevels=1\nPoint=1 1 DIRT\n[cave]\n'
  printf 'Name=A\nColors=Blck Rde\tWhite\nAmoebaTime=100 \nRandSeed=300\n[map]\n'
  printf 'WWWWWWWWWW\nW\t\t\xc3..\x01..W\nWWWWWWWWWWW\n[/map]\n[/cave]\n[/game]\n[/BDCFF]\n[cave]\n'
} > "$work/mistakes.bd"
cp "$work/mistakes.bd" "$work/tree/sub/b.bd"
cp "$work/mistakes.bd" "$work/a name #1 é%.bd"
cd "$work"
run() {  # run OUTPUT ARGUMENTS...: the check's log into OUTPUT; its exit status is not the test
  local out="$1"
  shift
  "$binary" --check --check-format sarif "$@" > "$out" < /dev/null || true
}
run clean.sarif clean.bd
run mistakes.sarif mistakes.bd
run named.sarif "a name #1 é%.bd"
run missing.sarif no-such-file.bd
run tree.sarif tree
node "$here/check_sarif.js" clean.sarif 0 mistakes.sarif + named.sarif + missing.sarif 1 \
  tree.sarif +
