#!/usr/bin/env python3
"""Writes the menu (its three pages) and the music source into assets/scenes/game.json.

The pages are interface elements on one canvas; the instructions page shows creatures
drawn from their own templates, so the pictures follow the creatures' art. Run it again
after changing the layout here or a creature template; it replaces the objects named
"Music" and "Menu" and leaves the rest of the scene as it is.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "assets", "scenes", "game.json")

INK = "#e0e1dd"
BOX = "#1b263b"
BUTTON = "#2a6f97"


def rect(offset=(0, 0), size=(100, 100), anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "pivot": list(pivot), "offset": list(offset), "size": list(size)}


def stretch():
    return rect(size=(0, 0), anchor_min=(0, 0), anchor_max=(1, 1))


def text(name, value, offset=(0, 0), size=(300, 40), font=24, color=INK, anchor="center", **extra):
    return {"name": name, "components": [rect(offset, size),
            dict({"type": "Text", "text": value, "fontSize": font, "color": color, "anchor": anchor}, **extra)]}


def label(value, font=24):
    return {"name": "Label", "components": [stretch(), {"type": "Text", "text": value, "fontSize": font,
                                                        "color": "#ffffff", "anchor": "center"}]}


def button(name, caption, offset, size, calls, cancel=False, color=BUTTON, font=24, active=True):
    o = {"name": name, "components": [rect(offset, size), {"type": "Image", "color": color},
                                      {"type": "Button", "onClick": calls, "cancel": cancel}],
         "children": [label(caption, font)]}
    if not active:
        o["active"] = False
    return o


def slider(name, offset, size, calls, lo=0.0, hi=1.0):
    return {"name": name, "components": [rect(offset, size),
            {"type": "Slider", "minValue": lo, "maxValue": hi, "onValueChanged": calls}]}


def page(name, box_size, children):
    return {"name": name, "active": False, "components": [stretch()], "children": [
        {"name": "Backdrop", "components": [stretch(), {"type": "Panel", "color": [0.05, 0.1, 0.16, 0.72],
                                                        "raycastTarget": True}]},
        {"name": "Box", "components": [rect(size=box_size), {"type": "Panel", "color": BOX, "borderColor": INK,
                                                              "borderWidth": 3, "raycastTarget": True}],
         "children": children}]}


def creature_picture(name, template, offset, pixels_per_unit=70):
    """The creature's sprites as images, placed as the template places them."""
    with open(os.path.join(ROOT, "assets", template)) as f:
        root = json.load(f)
    parts = []

    def walk(o, x, y):
        px, py = (o.get("position") or [0, 0])[:2]
        x, y = x + px, y + py
        if o.get("name") in ("Cloud", "Poof"):
            return
        for c in o.get("components", []):
            if c["type"] == "SpriteRenderer" and c.get("sprite"):
                w, h = c.get("size", [1, 1])
                parts.append((c.get("order", 0), {"name": o["name"] if o["name"] != "Sprite" else "Part",
                    "components": [rect((round(x * pixels_per_unit, 1), round(y * pixels_per_unit, 1)),
                                        (round(w * pixels_per_unit, 1), round(h * pixels_per_unit, 1))),
                                   {"type": "Image", "sprite": c["sprite"], "color": c.get("color", "#ffffff"),
                                    "order": 10 + c.get("order", 0)}]}))
        for ch in o.get("children", []):
            walk(ch, x, y)

    walk(root, 0, 0)
    parts.sort(key=lambda p: p[0])
    return {"name": name, "components": [rect(offset, (140, 120))], "children": [p for _, p in parts]}


def main_page():
    return page("Main", (760, 600), [
        text("Title", "Chimera Chomp", (0, 245), (700, 70), 54),
        button("StartButton", "Start", (0, 165), (360, 64), ["Menu/Menu.HideMenu"], cancel=True,
               color="#2a9d8f", font=30),
        button("ConnectButton", "Connect", (-100, 85), (190, 56), ["Device/QuorvelAdapter.Connect"]),
        button("ConfigureButton", "Calibrate", (100, 85), (190, 56), ["Menu/Menu.SwitchToQuorvelMenu"]),
        text("SoundLabel", "Sound", (-270, 5), (120, 40), 24, anchor="left"),
        button("SoundButton", "On", (-130, 5), (110, 48), ["Menu/MainMenu.SetSoundEnabled(false)"]),
        button("NoSoundButton", "Off", (-130, 5), (110, 48), ["Menu/MainMenu.SetSoundEnabled(true)"],
               color="#6c757d", active=False),
        slider("SoundSlider", (120, 5), (320, 36), ["Menu/MainMenu.ChangeSoundVolume"]),
        text("MusicLabel", "Music", (-270, -65), (120, 40), 24, anchor="left"),
        button("MusicButton", "On", (-130, -65), (110, 48), ["Menu/MainMenu.SetMusicEnabled(false)"]),
        button("NoMusicButton", "Off", (-130, -65), (110, 48), ["Menu/MainMenu.SetMusicEnabled(true)"],
               color="#6c757d", active=False),
        slider("MusicSlider", (120, -65), (320, 36), ["Menu/MainMenu.ChangeMusicVolume"]),
        button("InstructionsButton", "How to play", (-100, -160), (190, 56), ["Menu/Menu.SwitchToInstructionsMenu"]),
        button("QuitButton", "Quit", (100, -160), (190, 56), ["Menu/Menu.QuitGame"], color="#9d0208"),
        text("Hint", "Mouse or touch; arrows and Enter; Escape goes back", (0, -255), (700, 30), 18,
             color="#a9b4c2"),
    ])


