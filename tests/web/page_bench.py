#!/usr/bin/env python3
"""The browser build's page as a phone gets it: what it downloads, how long it waits for the
first frame on a slow link, and the game's frame time in the page.

    tests/web/page_bench.py BUILD_DIR [--runs N]

- Download: every file the page loads (page-sizes.json of the build), raw and as served
  compressed, and what the slow-link load really fetched.
- First frame: a fresh profile, no service worker and no cache, the link emulated at 150 ms and
  1.6 Mbit/s down (750 kbit/s up), the CPU 4 times slower: from the navigation to the end of the
  game's first frame (N runs, default 3; the median and the slowest).
- Frame time: the game in an 844x390 phone at 3x with --profile for 600 frames of play (the
  tutorial under way), the game's own median and p99, and the same pictures drawn without it.
"""
import asyncio
import json
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_tools  # noqa: E402

SLOW = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 750e3 / 8}


async def first_frame(build):
    served = []
    server = page_tools.PageServer(build, served=served)
    chromium = page_tools.Chromium()
    try:
        cdp = await page_tools.Cdp.open(chromium.ws)
        await cdp.attach_page()
        await cdp.phone(844, 390)
        await cdp.send("Network.setCacheDisabled", {"cacheDisabled": True})
        await cdp.send("Network.setBypassServiceWorker", {"bypass": True})
        await cdp.send("Network.emulateNetworkConditions", SLOW)
        await cdp.send("Emulation.setCPUThrottlingRate", {"rate": 4})
        await cdp.navigate(f"{server.origin}/index.html")
        await cdp.wait_for("!!window.chompFirstFrame", 120, "no first frame")
        ms = await cdp.evaluate("window.chompFirstFrame")
        await cdp.close()
        return ms / 1000, sum(n for _, n in served)
    finally:
        chromium.close()
        server.stop()


async def frame_time(build):
    server = page_tools.PageServer(build)
    chromium = page_tools.Chromium()
    try:
        cdp = await page_tools.Cdp.open(chromium.ws)
        await cdp.attach_page()
        await cdp.phone(844, 390)
        query = "&".join("arg=" + a for a in ("--profile", "--frames", "600", "--seed", "1", "--set",
                                              "Menu/Menu.showOnStart=false"))
        await cdp.navigate(f"{server.origin}/index.html?{query}")
        await cdp.wait_for("typeof Module !== 'undefined' && !!Module.chompEnded", 180, "the profiled run did not end")
        text = "\n".join(cdp.console)
        await cdp.close()
        found = {k: re.search(rf"frame time {k}:\s+game ([0-9.]+) ms, (?:the same pictures )?without the game ([0-9.]+)",
                              text) for k in ("median", "p99")}
        if not all(found.values()):
            raise page_tools.Failure("the profile printed no frame times:\n" + text[-2000:])
        return {k: (float(m.group(1)), float(m.group(2))) for k, m in found.items()}
    finally:
        chromium.close()
        server.stop()


def main():
    args = sys.argv[1:]
    if not args or not os.path.isfile(os.path.join(args[0], "page-sizes.json")):
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(args[0])
    runs = int(args[args.index("--runs") + 1]) if "--runs" in args else 3
    sizes = json.load(open(os.path.join(build, "page-sizes.json")))
    print(f"download (every file the page caches): {sizes['raw'] / 1e6:.2f} MB raw, "
          f"{sizes['compressed'] / 1e6:.2f} MB as gzip, {sizes['brotli'] / 1e6:.2f} MB as Brotli")
    for name in ("chimera-chomp.wasm", "chimera-chomp.data", "chimera-chomp.js", "index.html"):
        path = os.path.join(build, name)
        print(f"  {name:22} {os.path.getsize(path) / 1e3:6.0f} KB raw {os.path.getsize(path + '.gz') / 1e3:6.0f} KB gz "
              f"{os.path.getsize(path + '.br') / 1e3:6.0f} KB br")
    times, fetched = [], 0
    for _ in range(runs):
        seconds, fetched = asyncio.run(first_frame(build))
        times.append(seconds)
    print(f"first frame on 150 ms, 1.6 Mbit/s, CPU 4x slower: median {statistics.median(times):.2f} s, "
          f"slowest {max(times):.2f} s of {runs} ({fetched / 1e6:.2f} MB fetched)")
    f = asyncio.run(frame_time(build))
    print(f"frame time at 844x390 (3x), 600 frames of play: median {f['median'][0]:.2f} ms, p99 {f['p99'][0]:.2f} ms "
          f"(the same pictures without the game: {f['median'][1]:.2f} ms, {f['p99'][1]:.2f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
