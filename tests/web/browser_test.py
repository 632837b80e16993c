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
game runs without a device.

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

INFO_SERVICE = "d973f2ed-b19e-11e2-9e96-0800200c9a66"
COMMAND_CHARACTERISTIC = "d973f2f4-b19e-11e2-9e96-0800200c9a66"
DATA_SERVICE = "d973f2e5-b19e-11e2-9e96-0800200c9a66"
DATA_CHARACTERISTIC = "d973f2e6-b19e-11e2-9e96-0800200c9a66"
CCCD = "00002902-0000-1000-8000-00805f9b34fb"
ADDRESS = "09:09:09:09:09:09"
REALTIME_COMMAND = [0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10]
SETTINGS = "/libsdl/ChimeraChomp/ChimeraChomp/settings.json"
TRACE = "/trace.jsonl"
# The main page's Connect and Start buttons, on the 1280x720 frame (their centres, y down).
CONNECT_AT = (540, 275)
START_AT = (640, 195)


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


class Failure(Exception):
    pass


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

        async def click(at):
            """A real click on the frame's point `at`, so the page has its user gesture."""
            rect = json.loads(await evaluate("(function () { var r = document.getElementById('canvas')"
                                             ".getBoundingClientRect(); return JSON.stringify([r.left, r.top,"
                                             " r.width, r.height]); })()"))
            x = round(rect[0] + rect[2] * at[0] / 1280)
            y = round(rect[1] + rect[3] * at[1] / 720)
            await b.send("input.performActions", {"context": ctx, "actions": [{
                "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                    {"type": "pointerMove", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                    {"type": "pause", "duration": 80}, {"type": "pointerUp", "button": 0}]}]})

        # 3. The menu's Connect button.
        await click(CONNECT_AT)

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
                f"ch = ble.centrals[id].chars['{key}'] || ch; ch.readValue(); return !!ch; }})()")
        for force in [1000] * 6 + [52000] * 6 + [1000] * 6:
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

        # 5. The canvas as the player sees it, in play.
        await click(START_AT)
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
              f"jumped on samples; canvas {image.width}x{image.height}, {colours} colours, saved to {path}")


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
        for features, case in ((["WebBluetooth"], functools.partial(run, build)), ([], run_without_bluetooth)):
            chromium = Chromium(base, features)
            try:
                LOGS.clear()
                asyncio.run(case(origin, chromium.ws))
                passed += 1
            finally:
                chromium.close()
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