def instructions_page():
    column = [-320, 0, 320]
    return page("Instructions", (1040, 620), [
        text("Title", "How to play", (0, 260), (700, 60), 46),
        creature_picture("You", "templates/creatures/round_none_pink.json", (column[0], 120)),
        creature_picture("Match", "templates/creatures/round_bat_green.json", (column[1], 120)),
        creature_picture("Other", "templates/creatures/long_bird_purple.json", (column[2], 120)),
        text("YouCaption", "You: round ears, pink", (column[0], 40), (300, 30), 18, color="#a9b4c2"),
        text("MatchCaption", "Round ears too: eaten", (column[1], 40), (300, 30), 18, color="#90be6d"),
        text("OtherCaption", "Nothing shared: a life lost", (column[2], 40), (300, 30), 18, color="#ff6b6b"),
        text("Squeeze", "Squeeze the device to jump\n(or press Space, or tap).\nSqueeze again in the air:\n"
             "a double jump or a hover,\nas your ears and wings allow.", (column[0], -60), (300, 170), 20),
        text("Eat", "A creature that shares your\nears, wings or colour is eaten:\nyou take on its look,\n"
             "and its ears and wings\nchange how you jump.", (column[1], -60), (300, 170), 20),
        text("Lives", "Any other creature costs a life;\none under a storm cloud never\nmatches. You have five lives;\n"
             "Tab starts the run after\nthe tutorial.", (column[2], -60), (300, 170), 20),
        button("BackButton", "Back", (0, -250), (220, 56), ["Menu/InstructionsMenu.GoBack"], cancel=True),
    ])


def plot_label(name, value, color):
    """A line's name beside the force plot; the plot moves it to its line's height."""
    return {"name": name, "components": [rect((8, 0), (150, 20), (1, 0), (1, 0), (0, 0.5)),
                                         {"type": "Text", "text": value, "fontSize": 16, "color": color,
                                          "anchor": "left"}]}


def plot_tick(name, value, y):
    """A value of the force plot's scale, inside its left edge."""
    return {"name": name, "components": [rect((4, 0), (60, 18), (0, y), (0, y), (0, 1 if y == 1 else 0)),
                                         {"type": "Text", "text": value, "fontSize": 14, "color": "#a9b4c2",
                                          "anchor": "topLeft" if y == 1 else "bottomLeft"}]}


LEVEL_BLUE = "#59b3ff"
THRESHOLD_ORANGE = "#ff9e33"


def calibration_page():
    left = -290
    plot = "Menu/Calibration/Box/Plot/"
    return page("Calibration", (1160, 660), [
        text("Title", "Calibrate the squeeze device", (0, 285), (900, 56), 40),
        text("RelaxedLabel", "Relaxed level", (left - 60, 215), (300, 34), 22, anchor="left"),
        slider("RelaxedSlider", (left - 40, 175), (380, 36), ["Menu/QuorvelMenu.SetRelaxedValue"], 0, 100),
        text("RelaxedValue", "0", (left + 200, 175), (80, 36), 26),
        text("RelaxedUnit", "%", (left + 250, 175), (30, 36), 22, anchor="left"),
        button("RelaxedButton", "Measure relaxed", (left, 120), (300, 48), ["Menu/QuorvelMenu.CalibrateRelaxed"],
               font=22),
        text("ClenchedLabel", "Clenched level", (left - 60, 55), (300, 34), 22, anchor="left"),
        slider("ClenchedSlider", (left - 40, 15), (380, 36), ["Menu/QuorvelMenu.SetClenchedValue"], 0, 100),
        text("ClenchedValue", "0", (left + 200, 15), (80, 36), 26),
        text("ClenchedUnit", "%", (left + 250, 15), (30, 36), 22, anchor="left"),
        button("ClenchedButton", "Measure clenched", (left, -40), (300, 48), ["Menu/QuorvelMenu.CalibrateClenched"],
               font=22),
        button("GuidedButton", "Guided calibration", (left, -115), (300, 52),
               ["Menu/QuorvelMenu.StartGuidedCalibration"], color="#2a9d8f", font=22),
        {"name": "GuidedBar", "components": [rect((left, -160), (300, 14)), {"type": "Panel", "color": "#0d1b2a"}],
         "children": [{"name": "Fill", "components": [rect((0, 0), (0, 14), (0, 0.5), (0, 0.5), (0, 0.5)),
                                                      {"type": "Panel", "color": "#90be6d"}]}]},
        text("GuidedText", "Relax for 2 s, then squeeze 3 times", (left, -192), (440, 30), 18),
        text("LevelsMessage", "", (left, -228), (440, 30), 18, color="#ff6b6b"),
        {"name": "Plot", "components": [
            rect((210, 20), (440, 380)),
            {"type": "Panel", "color": "#0d1b2a", "borderColor": "#415a77", "borderWidth": 2},
            {"type": "UiLines", "order": 5},
            {"type": "ForcePlot", "levelColor": LEVEL_BLUE, "thresholdColor": THRESHOLD_ORANGE,
             "relaxedLabel": plot + "RelaxedLine", "clenchedLabel": plot + "ClenchedLine",
             "squeezeLabel": plot + "JumpLine", "releaseLabel": plot + "LetGoLine", "restLabel": plot + "RestLine"}],
         "children": [
            plot_tick("Top", "100 %", 1), plot_tick("Bottom", "0 %", 0),
            plot_label("ClenchedLine", "clenched", LEVEL_BLUE),
            plot_label("JumpLine", "- - jump at", THRESHOLD_ORANGE),
            plot_label("LetGoLine", "- - let go at", THRESHOLD_ORANGE),
            plot_label("RelaxedLine", "relaxed", LEVEL_BLUE),
            plot_label("RestLine", "\u00b7\u00b7 rest now", LEVEL_BLUE)]},
        text("PlotTitle", "Your squeeze over the last 5 seconds, in % of the device's range", (285, 228),
             (600, 30), 18, color="#a9b4c2"),
        text("Legend", "thick white line: your squeeze now; solid: your relaxed and clenched levels;\n"
             "dashed: a jump starts above \"jump at\" and ends below \"let go at\";\n"
             "dotted: your rest level as the game follows it; yellow bars: squeezes",
             (285, -210), (600, 66), 16, color="#a9b4c2"),
        button("BackButton", "Back", (0, -285), (220, 56), ["Menu/QuorvelMenu.GoBack"], cancel=True),
    ])


