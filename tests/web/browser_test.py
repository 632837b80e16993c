#!/usr/bin/env python3
"""The browser build in headless Chromium, with a simulated Bluetooth device.

    tests/web/browser_test.py BUILD_DIR

Serves BUILD_DIR (index.html, chimera-chomp.js/.wasm/.data) from 127.0.0.1, drives Chromium
through chromedriver and WebDriver BiDi, and simulates an adapter and a peripheral "Quorvel2"
with the game's two services. Checks, in order: a reload keeps the settings (IndexedDB); the
menu's Connect button brings up the device chooser, which the test accepts; the game connects,
subscribes to the data characteristic and writes the real-time command; 20-byte samples make
the creature jump; a screenshot of the canvas shows the game (saved as BUILD_DIR/browser.png).
Then, in a Chromium without Web Bluetooth, the page says to play with Space or a tap and the
game runs without a device. Then a phone (844x390 at 3x, touch only, over the DevTools
protocol): a whole run by touch alone, sound after the first tap, no scroll after swipes, the
page's control and text sizes, the canvas at its CSS size times the pixel ratio, the manifest
without installability errors, a reload with the server stopped (the service worker's copy),
the history and best score kept over that reload, and a hidden page that pauses the game.

Chromium cannot push a notification from a simulated device, so the samples are fed by
answering reads: the test makes the page read the data characteristic, answers each read with
a sample, and the browser hands the value to the game's notification listener.
"""
import asyncio
import base64
import functools
import http.server
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websockets

import page_tools

INFO_SERVICE = "d973f2ed-b19e-11e2-9e96-0800200c9a66"
COMMAND_CHARACTERISTIC = "d973f2f4-b19e-11e2-9e96-0800200c9a66"
DATA_SERVICE = "d973f2e5-b19e-11e2-9e96-0800200c9a66"
DATA_CHARACTERISTIC = "d973f2e6-b19e-11e2-9e96-0800200c9a66"
CCCD = "00002902-0000-1000-8000-00805f9b34fb"
ADDRESS = "09:09:09:09:09:09"
REALTIME_COMMAND = [0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10]
FORCE_DISCONNECT = [0xFF] * 6
SETTINGS = "/libsdl/ChimeraChomp/ChimeraChomp/settings.json"
TRACE = "/trace.jsonl"
# The main page's Connect and Start buttons.
CONNECT = "Menu/Main/Box/ConnectButton"
START = "Menu/Main/Box/StartButton"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sample(force):
    """One 20-byte notification with both force sensors at `force`."""
    b = bytearray(20)
    b[1:3] = force.to_bytes(2, "little")
    b[3:5] = force.to_bytes(2, "little")
    b[5:7] = (2500).to_bytes(2, "little")
    return list(b)


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream"}

    def log_message(self, *args):
        pass


LOGS = []


Failure = page_tools.Failure


