#!/usr/bin/env python3
"""Writes a random script for the soak (./chomp soak): presses, touches, squeezes of the
virtual device, links it loses or streams it stops, trips to the background and back, game
overs and restarts, spread over the given number of frames. The same seed gives the same
script."""
import argparse
import json
import random
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--frames", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rnd = random.Random(args.seed)
    steps = [{"frame": 0, "press": "Tab"}]  # out of the tutorial: the scored run spawns creatures
    frame = 1
    fingers_down = set()
    while frame < args.frames - 2:
        kind = rnd.choices(
            ["press", "touch", "squeeze", "squeezeKey", "background", "gameOver", "restart", "connect", "linkLoss"],
            weights=[30, 15, 35, 8, 2, 1, 1, 2, 1])[0]
        if kind == "press":
            steps.append({"frame": frame, "press": rnd.choice(["Space", "Space", "Space", "Tab", "Up", "A"])})
        elif kind == "touch":
            finger = rnd.randint(0, 2)
            if finger in fingers_down:
                steps.append({"frame": frame, "touchUp": finger})
                fingers_down.discard(finger)
            else:
                steps.append({"frame": frame, "touchDown": finger})
                fingers_down.add(finger)
        elif kind == "squeeze":
            # Relaxed, firm, one-sided, saturated and empty readings.
            level = rnd.choice([12000, 12000, 42000, 42000, 0, 65535, [42000, 0], [0, 65535], rnd.randint(0, 65535)])
            steps.append({"frame": frame, "squeeze": level})
        elif kind == "squeezeKey":
            steps.append({"frame": frame, "keyDown": "J"})
            steps.append({"frame": min(frame + rnd.randint(1, 40), args.frames - 1), "keyUp": "J"})
        elif kind == "background":
            steps.append({"frame": frame, "background": True})
            back = min(frame + rnd.randint(1, 120), args.frames - 1)
            steps.append({"frame": back, "background": False})
            # The device reconnects by itself on the return; a Connect pressed as well must
            # not start a second attempt.
            steps.append({"frame": back, "call": "Device/QuorvelAdapter.Connect"})
        elif kind == "gameOver":
            steps.append({"frame": frame, "call": "GameState/GameState.GameOver"})
            steps.append({"frame": min(frame + rnd.randint(1, 60), args.frames - 1), "press": "Tab"})
        elif kind == "linkLoss":
            # The radio link lost, or the stream stopped for a while (the game pauses, then
            # wins the device back by itself).
            if rnd.random() < 0.5:
                steps.append({"frame": frame, "device": "drop"})
            else:
                steps.append({"frame": frame, "device": "streams=off"})
                steps.append({"frame": min(frame + rnd.randint(60, 600), args.frames - 1), "device": "streams=on"})
        elif kind == "restart":
            steps.append({"frame": frame, "call": "GameState/GameState.Restart"})
        else:
            steps.append({"frame": frame, "call": "Device/QuorvelAdapter.Connect"})
        frame += rnd.randint(1, 30)
    steps.sort(key=lambda s: s["frame"])  # stable: steps of one frame keep their order
    json.dump({"steps": steps}, sys.stdout)
    print()


if __name__ == "__main__":
    main()
