#!/usr/bin/env python3
"""How often a run killed outright (SIGKILL) leaves a temporary file, and whether the next run
sweeps it.

    python3 bench/kill_leftovers.py build/cavalith [RUNS] [--png]

Converts the example game (every level) in a scratch folder, and a collection of 12 copies of
it, RUNS times each (default 60), killing each run with SIGKILL at a random moment of its
length (measured first), and counts the temporary files (".NAME.NUMBER.tmp") each kill leaves.
After each kill the same run is made again to its end, and what it leaves of them is counted
too: the sweep of the next run. Prints one line per form.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAMES = 12


def temporaries(folder):
    """The temporary files below folder."""
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.join(root, f) for f in files if f.startswith(".") and f.endswith(".tmp")]
    return found


def make_folder(png):
    work = tempfile.mkdtemp(prefix="cavalith_kill_")
    for name in ("preferences.txt", "graphics_original.txt", "html_structure.txt",
                 "index_structure.txt"):
        shutil.copy(os.path.join(REPO, "resources", name), work)
    with open(os.path.join(work, "preferences.txt"), "a") as prefs:
        prefs.write("\nConvertAllLevels=on\n" + ("PictureFormat=png\n" if png else ""))
    game = os.path.join(REPO, "examples", "crystal_depths.bd")
    shutil.copy(game, os.path.join(work, "game.bd"))
    os.mkdir(os.path.join(work, "games"))
    for i in range(GAMES):
        shutil.copy(game, os.path.join(work, "games", "game%02d.bd" % i))
    return work


def run(binary, work, args, kill_after=None):
    process = subprocess.Popen([binary] + args, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if kill_after is None:
        process.wait()
        return process.returncode
    time.sleep(kill_after)
    process.send_signal(signal.SIGKILL)
    process.wait()
    return process.returncode


def measure(binary, runs, png, form, args):
    work = make_folder(png)
    try:
        start = time.monotonic()
        if run(binary, work, args) != 0:
            sys.exit("the run of %s does not end with status 0" % form)
        length = time.monotonic() - start
        killed = left = files = swept_left = 0
        for _ in range(runs):
            status = run(binary, work, args, random.uniform(0, length))
            if status != -signal.SIGKILL:
                continue  # ended before the kill
            killed += 1
            found = temporaries(work)
            if found:
                left += 1
                files += len(found)
            run(binary, work, args)
            swept_left += len(temporaries(work))
            for name in temporaries(work):
                os.remove(name)
        print("%s (%.2f s a run): %d of %d killed runs left a temporary file (%d files); "
              "after the next run %d left" % (form, length, left, killed, files, swept_left))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 60
    png = "--png" in sys.argv
    kind = "PNG" if png else "BMP"
    measure(binary, runs, png, "single runs, " + kind, ["game.bd"])
    measure(binary, runs, png, "collections of %d games, %s" % (GAMES, kind),
            ["--collection", "games"])


if __name__ == "__main__":
    main()
