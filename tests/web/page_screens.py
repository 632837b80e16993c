#!/usr/bin/env python3
"""Screenshots of the page as players see it, for a look by eye.

    tests/web/page_screens.py BUILD_DIR OUT_DIR

At 844x390 (a phone held sideways, 3x, touch), 390x844 (the same phone upright) and 1280x720
(a desktop window): the first launch, the main page, play, the tutorial's last step and the
game-over panel, as OUT_DIR/SIZE-STATE.png. The run goes on by touch where it can, and by Tab
(the desktop's key) to end the tutorial where the page shows no button for it.
"""
import asyncio
import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_tools  # noqa: E402
from browser_test import START_RUN, Phone, page_shown  # noqa: E402

SIZES = ((844, 390, 3, True), (390, 844, 3, True), (1280, 720, 1, False))


async def shoot(cdp, path):
    shot = await cdp.send("Page.captureScreenshot", {"format": "png"})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


async def press_tab(cdp):
    for kind in ("rawKeyDown", "keyUp"):
        await cdp.send("Input.dispatchKeyEvent", {"type": kind, "key": "Tab", "code": "Tab",
                                                  "windowsVirtualKeyCode": 9})


async def screens(build, out, width, height, scale, mobile):
    server = page_tools.PageServer(build)
    chromium = page_tools.Chromium()
    name = f"{width}x{height}"
    try:
        cdp = await page_tools.Cdp.open(chromium.ws)
        await cdp.attach_page()
        if mobile:
            await cdp.phone(width, height, scale)
        else:
            await cdp.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                  "deviceScaleFactor": scale, "mobile": False})
            await cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        phone = Phone(cdp, server.origin)
        await phone.load()
        upright = height > width
        if not upright:
            await phone.until(page_shown("InstructionsMenu"), 20, "no first launch")
        await asyncio.sleep(1)
        await shoot(cdp, os.path.join(out, f"{name}-first-launch.png"))
        if upright:
            # Upright, every state is behind the same "Turn your phone" screen; one more for the main page.
            await phone.load()
            await asyncio.sleep(1)
            await shoot(cdp, os.path.join(out, f"{name}-main.png"))
            await cdp.close()
            return
        await phone.tap_control("Menu/Instructions/Box/BackButton")
        await phone.until(page_shown("MainMenu"), 10, "Back did not show the main page")
        await asyncio.sleep(0.8)
        await shoot(cdp, os.path.join(out, f"{name}-main.png"))
        await phone.tap_control("Menu/Main/Box/StartButton")
        step = None
        while step != "Done":
            line = await phone.until(lambda l: l.get("type") == "tutorial", 90, "the tutorial stopped")
            step = line["step"]
            await asyncio.sleep(0.3)
            if step == "Jump":
                await phone.tap_play()
                await asyncio.sleep(0.25)
                await shoot(cdp, os.path.join(out, f"{name}-play.png"))
            elif step == "AirJump":
                await phone.tap_play()
                await asyncio.sleep(0.3)
                await phone.tap_play()
        await asyncio.sleep(1)
        await shoot(cdp, os.path.join(out, f"{name}-tutorial-last-step.png"))
        path, _ = await phone.control(*START_RUN)
        if path:
            await phone.tap_control(path)
        else:
            await press_tab(cdp)
        await phone.until(lambda l: l.get("type") == "gameOverPanel", 180, "the run did not end")
        await asyncio.sleep(1.5)
        await shoot(cdp, os.path.join(out, f"{name}-game-over.png"))
        await cdp.close()
    finally:
        chromium.close()
        server.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    for width, height, scale, mobile in SIZES:
        asyncio.run(screens(build, out, width, height, scale, mobile))
        print(f"screens at {width}x{height} in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