class Bidi:
    def __init__(self, ws):
        self.ws = ws
        self.next_id = 1
        self.replies = {}
        self.events = asyncio.Queue()
        self.logs = LOGS
        self.reader = asyncio.create_task(self.read())

    async def read(self):
        async for text in self.ws:
            m = json.loads(text)
            if "id" in m:
                reply = self.replies.pop(m["id"], None)
                if reply and not reply.done():
                    reply.set_result(m)
            elif m.get("method") == "log.entryAdded":
                self.logs.append(m["params"].get("text") or "")
            else:
                await self.events.put(m)

    async def send(self, method, params):
        i = self.next_id
        self.next_id += 1
        reply = self.replies[i] = asyncio.get_running_loop().create_future()
        await self.ws.send(json.dumps({"id": i, "method": method, "params": params}))
        m = await asyncio.wait_for(reply, 60)
        if m.get("type") == "error":
            raise Failure(f"{method}: {m.get('error')}: {m.get('message')}")
        return m["result"]

    async def event(self, method, seconds, answer=None):
        """Waits for `method`, answering the other Bluetooth events on the way with `answer`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no {method} within {seconds} s; the game's log:\n" + "\n".join(self.logs[-40:]))
            try:
                m = await asyncio.wait_for(self.events.get(), left)
            except asyncio.TimeoutError:
                continue
            if m["method"] == method and (answer is None or answer(m, wanted=True) is not False):
                return m["params"]
            if answer:
                await answer(m, wanted=False)


async def run(build, origin, session_ws):
    """The whole path: settings over a reload, the chooser, the connection, the samples, the canvas."""
    async with websockets.connect(session_ws, max_size=64 << 20) as ws:
        b = Bidi(ws)
        await b.send("session.subscribe", {"events": ["bluetooth", "log.entryAdded"]})
        tree = await b.send("browsingContext.getTree", {})
        ctx = tree["contexts"][0]["context"]

        async def evaluate(expression, await_promise=False):
            r = await b.send("script.evaluate", {"expression": expression, "target": {"context": ctx},
                                                 "awaitPromise": await_promise})
            if r.get("type") == "exception":
                raise Failure(f"{expression}: {r['exceptionDetails'].get('text')}")
            return r["result"].get("value")

        async def wait_for(expression, seconds, what):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                if await evaluate(expression):
                    return
                await asyncio.sleep(0.1)
            raise Failure(f"{what} within {seconds} s; the game's log:\n" + "\n".join(b.logs[-40:]))

        async def load(query):
            await b.send("browsingContext.navigate", {"context": ctx, "url": f"{origin}/index.html{query}",
                                                      "wait": "complete"})
            await wait_for("typeof Module !== 'undefined' && !!Module.webBluetooth && typeof FS !== 'undefined'",
                           60, "the game did not start")

        def trace():
            return evaluate(f"FS.analyzePath('{TRACE}').exists ? FS.readFile('{TRACE}', {{encoding: 'utf8'}}) : ''")

        query = f"?arg=--trace&arg={TRACE}&arg=--seed&arg=7"
        # 1. The first launch stores its marker; after a reload it is read back from IndexedDB.
        await load(query)
        await wait_for(f"FS.analyzePath('{SETTINGS}').exists", 30, "the settings were not saved")
        # The copy to IndexedDB runs after the save: wait until it holds the file.
        await wait_for("(function () { if (!Module.__persisted) { Module.__persisted = 'asked';"
                       " FS.syncfs(false, function () { Module.__persisted = 'done'; }); }"
                       " return Module.__persisted === 'done'; })()", 30, "IndexedDB was not written")
        first = await evaluate(f"FS.readFile('{SETTINGS}', {{encoding: 'utf8'}})")
        if '"launched"' not in first:
            raise Failure(f"the first launch did not store its marker: {first}")
        await load(query)
        kept = await evaluate(f"FS.readFile('{SETTINGS}', {{encoding: 'utf8'}})")
        if '"launched"' not in kept:
            raise Failure(f"the reload lost the settings: {kept}")

        # 2. The simulated adapter and device, before anything connects.
        await b.send("bluetooth.simulateAdapter", {"context": ctx, "state": "powered-on"})
        await b.send("bluetooth.simulatePreconnectedPeripheral", {
            "context": ctx, "address": ADDRESS, "name": "Quorvel2", "manufacturerData": [],
            "knownServiceUuids": [INFO_SERVICE, DATA_SERVICE]})
        for service, characteristic, props in (
                (INFO_SERVICE, COMMAND_CHARACTERISTIC, {"write": True, "writeWithoutResponse": True}),
                (DATA_SERVICE, DATA_CHARACTERISTIC, {"notify": True, "read": True})):
            await b.send("bluetooth.simulateService", {"context": ctx, "address": ADDRESS, "uuid": service,
                                                       "type": "add"})
            await b.send("bluetooth.simulateCharacteristic", {
                "context": ctx, "address": ADDRESS, "serviceUuid": service, "characteristicUuid": characteristic,
                "characteristicProperties": props, "type": "add"})
            await b.send("bluetooth.simulateDescriptor", {
                "context": ctx, "address": ADDRESS, "serviceUuid": service, "characteristicUuid": characteristic,
                "descriptorUuid": CCCD, "type": "add"})

        writes, subscribed, reads, prompts = [], [], asyncio.Queue(), set()

        async def answer(m, wanted):
            if wanted is True:
                return None
            p = m["params"]
            if os.environ.get("CHOMP_BROWSER_TEST_VERBOSE"):
                print("event", json.dumps(m)[:300], file=sys.stderr)
            if m["method"] == "bluetooth.requestDevicePromptUpdated":
                # The prompt is updated again as devices come; it is answered once.
                if p["prompt"] in prompts:
                    return
                prompts.add(p["prompt"])
                devices = p.get("devices") or []
                if not devices:
                    raise Failure("the chooser listed no device")
                await b.send("bluetooth.handleRequestDevicePrompt", {"context": ctx, "prompt": p["prompt"],
                                                                     "accept": True, "device": devices[0]["id"]})
            elif m["method"] == "bluetooth.gattConnectionAttempted":
                await b.send("bluetooth.simulateGattConnectionResponse", {"context": ctx, "address": p["address"],
                                                                          "code": 0})
            elif m["method"] == "bluetooth.characteristicEventGenerated":
                reply = {"context": ctx, "address": p["address"], "serviceUuid": p["serviceUuid"],
                         "characteristicUuid": p["characteristicUuid"], "type": p["type"], "code": 0}
                if p["type"] == "read":
                    await reads.put(reply)
                    return
                if p["type"] in ("write-without-response", "write-with-response"):
                    writes.append((p["characteristicUuid"], p.get("data")))
                    reply["type"] = "write"
                if p["type"] == "subscribe-to-notifications":
                    subscribed.append(p["characteristicUuid"])
                await b.send("bluetooth.simulateCharacteristicResponse", reply)

        async def answer_until(done, seconds, what):
            deadline = time.monotonic() + seconds
            while not done():
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"{what} within {seconds} s; the game's log:\n" + "\n".join(b.logs[-40:]))
                try:
                    m = await asyncio.wait_for(b.events.get(), min(left, 0.5))
                except asyncio.TimeoutError:
                    continue
                await answer(m, wanted=False)

        async def click(path):
            """A real click on the control at `path`, so the page has its user gesture."""
            await evaluate(PAGE_HELPERS)
            deadline = time.monotonic() + 30
            while True:
                box = await evaluate(f"JSON.stringify(chompTest.control({json.dumps(path)}))")
                if (box and box != "null") or time.monotonic() > deadline:
                    break
                try:  # the device's events go on being answered meanwhile
                    await answer(await asyncio.wait_for(b.events.get(), 0.3), wanted=False)
                except asyncio.TimeoutError:
                    pass
            if not box or box == "null":
                shown = [p for p in ("Menu/Main/Box/StartButton", "Menu/Main/Box/ConnectButton",
                                     "Menu/Instructions/Box/BackButton", "GameOverUi/Box/PlayAgainButton")
                         if await evaluate(f"!!chompTest.control({json.dumps(p)})")]
                raise Failure(f"no control {path} to click (usable: {shown}); the game's log:\n" +
                              "\n".join(b.logs[-15:]))
            box = json.loads(box)
            x, y = round(box["x"]), round(box["y"])
            await b.send("input.performActions", {"context": ctx, "actions": [{
                "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                    {"type": "pointerMove", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                    {"type": "pause", "duration": 80}, {"type": "pointerUp", "button": 0}]}]})

        # 3. The menu's Connect button.
        await click(CONNECT)

        await answer_until(lambda: DATA_CHARACTERISTIC in subscribed, 60, "the game did not subscribe to its data")
        await answer_until(lambda: any(c == COMMAND_CHARACTERISTIC and d == REALTIME_COMMAND for c, d in writes), 30,
                           "the game did not write the real-time command 01AAAABBCC10")

        def jumped(lines):
            return any(l.get("type") == "counter" and l.get("name") == "timesJumped" and l.get("value", 0) >= 1
                       for l in lines)

        before = [json.loads(l) for l in (await trace()).splitlines() if l.strip()]
        if jumped(before):
            raise Failure("the creature jumped before any sample came")

        # 4. Samples, fed by answering reads of the data characteristic: relaxed, squeezed, relaxed.
        key = f"{DATA_SERVICE}/{DATA_CHARACTERISTIC}"
        read = (f"(function () {{ var ble = Module.webBluetooth, ch = null; for (var id in ble.centrals) "
                f"ch = ble.centrals[id].chars['{key}'] || ch; if (ch) ch.readValue(); return !!ch; }})()")

        async def feed(forces):
            for force in forces:
                if not await evaluate(read):
                    raise Failure("the page holds no data characteristic to read")
                reply = None
                deadline = time.monotonic() + 10
                while reply is None:
                    if time.monotonic() > deadline:
                        raise Failure("no read of the data characteristic came")
                    try:
                        reply = await asyncio.wait_for(reads.get(), 0.2)
                    except asyncio.TimeoutError:
                        try:
                            m = await asyncio.wait_for(b.events.get(), 0.05)
                            await answer(m, wanted=False)
                        except asyncio.TimeoutError:
                            pass
                await b.send("bluetooth.simulateCharacteristicResponse", {**reply, "data": sample(force)})
                await asyncio.sleep(0.05)

        await feed([1000] * 6 + [52000] * 6 + [1000] * 6)

        deadline = time.monotonic() + 10
        while True:
            lines = [json.loads(l) for l in (await trace()).splitlines() if l.strip()]
            if any(l.get("type") == "device" and l.get("state") == "Initialized" and l.get("source") == "connection"
                   for l in lines) and jumped(lines):
                break
            if time.monotonic() > deadline:
                tail = "\n".join(json.dumps(l) for l in lines[-40:])
                raise Failure(f"no jump on the samples; the trace's end:\n{tail}")
            await asyncio.sleep(0.2)

        # 5. A hidden page is the background: play pauses under the main page and the device is
        # let go (the force-disconnect command, then the link); shown again, it connects again.
        async def trace_lines():
            return [json.loads(l) for l in (await trace()).splitlines() if l.strip()]

        before = await trace_lines()
        start = len(before)
        def links_up(lines):
            return sum(1 for l in lines if l.get("type") == "device" and l.get("state") == "Initialized"
                       and l.get("source") == "link")

        initialized = links_up(before)
        other = await b.send("browsingContext.create", {"type": "tab"})
        await wait_for("document.visibilityState === 'hidden'", 10, "another tab did not hide the page")

        async def released():
            everything = await trace_lines()
            lines = everything[start:]
            return (any(l.get("type") == "background" and l.get("value") for l in lines) and
                    main_menu_up(everything) and
                    any(c == COMMAND_CHARACTERISTIC and d == FORCE_DISCONNECT for c, d in writes) and
                    any(l.get("type") == "device" and l.get("source") == "link" and
                        l.get("state") == "NotInitialized" for l in lines))

        deadline = time.monotonic() + 30
        while not await released():
            if time.monotonic() > deadline:
                tail = "\n".join(json.dumps(l) for l in (await trace_lines())[-30:])
                raise Failure(f"a hidden page did not pause and let the device go; the trace's end:\n{tail}")
            try:
                await answer(await asyncio.wait_for(b.events.get(), 0.3), wanted=False)
            except asyncio.TimeoutError:
                pass
        await b.send("browsingContext.close", {"context": other["context"]})
        await b.send("browsingContext.activate", {"context": ctx})
        await wait_for("document.visibilityState === 'visible'", 10, "the page did not show again")

        async def again():
            return links_up(await trace_lines()) > initialized and \
                sum(1 for c, d in writes if c == COMMAND_CHARACTERISTIC and d == REALTIME_COMMAND) >= 2

        connections = sum(1 for l in before if l.get("type") == "device" and l.get("state") == "Initialized"
                          and l.get("source") == "connection")
        deadline = time.monotonic() + 40
        while not await again():
            if time.monotonic() > deadline:
                tail = "\n".join(json.dumps(l) for l in (await trace_lines())[-30:])
                raise Failure(f"the device did not connect again on the return; the trace's end:\n{tail}")
            try:
                await answer(await asyncio.wait_for(b.events.get(), 0.3), wanted=False)
            except asyncio.TimeoutError:
                pass

        # Its data flows again: the connection is up once samples come.
        deadline = time.monotonic() + 30
        while sum(1 for l in await trace_lines() if l.get("type") == "device" and l.get("state") == "Initialized"
                  and l.get("source") == "connection") <= connections:
            if time.monotonic() > deadline:
                tail = "\n".join(json.dumps(l) for l in (await trace_lines())[-30:])
                raise Failure(f"no data after the return; the trace's end:\n{tail}")
            await feed([1000] * 3)

        # 6. The canvas as the player sees it, in play.
        await click(START)
        await asyncio.sleep(1.5)
        node = await b.send("script.evaluate", {"expression": "document.getElementById('canvas')",
                                                "target": {"context": ctx}, "awaitPromise": False})
        shot = await b.send("browsingContext.captureScreenshot", {
            "context": ctx, "clip": {"type": "element", "element": {"sharedId": node["result"]["sharedId"]}}})
        png = base64.b64decode(shot["data"])
        path = os.path.join(build, "browser.png")
        with open(path, "wb") as f:
            f.write(png)
        from PIL import Image
        image = Image.open(io.BytesIO(png)).convert("RGB")
        colours = len(set(image.resize((160, 90)).getdata()))
        if image.width < 320 or colours < 20:
            raise Failure(f"the canvas looks empty ({image.width}x{image.height}, {colours} colours): {path}")
        b.reader.cancel()
        print(f"browser: settings kept over a reload; connected, subscribed, real-time command written; "
              f"jumped on samples; hidden: paused, let go, connected again on the return; canvas {image.width}x{image.height}, {colours} colours, saved to {path}")


async def run_without_bluetooth(origin, session_ws):
    """A browser without Web Bluetooth: the page says how to play, the game runs without a device."""
    async with websockets.connect(session_ws, max_size=64 << 20) as ws:
        b = Bidi(ws)
        await b.send("session.subscribe", {"events": ["log.entryAdded"]})
        ctx = (await b.send("browsingContext.getTree", {}))["contexts"][0]["context"]
        await b.send("browsingContext.navigate", {"context": ctx, "url": f"{origin}/index.html", "wait": "complete"})
        deadline = time.monotonic() + 60
        while True:
            r = await b.send("script.evaluate", {
                "expression": "typeof Module !== 'undefined' && typeof FS !== 'undefined' && !navigator.bluetooth"
                              " && !document.getElementById('no-bluetooth').hidden"
                              " && document.getElementById('no-bluetooth').textContent.includes('Space or a tap')",
                "target": {"context": ctx}, "awaitPromise": False})
            if r["result"].get("value") and any("This browser has no Web Bluetooth" in l for l in b.logs):
                break
            if time.monotonic() > deadline:
                raise Failure("without Web Bluetooth the page did not say how to play, or the game did not start "
                              "without a device; its log:\n" + "\n".join(b.logs[-20:]))
            await asyncio.sleep(0.2)
        b.reader.cancel()
        print("browser: without Web Bluetooth the page says to play with Space or a tap, and the game runs")


# In the page: the trace from a character on, and where a control of the game is on the screen
# (CSS pixels), from the game's own layout, so a touch lands where a player's finger would.
PAGE_HELPERS = """
window.chompTest = window.chompTest || {
  keys: 0,
  trace: function (from) {
    return FS.analyzePath('%s').exists ? FS.readFile('%s', {encoding: 'utf8'}).slice(from) : '';
  },
  frame: function () {  // the game's frame fills the canvas
    var c = document.getElementById('canvas').getBoundingClientRect();
    return {x: c.left, y: c.top, w: c.width, h: c.height};
  },
  control: function (path) {
    var n = path.length * 4 + 1, s = _malloc(n), b = _malloc(16);
    stringToUTF8(path, s, n);
    var ok = _chomp_control_on_frame(s, b), r = [0, 1, 2, 3].map(function (i) { return HEAPF32[(b >> 2) + i]; });
    _free(s); _free(b);
    if (!ok) return null;
    var f = chompTest.frame();
    return {x: f.x + (r[0] + r[2] / 2) * f.w, y: f.y + (r[1] + r[3] / 2) * f.h, w: r[2] * f.w, h: r[3] * f.h};
  },
};
window.addEventListener('keydown', function () { chompTest.keys++; }, true);
true
""" % (TRACE, TRACE)
PHONE = (844, 390)
# The tutorial's last step: the button that starts the scored run by touch.
START_RUN = ("Tutorial/StartRunButton", "TutorialText/StartRunButton", "Hud/StartRunButton")


class Phone:
    """The game in an emulated phone, driven by touches and read through its trace."""

    def __init__(self, cdp, origin):
        self.cdp, self.origin, self.seen = cdp, origin, 0
        self.lines = []
        self.looked = 0  # the lines `until` has looked at
        self.tapped = {}  # each control tapped: its CSS height

    async def load(self, query=f"?arg=--trace&arg={TRACE}&arg=--seed&arg=7"):
        await self.cdp.navigate(f"{self.origin}/index.html{query}")
        await self.cdp.wait_for("typeof Module !== 'undefined' && typeof FS !== 'undefined' && "
                                "typeof _chomp_control_on_frame === 'function' && "
                                f"FS.analyzePath('{TRACE}').exists", 60, "the game did not start")
        await self.cdp.evaluate(PAGE_HELPERS)
        self.seen, self.lines, self.looked = 0, [], 0

    async def read(self):
        text = await self.cdp.evaluate(f"chompTest.trace({self.seen})")
        cut = text.rfind("\n") + 1  # a line being written waits for the next read
        self.seen += cut
        new = [json.loads(l) for l in text[:cut].splitlines() if l.strip()]
        self.lines += new
        return new

    async def until(self, test, seconds, what):
        deadline = time.monotonic() + seconds
        while True:
            await self.read()
            while self.looked < len(self.lines):
                line = self.lines[self.looked]
                self.looked += 1
                if test(line):
                    return line
            if time.monotonic() > deadline:
                tail = "\n".join(json.dumps(l) for l in self.lines[-25:])
                raise Failure(f"{what} within {seconds} s; the trace's end:\n{tail}")
            await asyncio.sleep(0.15)

    async def control(self, *paths):
        for path in paths:
            box = await self.cdp.evaluate(f"chompTest.control({json.dumps(path)})")
            if box:
                return path, box
        return None, None

    async def tap_control(self, *paths, seconds=10):
        deadline = time.monotonic() + seconds
        while True:
            path, box = await self.control(*paths)
            if box:
                self.tapped[path] = box["h"]
                await self.cdp.tap(box["x"], box["y"])
                return path
            if time.monotonic() > deadline:
                raise Failure(f"none of {paths} could be tapped within {seconds} s")
            await asyncio.sleep(0.2)

    async def tap_play(self):
        f = await self.cdp.evaluate("chompTest.frame()")
        await self.cdp.tap(f["x"] + f["w"] * 0.5, f["y"] + f["h"] * 0.55)


def main_menu_up(lines):
    """Whether the main page is up at the trace's end (its last record shows it)."""
    last = [l for l in lines if l.get("type") == "page" and l.get("name") == "MainMenu"]
    return bool(last) and bool(last[-1].get("shown"))


