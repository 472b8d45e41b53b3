#!/usr/bin/env bash
# Browser check of a collection's index page: converts a collection with the real binary and the
# default resource files in a fresh temporary folder, twice: with the default preferences (BMP
# pictures) and with PictureFormat=png. The collection: the example game, the same game under an
# awkward name in a folder of awkward name, a game whose texts carry markup and script and, in a
# folder below it, a game without pictures, given by their folders. Each index and a game's page
# must pass html-validate with no error; then the index is opened in headless Chromium, which
# follows every link and picture both ways, tries the search and runs axe-core (see
# check_index.js).
#
#   tests/browser/index.sh <path-to-cavalith> [screenshot.png]
#
# Needs node and npm (the packages of package.json are installed into tests/browser/node_modules
# by npm ci when missing) and Chromium on PATH, as run.sh does. Exits 0 when both checks pass.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-cavalith> [screenshot.png]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
binary="$(realpath "$1")"
screenshot="${2:+$(realpath -m "$2")}"

command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "chromium is not on PATH (Debian: apt-get install chromium)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/html-validate" ] ||
   [ ! -d "$here/node_modules/axe-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# check LABEL [more preference lines]
check() {
  local label="$1" dir="$work/$1"
  mkdir -p "$dir/my games #1" "$dir/markup/deeper"
  cp "$top/resources/preferences.txt" "$top/resources/graphics_original.txt" \
     "$top/resources/html_structure.txt" "$top/resources/index_structure.txt" "$dir/"
  [ $# -gt 1 ] && printf '\n%s\n' "$2" >>"$dir/preferences.txt"
  cp "$top/examples/crystal_depths.bd" "$dir/crystal.bd"
  cp "$top/examples/crystal_depths.bd" "$dir/my games #1/Höhle 100% \"a&b\".bd"
  cp "$here/texts_with_markup.bd" "$dir/markup/markup.bd"
  cp "$here/no_pictures.bd" "$dir/markup/deeper/none.bd"
  local status=0
  (cd "$dir" && "$binary" --collection crystal.bd "my games #1" markup </dev/null \
     >"$dir/console.txt") || status=$?
  if [ "$status" != 0 ] || grep -q "Unknown command string" "$dir/console.txt"; then
    cat "$dir/console.txt"
    echo "FAIL ($label): the collection ended with status $status or met an unknown keyword" >&2
    exit 1
  fi
  echo "== $label: html-validate"
  if ! "$here/node_modules/.bin/html-validate" "$dir/index.html" "$dir/markup/markup.html"; then
    echo "FAIL ($label): the index or a page of the collection does not pass html-validate" >&2
    exit 1
  fi
  echo "== $label: Chromium"
  node "$here/check_index.js" --index "$dir/index.html" --format "$3" \
    --games "crystal.bd,markup/markup.bd,markup/deeper/none.bd,my games #1/Höhle 100% \"a&b\".bd" \
    --without-pictures "markup/deeper/none.bd"
  if [ -n "$screenshot" ] && [ "$3" = png ]; then
    node -e '
      const { launchChromium } = require(process.argv[1] + "/check_page.js");
      (async () => {
        const browser = await launchChromium();
        const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
        await page.goto("file://" + process.argv[2], { waitUntil: "load" });
        await page.screenshot({ path: process.argv[3], fullPage: true });
        await browser.close();
      })();' "$here" "$dir/index.html" "$screenshot"
  fi
}

check bmp "" bmp
check png "PictureFormat=png" png
