#!/usr/bin/env python3
"""Writes the menu and the music source into assets/scenes/game.json.

Each page of the menu is one module of tools/menu_pages/ (its layout and the component
that runs it); this puts them on one canvas. The instructions page shows creatures drawn
from their own templates, so the pictures follow the creatures' art. Change a page there
and run this again (also after changing a creature template); it replaces the objects
named "Music" and "Menu" and leaves the rest of the scene as it is.

    /usr/bin/python3 tools/make_menu.py [--assets DIR]
"""
import json
import os
import sys

from generator_args import assets_folder
from menu_pages import calibration, hand_notice, history, instructions, main as main_page
from menu_pages.ui import obj, rect

PAGES = (main_page, instructions, calibration, history)


def pause_button():
    """Top right, left of the score: the play screen's way to the main page, as Escape is."""
    bar = [{"name": name, "components": [rect((x, 0), (12, 40)), {"type": "Panel", "color": "#ffffff"}]}
           for name, x in (("BarLeft", -11), ("BarRight", 11))]
    return {"name": "PauseButton", "active": False, "components": [
        rect((-256, -16), (90, 90), (1, 1), pivot=(1, 1)), {"type": "Image", "color": [0.06, 0.11, 0.17, 0.55]},
        {"type": "Button", "onClick": ["Menu/Menu.ShowMenu(false)"], "cancel": False}], "children": bar}


def menu(assets):
    fields = {p.MENU_FIELD: "Menu/" + p.NAME for p in PAGES}
    return {"name": "Menu", "components": [
        {"type": "Canvas", "sortOrder": 100},
        dict({"type": "Menu"}, **fields, thingsToReset=["TutorialText"], hiddenUnderPages=["Hud/Lives", "Hud/Score"],
             pauseButton="Menu/PauseButton", startButtonText=main_page.BOX + "StartButton/Label"),
        {"type": "InputKind"},
    ] + [c for p in PAGES for c in p.components()] + hand_notice.components(),
        "children": [p.build(assets) for p in PAGES] + [hand_notice.build(assets), pause_button()]}


def music():
    return {"name": "Music", "components": [
        {"type": "AudioSource", "clip": "sounds/music_loop.wav", "loop": True, "playOnStart": True, "volume": 0.25},
        {"type": "AudioController", "playOnUnpause": True}]}


def main():
    assets = assets_folder(__doc__)
    scene = os.path.join(assets, "scenes", "game.json")
    with open(scene) as f:
        source = f.read()
    json.loads(source)
    # The generated objects close the scene, after the player: the calibration page reads
    # the levels that its jump controller set up. The rest of the file stays as written.
    start = source.find('\n    {"name": "Music"')
    if start >= 0:
        head = source[:start].rstrip()
        if head.endswith(","):
            head = head[:-1]
    else:
        head = source[:source.rindex("]")].rstrip()
    lines = []
    for o in (music(), menu(assets)):
        lines += obj(o, 4)
        lines[-1] += ","
    lines[-1] = lines[-1][:-1]
    text = head + ",\n" + "\n".join(lines) + "\n  ]\n}\n"
    json.loads(text)
    with open(scene, "w") as f:
        f.write(text)
    print("wrote", scene)


if __name__ == "__main__":
    sys.exit(main())