def page_shown(name):
    return lambda l: l.get("type") == "page" and l.get("name") == name and l.get("shown")


async def whole_run_by_touch(phone):
    """First launch, instructions, Start, the tutorial, its "Start the run", game over, Play again:
    touches only. Returns how far it came (the tutorial's button may not be there)."""
    cdp = phone.cdp
    await phone.until(page_shown("InstructionsMenu"), 20, "a first launch did not show the instructions")
    audio = "(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'"
    if await cdp.evaluate(audio) == "running":
        raise Failure("the sound ran before any gesture: the test would not show that a tap starts it")
    # The first frames settle the pages (a device that cannot connect brings the main page up).
    await asyncio.sleep(1.5)
    tapped = await phone.tap_control("Menu/Instructions/Box/PlayButton", "Menu/Instructions/Box/BackButton")
    await cdp.wait_for(f"{audio} === 'running'", 5, "the sound did not start on the first tap")
    # Play goes to the tutorial; from the main page its Start does.
    first = None
    if not tapped.endswith("BackButton"):
        try:
            first = await phone.until(lambda l: l.get("type") == "tutorial", 8, "no tutorial after Play")
        except Failure:
            if not main_menu_up(phone.lines):
                raise
    if first is None:
        await phone.tap_control("Menu/Main/Box/StartButton")
    step = None
    deadline = time.monotonic() + 90
    while step != "Done":
        line = first or await phone.until(lambda l: l.get("type") == "tutorial", max(1, deadline - time.monotonic()),
                                          f"the tutorial did not go on from {step}")
        first = None
        step = line["step"]
        await asyncio.sleep(0.3)
        if step == "Jump":
            await phone.tap_play()
        elif step == "AirJump":
            await phone.tap_play()
            await asyncio.sleep(0.3)
            await phone.tap_play()
    path, _ = await phone.control(*START_RUN)
    if not path:
        return "the tutorial's last step (it shows no \"Start the run\" button yet)"
    await phone.tap_control(path)
    await phone.until(lambda l: l.get("type") == "flag" and l.get("name") == "tutorialComplete" and l.get("value"),
                      10, "\"Start the run\" did not start the run")
    over = await phone.until(lambda l: l.get("type") == "gameOverPanel", 150, "the run did not end")
    await phone.tap_control("GameOverUi/Box/PlayAgainButton")
    await phone.until(lambda l: l.get("type") == "scene" and not l.get("gameOver"), 10, "Play again did not play")
    if await cdp.evaluate("chompTest.keys") != 0:
        raise Failure("a key event reached the page: the run was not by touch alone")
    # Every control the finger needed is finger sized on the phone (48 CSS pixels, the guidelines' size).
    small = {p: round(h, 1) for p, h in phone.tapped.items() if h < 47.5}
    if small:
        raise Failure(f"controls under 48 CSS pixels high at {PHONE}: {small}")
    return f"game over (score {over.get('score')}) and Play again"


