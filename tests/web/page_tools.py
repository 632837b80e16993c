"""What the browser test and the page benchmark share: a server of the built page that hands
out its .gz files as a web server configured by the README would, and headless Chromium driven
over the DevTools protocol (phone emulation, touches, network throttling)."""
import asyncio
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websockets

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".html": "text/html", ".png": "image/png"}


class Failure(Exception):
    pass


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """Serves FILE.br or FILE.gz for FILE, with its Content-Encoding, to a browser that accepts it."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    served = None  # a list that collects (path, bytes sent), when set

    def send_head(self):
        path = self.translate_path(self.path)
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        encoding = next((e for e in ("br", "gzip") if e in accepted and os.path.isfile(f"{path}.{e[:2]}")), None)
        packed = f"{path}.{encoding[:2]}" if encoding else None
        if packed:
            modified = self.date_time_string(int(os.path.getmtime(packed)))
            if self.headers.get("If-Modified-Since") == modified:
                self.send_response(304)
                self.end_headers()
                return None
            with open(packed, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Last-Modified", modified)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if self.served is not None:
                self.served.append((self.path, len(body)))
            self.wfile.write(body)
            return None
        if self.served is not None and os.path.isfile(path):
            self.served.append((self.path, os.path.getsize(path)))
        return super().send_head()

    def end_headers(self):
        if not self._headers_buffer or b"Cache-Control" not in b"".join(self._headers_buffer):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


class PageServer:
    """The page folder over http on 127.0.0.1 (a secure context); stop() takes it off the network."""

    def __init__(self, folder, port=0, served=None):
        handler = functools.partial(type("Handler", (PageHandler,), {"served": served}), directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Chromium:
    """Headless Chromium with its DevTools port, in a fresh profile."""

    def __init__(self, extra=()):
        self.profile = tempfile.mkdtemp(prefix="chomp-phone-")
        args = ["/usr/bin/chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio",
                "--no-first-run", "--no-default-browser-check", "--remote-debugging-port=0",
                f"--user-data-dir={self.profile}", *extra, "about:blank"]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not (os.path.isfile(port_file) and len(open(port_file).read().split()) >= 2):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise Failure("Chromium did not open its DevTools port")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.ws = f"ws://127.0.0.1:{port}{path}"

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


class Cdp:
    """One DevTools connection to the browser; `page` is a session attached to its tab."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 1
        self.replies = {}
        self.listeners = []
        self.console = []
        self.session = None
        self.reader = asyncio.create_task(self.read())

    @classmethod
    async def open(cls, url):
        ws = await websockets.connect(url, max_size=256 << 20)
        return cls(ws)

    async def read(self):
        async for text in self.ws:
            m = json.loads(text)
            if "id" in m:
                reply = self.replies.pop(m["id"], None)
                if reply and not reply.done():
                    reply.set_result(m)
                continue
            if m.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in m["params"]["args"]))
            for listener in list(self.listeners):
                listener(m)

    async def send(self, method, params=None, session=True, seconds=60):
        i = self.next_id
        self.next_id += 1
        message = {"id": i, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        reply = self.replies[i] = asyncio.get_running_loop().create_future()
        await self.ws.send(json.dumps(message))
        m = await asyncio.wait_for(reply, seconds)
        if "error" in m:
            raise Failure(f"{method}: {m['error'].get('message')}")
        return m["result"]

    async def attach_page(self):
        targets = (await self.send("Target.getTargets", session=False))["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.target = page["targetId"]
        self.session = (await self.send("Target.attachToTarget", {"targetId": self.target, "flatten": True},
                                        session=False))["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            await self.send(f"{domain}.enable")

    async def evaluate(self, expression, await_promise=False):
        r = await self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                 "awaitPromise": await_promise})
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise Failure(f"{expression[:120]}: {d.get('exception', {}).get('description') or d.get('text')}")
        return r["result"].get("value")

    async def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if await self.evaluate(expression):
                return
            await asyncio.sleep(0.1)
        raise Failure(f"{what} within {seconds} s; the page's log:\n" + "\n".join(self.console[-30:]))

    async def navigate(self, url):
        loaded = asyncio.get_running_loop().create_future()

        def on_load(m):
            if m.get("method") == "Page.loadEventFired" and not loaded.done():
                loaded.set_result(True)
        self.listeners.append(on_load)
        try:
            await self.send("Page.navigate", {"url": url})
            await asyncio.wait_for(loaded, 60)
        finally:
            self.listeners.remove(on_load)

    async def phone(self, width, height, scale=3):
        """A phone of width x height CSS pixels at `scale`, with a touch screen and no mouse."""
        landscape = width > height
        await self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        await self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    async def touch(self, points, kind):
        await self.send("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 6, "radiusY": 6, "force": 1}
                                          for i, (x, y) in enumerate(points)]})

    async def tap(self, x, y, hold=0.08):
        await self.touch([(x, y)], "touchStart")
        await asyncio.sleep(hold)
        await self.touch([], "touchEnd")

    async def swipe(self, x0, y0, x1, y1, steps=8):
        await self.touch([(x0, y0)], "touchStart")
        for i in range(1, steps + 1):
            await asyncio.sleep(0.016)
            await self.touch([(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)], "touchMove")
        await self.touch([], "touchEnd")

    async def close(self):
        self.reader.cancel()
        await self.ws.close()
