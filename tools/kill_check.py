#!/usr/bin/env python3
"""Kills the headless game with SIGKILL at random moments while it plays run after run, and
checks that the history store keeps everything the game sent before the frame it was killed in.

  tools/kill_check.py [KILLS] [--game build/chimera-chomp]

Each kill starts from a fresh store and a fresh trace. The trace is written line by line as
the game goes, so its last frame F is the frame the game was in when it was killed (or a later
one it never finished). Every event traced in a frame before F, and every run that began or
ended before F, must be in the store; the store may hold more (frame F's, when its flush was
done). Prints one line per kill and a summary; exits 1 when anything sent before F is missing
or the store does not pass SQLite's check.
"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def script(path):
    # A run every 20 frames: game over, play again, end the tutorial.
    steps = [{"frame": 2, "press": "Tab"}]
    for k in range(30, 200_000, 20):
        steps += [{"frame": k, "call": "GameState/GameState.GameOver"},
                  {"frame": k + 3, "press": "Tab"}, {"frame": k + 8, "press": "Tab"}]
    with open(path, "w") as f:
        json.dump({"steps": steps}, f)


def read_trace(path):
    records = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                records.append(json.loads(line))
            except json.JSONDecodeError:
                pass  # the line the kill cut off
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kills", nargs="?", type=int, default=20)
    parser.add_argument("--game", default=os.path.join(os.path.dirname(__file__), "..", "build", "chimera-chomp"))
    args = parser.parse_args()
    rng = random.Random(1)
    work = tempfile.mkdtemp(prefix="chomp-kill-")
    script(os.path.join(work, "script.json"))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    totals = {"sent": 0, "stored": 0, "lost": 0, "runs": 0, "runsStored": 0, "runsLost": 0, "frame": 0}
    failed = False
    for kill in range(1, args.kills + 1):
        db, trace = os.path.join(work, f"a{kill}.db"), os.path.join(work, f"t{kill}.jsonl")
        game = subprocess.Popen(
            [args.game, "--headless", "--frames", "100000000", "--device", "none", "--analytics", "store:" + db,
             "--settings", os.path.join(work, "settings.json"), "--seed", str(kill), "--script",
             os.path.join(work, "script.json"), "--trace", trace, "--set", "Menu/Menu.showOnStart=false"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        time.sleep(rng.uniform(0.5, 3.0))
        game.send_signal(signal.SIGKILL)
        game.wait()
        records = read_trace(trace)
        last = max((r["frame"] for r in records), default=0)
        done = [r for r in records if r["type"] == "analytics" and r.get("result") == "Ok" and r["frame"] < last]
        sent = len(done)
        begun = sum(1 for r in done if r["event"] == "GameStarted")
        ended = sum(1 for r in done if r["event"] == "GameOver")
        con = sqlite3.connect(db)
        check = con.execute("PRAGMA quick_check").fetchone()[0]
        try:
            stored = con.execute("SELECT COUNT(*) FROM events").fetchone()[0]
            runs, runs_ended = con.execute("SELECT COUNT(*), COUNT(ended_at_ms) FROM sessions").fetchone()
        except sqlite3.OperationalError:
            stored = runs = runs_ended = 0  # killed before the store was made
        con.close()
        lost = max(0, sent - stored)
        runs_lost = max(0, begun - runs) + max(0, ended - runs_ended)
        print(f"kill {kill:2}: frame {last:6}, events sent before it {sent:5}, in the store {stored:5} (lost {lost}); "
              f"runs begun {begun:4} / ended {ended:4}, in the store {runs:4} / {runs_ended:4} (lost {runs_lost}); "
              f"check {check}")
        failed |= lost > 0 or runs_lost > 0 or check != "ok"
        totals["sent"] += sent
        totals["stored"] += stored
        totals["lost"] += lost
        totals["runs"] += begun
        totals["runsStored"] += runs
        totals["runsLost"] += runs_lost
        totals["frame"] += last
    print(f"{args.kills} kills: {totals['lost']} of {totals['sent']} events and {totals['runsLost']} of "
          f"{totals['runs']} runs sent before the frame of the kill lost; the stores hold {totals['stored']} events "
          f"and {totals['runsStored']} runs")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