async def run_phone(build):
    server = page_tools.PageServer(build)
    # A phone's rule for sound, which headless Chromium does not keep by itself.
    chromium = page_tools.Chromium(["--autoplay-policy=document-user-activation-required"])
    report = []
    try:
        cdp = await page_tools.Cdp.open(chromium.ws)
        await cdp.attach_page()
        await cdp.phone(*PHONE)
        phone = Phone(cdp, server.origin)
        await phone.load()

        report.append("by touch: " + await whole_run_by_touch(phone))

        # The canvas draws at its CSS size times the pixel ratio (capped at 2), and fills the screen.
        size = await cdp.evaluate("(function () { var c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                                  " return [c.width, c.height, r.width, r.height, devicePixelRatio]; })()")
        ratio = min(size[4], 2)
        if (size[2], size[3]) != PHONE or abs(size[0] - size[2] * ratio) > 1 or abs(size[1] - size[3] * ratio) > 1:
            raise Failure(f"the canvas is {size[0]}x{size[1]} for {size[2]}x{size[3]} CSS pixels at ratio {size[4]}")

        # The page's own controls are finger sized, its text readable; nothing of it is off screen.
        small = await cdp.evaluate("""(function () {
            var bad = [];
            document.querySelectorAll('button').forEach(function (b) {
              var r = b.getBoundingClientRect();
              if (r.width && (r.height < 48 || r.width < 48 || r.bottom > innerHeight || r.right > innerWidth))
                bad.push(b.id + ' ' + Math.round(r.width) + 'x' + Math.round(r.height));
            });
            document.querySelectorAll('p, h1, h2, span, button').forEach(function (e) {
              var px = parseFloat(getComputedStyle(e).fontSize);
              if (e.getClientRects().length && px < 16) bad.push(e.tagName + ' text ' + px + ' px');
            });
            return bad; })()""")
        if small:
            raise Failure(f"page controls too small or off screen at {PHONE}: {small}")

        # Swipes on the game and beside it scroll, zoom and refresh nothing.
        f = await cdp.evaluate("chompTest.frame()")
        for x0, y0, x1, y1 in ((f["x"] + f["w"] / 2, 60, f["x"] + f["w"] / 2, 380),   # pull down on the game
                               (20, 300, 20, 20), (20, 40, 20, 380),                   # beside it
                               (f["x"] + f["w"] - 10, 200, f["x"] + 10, 200)):         # across
            await cdp.swipe(x0, y0, x1, y1)
        moved = await cdp.evaluate("[scrollX, scrollY, document.scrollingElement.scrollTop,"
                                   " visualViewport.scale, visualViewport.offsetTop]")
        if moved != [0, 0, 0, 1, 0]:
            raise Failure(f"the page moved under swipes: scroll, scale, offset {moved}")

        manifest = await cdp.send("Page.getAppManifest")
        data = json.loads(manifest.get("data") or "{}")
        if manifest.get("errors") or data.get("orientation") != "landscape" or len(data.get("icons", [])) < 3:
            raise Failure(f"the manifest: errors {manifest.get('errors')}, orientation {data.get('orientation')}")


        # Installable, once its service worker controls the page.
        await cdp.wait_for("!!navigator.serviceWorker.controller", 30, "no service worker took the page")
        errors = (await cdp.send("Page.getInstallabilityErrors"))["installabilityErrors"]
        if errors:
            raise Failure(f"installability errors: {errors}")

        # The history and the best score in IndexedDB; then the page from its offline copy.
        await cdp.wait_for("(function () { if (!window.__synced) { window.__synced = 'asked';"
                           " FS.syncfs(false, function () { window.__synced = 'done'; }); }"
                           " return window.__synced === 'done'; })()", 30, "IndexedDB was not written")
        best = max((l.get("best", 0) for l in phone.lines if l.get("type") == "gameOverPanel"), default=None)
        server.stop()
        await phone.load()
        await phone.until(page_shown("MainMenu"), 20, "the reload with the server stopped did not play")
        if best is not None:
            # The History page after the reload: the run is there, with its best score.
            await phone.tap_control("Menu/Main/Box/HistoryButton")
            history = await phone.until(lambda l: l.get("type") == "history", 10, "the History page did not open")
            if history.get("finishedRuns", 0) < 1 or history.get("best") != best:
                raise Failure(f"the history after a reload: {history}, best before it {best}")
            report.append(f"history kept over an offline reload ({history['finishedRuns']} runs, best {best})")
        else:
            report.append("reload with the server stopped plays")

        # A hidden page is the background: the game pauses under its main page.
        await cdp.send("Target.createTarget", {"url": "about:blank"}, session=False)
        await cdp.wait_for("document.visibilityState === 'hidden'", 10, "the page was not hidden by another tab")
        await phone.until(lambda l: l.get("type") == "background" and l.get("value"), 10,
                          "a hidden page did not send the game to the background")
        up = {}
        for l in phone.lines:
            if l.get("type") == "page":
                up[l["name"]] = l.get("shown")
        if not any(up.values()):
            raise Failure(f"the game in the background shows no page of its menu: {up}")
        report.append("hidden: in the background under its menu")
        await cdp.close()
    finally:
        chromium.close()
        try:
            server.stop()
        except OSError:
            pass
    print("browser: phone " + "; ".join(report))
    print("browser: phone controls tapped (CSS px high): " +
          ", ".join(f"{p.split('/')[-1]} {h:.0f}" for p, h in sorted(phone.tapped.items())))