def menu():
    main = "Menu/Main/Box/"
    cal = "Menu/Calibration/Box/"
    return {"name": "Menu", "components": [
        {"type": "Canvas", "sortOrder": 100},
        {"type": "Menu", "mainMenu": "Menu/Main", "instructionsMenu": "Menu/Instructions",
         "quorvelMenu": "Menu/Calibration", "thingsToReset": ["TutorialText"],
         "startButtonText": main + "StartButton/Label"},
        {"type": "MainMenu", "startButton": main + "StartButton", "connectButton": main + "ConnectButton",
         "configureButton": main + "ConfigureButton", "connectText": main + "ConnectButton/Label",
         "soundButton": main + "SoundButton", "noSoundButton": main + "NoSoundButton",
         "soundSlider": main + "SoundSlider", "musicButton": main + "MusicButton",
         "noMusicButton": main + "NoMusicButton", "musicSlider": main + "MusicSlider",
         "soundController": "Player", "musicController": "Music"},
        {"type": "InstructionsMenu"},
        {"type": "QuorvelMenu", "relaxedButton": cal + "RelaxedButton", "relaxedSlider": cal + "RelaxedSlider",
         "relaxedValue": cal + "RelaxedValue", "clenchedButton": cal + "ClenchedButton",
         "clenchedSlider": cal + "ClenchedSlider", "clenchedValue": cal + "ClenchedValue",
         "levelsMessage": cal + "LevelsMessage", "plot": cal + "Plot", "guidedText": cal + "GuidedText",
         "guidedProgress": cal + "GuidedBar/Fill", "guidedProgressWidth": 300},
    ], "children": [main_page(), instructions_page(), calibration_page()]}


def music():
    return {"name": "Music", "components": [
        {"type": "AudioSource", "clip": "sounds/music_loop.wav", "loop": True, "playOnStart": True, "volume": 0.25},
        {"type": "AudioController", "playOnUnpause": True}]}


def main():
    with open(SCENE) as f:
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
    for o in (music(), menu()):
        lines += obj(o, 4)
        lines[-1] += ","
    lines[-1] = lines[-1][:-1]
    text = head + ",\n" + "\n".join(lines) + "\n  ]\n}\n"
    json.loads(text)
    with open(SCENE, "w") as f:
        f.write(text)
    print("wrote", os.path.relpath(SCENE, ROOT))


def obj(o, indent):
    """An object with one component a line, its children below it, as the scene is written."""
    pad = " " * indent
    head = {k: v for k, v in o.items() if k not in ("components", "children")}
    lines = [pad + json.dumps(head)[:-1]]
    if "components" in o:
        lines[-1] += ", " + '"components": ['
        lines += [pad + "  " + json.dumps(c) + ("," if i + 1 < len(o["components"]) else "")
                  for i, c in enumerate(o["components"])]
        lines.append(pad + "]")
    if "children" in o:
        lines[-1] += ', "children": ['
        for i, ch in enumerate(o["children"]):
            lines += obj(ch, indent + 2)
            if i + 1 < len(o["children"]):
                lines[-1] += ","
        lines.append(pad + "]")
    lines[-1] += "}"
    return lines


if __name__ == "__main__":
    sys.exit(main())
