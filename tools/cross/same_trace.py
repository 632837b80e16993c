#!/usr/bin/env python3
"""Plays the same headless squeeze run with two builds of the game, each over its own build of
the virtual device's bridge library, and checks that their traces are the same record for
record. Used by the cross builds: the Linux build is the reference.

  same_trace.py --reference GAME LIBRARY --game [EMULATOR ...] GAME LIBRARY
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SCRIPT = {"steps": [
    {"frame": 5, "press": "Tab"},
    {"frame": 300, "squeeze": 12000},
    {"frame": 320, "squeeze": [40000, 41000]},
    {"frame": 350, "squeeze": 12000},
    {"frame": 380, "background": True},
    {"frame": 390, "background": False},
    {"frame": 400, "press": "Space"},
]}
FRAMES = 480


def play(command, library, folder):
    """Runs one build in `folder`; its trace as records, with the library's path made neutral."""
    os.makedirs(folder)
    with open(os.path.join(folder, "script.json"), "w") as f:
        json.dump(SCRIPT, f)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    args = command + ["--headless", "--dt", "0.0166666667", "--frames", str(FRAMES), "--seed", "7",
                      "--trace", "trace.jsonl", "--settings", "settings.json", "--script", "script.json",
                      "--set", "Menu/Menu.showOnStart=false", "--device", "bridge:" + library]
    with open(os.path.join(folder, "stderr.txt"), "w") as err:
        status = subprocess.run(args, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                timeout=300).returncode
    if status != 0:
        with open(os.path.join(folder, "stderr.txt")) as err:
            sys.exit(f"same trace: {' '.join(command)} ended with status {status}:\n{err.read()}")
    records = []
    with open(os.path.join(folder, "trace.jsonl")) as f:
        for line in f:
            if line.strip():
                records.append(json.loads(line.replace(json.dumps(library)[1:-1], "LIBRARY")))
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reference", nargs=2, metavar=("GAME", "LIBRARY"), required=True)
    parser.add_argument("--game", nargs="+", required=True, help="[EMULATOR ...] GAME LIBRARY")
    args = parser.parse_args()
    if len(args.game) < 2:
        parser.error("--game needs a game and a library")
    with tempfile.TemporaryDirectory(prefix="chomp-same-trace-") as folder:
        reference = play([args.reference[0]], args.reference[1], os.path.join(folder, "reference"))
        other = play(args.game[:-1], args.game[-1], os.path.join(folder, "game"))
    jumps = sum(1 for r in reference if r.get("type") == "counter" and r.get("name") == "timesJumped")
    writes = [r.get("bytes") for r in reference if r.get("type") == "ble.write"]
    if not jumps or "01AAAABBCC10" not in writes:
        sys.exit(f"same trace: the reference run did not squeeze and jump (jumps {jumps}, writes {writes})")
    for i, (a, b) in enumerate(zip(reference, other)):
        if a != b:
            sys.exit(f"same trace: record {i + 1} differs:\n  reference: {json.dumps(a)}\n  game:      {json.dumps(b)}")
    if len(reference) != len(other):
        sys.exit(f"same trace: the reference has {len(reference)} records, the game {len(other)}")
    print(f"same trace: {len(reference)} records alike, {jumps} jump(s), writes {' '.join(writes)}")


if __name__ == "__main__":
    main()
