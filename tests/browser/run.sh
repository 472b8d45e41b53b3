#!/usr/bin/env bash
# Browser check of the HTML page: converts a cave file with the real binary and the default
# resource files in a fresh temporary folder, twice: with the default preferences (BMP pictures)
# and with PictureFormat=png. Each page must pass html-validate with no error; then it is opened
# in headless Chromium, which checks that every cave card is there and every picture has loaded
# at its natural size, unsmoothed (see check_page.js).
#
#   tests/browser/run.sh [--folder NAME] [--name FILE-NAME] <path-to-cavalith> <cave file>
#                        [screenshot.png [narrow.png]]
#
# With --folder the cave file lies in the folder NAME below the working directory and is named
# so on the command line (cavalith NAME/game.bd): the page and its pictures land there. With
# --name the cave file is copied under FILE-NAME, any bytes but "/" (blanks, "#", "%", quotes,
# letters in UTF-8 or Latin-1), and the pictures and the page are named after it.
#
# The screenshots, when asked for, are those of the PNG page. Needs node and npm (playwright-core
# and html-validate are installed into tests/browser/node_modules by npm ci when missing) and
# Chromium on PATH; as root it installs the Debian package chromium when there is none. Exits 0
# when both checks pass.
set -euo pipefail
shopt -s nullglob dotglob  # a page whose name starts with a dot is found too

folder=.
file_name=
while [ $# -ge 2 ]; do
  case "$1" in
    --folder) folder="$2" ;;
    --name) file_name="$2" ;;
    *) break ;;
  esac
  shift 2
done
if [ $# -lt 2 ]; then
  echo "usage: $0 [--folder NAME] [--name FILE-NAME] <path-to-cavalith> <cave file>" \
       "[screenshot.png [narrow.png]]" >&2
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
if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/html-validate" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="${file_name:-$(basename "$cave_file")}"
# check FORMAT [more preference lines]
# check LABEL FORMAT [more preference lines]; the cave file is $game.
check() {
  local label="$1" format="$2" dir="$work/$1"
  shift
  mkdir -p "$dir/$folder"
  cp "$top/resources/preferences.txt" "$top/resources/graphics_original.txt" \
     "$top/resources/html_structure.txt" "$dir/"
  [ $# -gt 1 ] && printf '\n%s\n' "$2" >>"$dir/preferences.txt"
  cp "$game" "$dir/$folder/$name"
  local argument="$name"
  [ "$folder" != . ] && argument="$folder/$name"

  local status=0
  (cd "$dir" && "$binary" "$argument" </dev/null >"$dir/console.txt") || status=$?
  if [ "$status" != 0 ] || grep -q "Unknown command string in HTML structure file" "$dir/console.txt"; then
    cat "$dir/console.txt"
    echo "FAIL ($label): the conversion ended with status $status or met an unknown keyword" >&2
    exit 1
  fi
  # The page is the one .html file beside the cave file. It is validated as a copy of an ASCII
  # name: the validator takes its file's name from the command line as UTF-8.
  local pages=("$dir/$folder"/*.html)
  if [ ${#pages[@]} != 1 ] || [ ! -f "${pages[0]}" ]; then
    echo "FAIL ($label): ${#pages[@]} pages written, not one" >&2
    exit 1
  fi
  cp "${pages[0]}" "$work/validate.html"
  echo "== $label: html-validate"
  if ! "$here/node_modules/.bin/html-validate" "$work/validate.html"; then
    echo "FAIL ($label): the page does not pass html-validate" >&2
    exit 1
  fi
  echo "== $label: Chromium"
  local args=(--page "$dir/$folder" --cave-file "$game" --format "$format" --size 648x360)
  if [ "$format" = png ]; then
    [ -n "$screenshot" ] && args+=(--screenshot "$screenshot")
    [ -n "$narrow" ] && args+=(--narrow-screenshot "$narrow")
  fi
  node "$here/check_page.js" "${args[@]}"
}

game="$cave_file"
check bmp bmp
check png png "PictureFormat=png"
# The first cave without its Name= line: headed by its number, the page still valid.
game="$work/nameless.bd"
awk 'BEGIN { cave = 0 }
     /^\[(cave|CAVE|Cave)\]\r?$/ { cave++ }
     cave == 1 && /^(Name|name)=/ { next }
     { print }' "$cave_file" >"$game"
check nameless bmp