class Chromium:
    """A chromedriver session of headless Chromium with WebDriver BiDi, in a fresh profile."""

    def __init__(self, base, features):
        self.base = base
        self.profile = tempfile.mkdtemp(prefix="chomp-browser-")
        args = ["--headless=new", "--no-sandbox", "--window-size=1400,1000", "--disable-gpu", "--mute-audio",
                f"--user-data-dir={self.profile}"] + [f"--enable-features={f}" for f in features]
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "webSocketUrl": True,
            "goog:chromeOptions": {"binary": "/usr/bin/chromium", "args": args}}}}
        request = urllib.request.Request(base + "/session", data=json.dumps(caps).encode(),
                                         headers={"Content-Type": "application/json"})
        reply = json.loads(urllib.request.urlopen(request, timeout=60).read())["value"]
        self.session = reply["sessionId"]
        self.ws = reply["capabilities"]["webSocketUrl"]

    def close(self):
        try:
            urllib.request.urlopen(urllib.request.Request(f"{self.base}/session/{self.session}", method="DELETE"),
                                   timeout=20).read()
        except OSError:
            pass
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    if not os.path.isfile(os.path.join(build, "index.html")):
        print(f"browser test: no index.html in {build}", file=sys.stderr)
        return 1
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=build))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_address[1]}"

    port = free_port()
    driver = subprocess.Popen(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}"
    passed = 0
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(base + "/status", timeout=1).read()
                break
            except OSError:
                time.sleep(0.1)
        only = os.environ.get("CHOMP_BROWSER_TEST_ONLY", "")  # "phone": that case alone, while working on it
        for features, case in ((["WebBluetooth"], functools.partial(run, build)), ([], run_without_bluetooth)):
            if only == "phone":
                break
            chromium = Chromium(base, features)
            try:
                LOGS.clear()
                asyncio.run(case(origin, chromium.ws))
                passed += 1
            finally:
                chromium.close()
        asyncio.run(run_phone(build))
        passed += 1
        print(f"{passed} passed, 0 failed")
        return 0
    except Failure as e:
        print(f"browser test failed: {e}", file=sys.stderr)
        if os.environ.get("CHOMP_BROWSER_TEST_VERBOSE") and LOGS:
            print("the page's log:\n" + "\n".join(LOGS[-60:]), file=sys.stderr)
        print(f"{passed} passed, 1 failed")
        return 1
    finally:
        driver.terminate()
        driver.wait(10)
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
