#!/usr/bin/env python3
"""Writes the game screen's display: the life icon template and the objects "Hud",
"GameOverUi" and "ConnectSound" of assets/scenes/game.json.

The life icon is drawn like the player: its layers are placed as the player's rig places
its bones, and its catalogue is the player's own (read from the scene's Player), so the
icons follow the player's art. Run it again after changing the player's rig or
catalogue, or the layout here; it replaces those three objects (wherever they stand, or
the old "GameOverUi") and leaves the rest of the scene as it is.
"""
import json
import os
import sys

from generator_args import assets_folder
from menu_pages.ui import obj

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "assets", "scenes", "game.json")
ICON = os.path.join(ROOT, "assets", "templates", "ui", "life_icon.json")
OURS = ("Hud", "GameOverUi", "ConnectSound")

INK = "#e0e1dd"
BOX = "#1b263b"
MUTED = "#a9b4c2"
LIVES = 5            # icons in the row; more lives are counted beside it
ICON_SCALE = 32      # canvas units per world unit of the player
SLOT = 72            # canvas units from one icon to the next
# Where the picture's centre is, in world units from the body's centre: the widest look
# reaches 1.4 back (its wing, on the left: the player faces right) and 0.65 forward, the
# tallest 1.38 up (long ears) and 0.66 down (feet), so at 32 units each picture fits its
# slot of 72 with room for the last-chance pulse, and no wing reaches the next icon.
CENTRE_X = -0.375
CENTRE_Y = 0.3
ROW_HEIGHT = 84


def rect(offset=(0, 0), size=(100, 100), anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "pivot": list(pivot), "offset": [round(v, 2) for v in offset], "size": [round(v, 2) for v in size]}


def stretch():
    return rect(size=(0, 0), anchor_min=(0, 0), anchor_max=(1, 1))


def text(name, value, offset=(0, 0), size=(300, 40), font=24, color=INK, anchor="center", active=True):
    o = {"name": name, "components": [rect(offset, size), {"type": "Text", "text": value, "fontSize": font,
                                                           "color": color, "anchor": anchor}]}
    if not active:
        o["active"] = False
    return o


def player(scene):
    for o in scene["objects"]:
        if o["name"] == "Player":
            return o
    raise SystemExit("the scene has no Player")


def child(o, name):
    for c in o.get("children", []):
        if c["name"] == name:
            return c
    raise SystemExit(f"the player has no {name}")


def life_icon(scene):
    p = player(scene)
    look = next(c for c in p["components"] if c["type"] == "AnimationComponentController")
    rig = child(p, "Rig")
    rx, ry = rig.get("position", [0, 0])[:2]

    def sprite_of(o):
        return next(c for c in o["components"] if c["type"] == "SpriteRenderer")

    def layer(name, bone_name):
        """A layer at its bone; the bone's sprite child gives the starting picture."""
        if bone_name in ("Body", "Face"):
            o, bx, by = child(rig, bone_name), 0, 0
            sx, sy = o.get("position", [0, 0])[:2]
        else:
            bone = child(rig, bone_name)
            bx, by = bone.get("position", [0, 0])[:2]
            o = child(bone, "Sprite")
            sx, sy = 0, 0  # the catalogue's offset is added when a look is shown
        s = sprite_of(o)
        w, h = s.get("size", [1, 1])
        x, y = (rx + bx + sx - CENTRE_X) * ICON_SCALE, (ry + by + sy - CENTRE_Y) * ICON_SCALE
        return {"name": name, "components": [
            rect((x, y), (w * ICON_SCALE, h * ICON_SCALE)),
            {"type": "Image", "sprite": s["sprite"], "color": s.get("color", "#ffffff"), "order": s.get("order", 0),
             "flipX": s.get("flipX", False)}]}

    parts = [layer("WingBack", "WingBack"), layer("EarBack", "EarBack"), layer("Body", "Body"),
             layer("Face", "Face"), layer("EarFront", "EarFront"), layer("WingFront", "WingFront")]
    controller = {"type": "LifeSpriteController"}
    for key in ("bodies", "leftEars", "rightEars", "leftWings", "rightWings"):
        controller[key] = look[key]
    controller.update({"bodySprite": "Body", "leftEarSprite": "EarBack", "rightEarSprite": "EarFront",
                       "leftWingSprite": "WingBack", "rightWingSprite": "WingFront", "face": ["Face"],
                       "catalogueScale": ICON_SCALE, "backShade": look.get("backShade", 0.78)})
    return {"name": "Icon", "//": "Made by tools/make_hud.py from the player's rig and catalogue.",
            "components": [stretch(), controller], "children": parts}


def hud():
    margin = 8
    row_width = LIVES * SLOT + 2 * margin
    slots = [{"name": f"Life{i}", "components": [rect((margin + SLOT / 2 + i * SLOT, 0), (SLOT, ROW_HEIGHT), (0, 0.5))],
              "children": [{"template": "templates/ui/life_icon.json", "name": "Icon"}]} for i in range(LIVES)]
    # With no life left the next hit ends the run: said beside the row, on a box of its own
    # so that it reads over the sky and the trees alike.
    last_chance = {"name": "LastChance", "active": False, "components": [
        rect((10, 0), (210, 52), (1, 0.5), pivot=(0, 0.5)),
        {"type": "Panel", "color": "#7a1020", "borderColor": "#ffd166", "borderWidth": 2}],
        "children": [{"name": "Label", "components": [stretch(), {
            "type": "Text", "text": "Last chance!", "fontSize": 30, "color": "#ffffff", "anchor": "center"}]}]}
    lives = {"name": "Lives", "components": [
        rect((20, -16), (row_width, ROW_HEIGHT), (0, 1), pivot=(0, 1)),
        {"type": "Panel", "color": [0.06, 0.11, 0.17, 0.38]},
        {"type": "LivesBar", "lifeSpriteControllers": [f"Hud/Lives/Life{i}/Icon" for i in range(LIVES)],
         "extraLives": "Hud/Lives/Extra", "lastChance": "Hud/Lives/LastChance"}],
        "children": slots + [{"name": "Extra", "active": False, "components": [
            rect((10, 0), (80, 50), (1, 0.5), pivot=(0, 0.5)),
            {"type": "Text", "text": "", "fontSize": 30, "color": "#1d3557", "anchor": "left"}]}, last_chance]}
    score = {"name": "Score", "active": False, "components": [
        rect((-20, -16), (220, 64), (1, 1), pivot=(1, 1)),
        {"type": "Panel", "color": [0.06, 0.11, 0.17, 0.38]},
        {"type": "Text", "text": "Score: 0", "fontSize": 34, "color": "#fff7e6", "anchor": "center"}]}
    banner = {"name": "StageBanner", "active": False, "components": [
        rect((0, 40), (540, 130)),
        {"type": "Panel", "color": BOX, "borderColor": "#ffd166", "borderWidth": 3}],
        "children": [text("Title", "Stage 1 of 5", (0, 18), (520, 66), 54, "#ffd166"),
                     text("Subtitle", "", (0, -36), (520, 36), 30, INK)]}
    return {"name": "Hud", "//": "Lives top left, the score top right, the stage banner; made by tools/make_hud.py.",
            "components": [
        {"type": "Canvas", "sortOrder": 10},
        {"type": "AudioSource", "volume": 0.6},
        {"type": "StageBanner", "banner": "Hud/StageBanner", "title": "Hud/StageBanner/Title",
         "subtitle": "Hud/StageBanner/Subtitle", "stageSound": "sounds/stage_up.wav", "soundSettings": "Player"},
        {"type": "ScoreText", "textLabel": "Hud/Score", "textPrefix": "Score: "},
        {"type": "GameOverPanel", "panel": "GameOverUi", "scoreText": "GameOverUi/Box/Score",
         "bestText": "GameOverUi/Box/Best", "newBest": "GameOverUi/Box/NewBest", "scorePrefix": "Score: ",
         "bestPrefix": "Best: ", "bestScoreKey": "bestScore", "fadeInTime": 0.4}],
        "children": [lives, score, banner]}


def game_over():
    # "New best!" stands where the best score would: a run that set it shows no gap. The
    # hint below the box names Tab to keyboard players only (a finger has the button), and
    # leaves no gap in the box when it says nothing.
    hint = text("Hint", "or press Tab", (0, -225), (540, 40), 30, INK)
    hint["components"].append({"type": "InputWording", "keys": "or press Tab", "touch": "", "device": ""})
    box = {"name": "Box", "components": [rect(size=(600, 380)), {"type": "Panel", "color": BOX, "borderColor": INK,
                                                                 "borderWidth": 3, "raycastTarget": True}],
           "children": [
               text("Title", "Game over", (0, 125), (540, 76), 60, "#ff6b6b"),
               text("Score", "Score: 0", (0, 50), (540, 56), 44),
               text("Best", "Best: 0", (0, -2), (540, 44), 32, MUTED),
               text("NewBest", "New best!", (0, -2), (540, 44), 32, "#ffd166", active=False),
               {"name": "PlayAgainButton", "components": [
                   rect((0, -110), (360, 90)), {"type": "Image", "color": "#2a9d8f"},
                   {"type": "Button", "onClick": ["Menu/Menu.HideMenu"], "cancel": False}],
                "children": [{"name": "Label", "components": [stretch(), {
                    "type": "Text", "text": "Play again", "fontSize": 36, "color": "#ffffff", "anchor": "center"}]}]}]}
    return {"name": "GameOverUi", "active": False, "//": "Shown by the game state at game over; see Hud's GameOverPanel.",
            "components": [{"type": "Canvas", "sortOrder": 50}],
            "children": [{"name": "Dim", "components": [stretch(), {"type": "Panel", "color": [0.03, 0.06, 0.1, 0.62],
                                                                    "raycastTarget": True}]}, box, hint]}


def connect_sound():
    return {"name": "ConnectSound", "components": [
        {"type": "AudioSource", "volume": 0.7},
        {"type": "ConnectSound", "connectedSound": "sounds/connected.wav", "soundSettings": "Player"}]}


def replace_block(source, lines):
    """Our objects stand together; they replace themselves in place."""
    starts = [source.find('\n    {"name": "%s"' % n) for n in OURS]
    starts = [s for s in starts if s >= 0]
    if not starts:
        raise SystemExit("the scene has none of " + ", ".join(OURS) + "; add an empty GameOverUi where they go")
    start = min(starts) + 1
    decoder = json.JSONDecoder()
    end = start
    while True:
        at = end
        while source[at] in " \n,":
            at += 1
        if not source.startswith("{", at):
            break
        o, stop = decoder.raw_decode(source, at)
        if o.get("name") not in OURS:
            break
        end = stop
    tail = source[end:]
    text = "\n".join(lines)
    if tail.lstrip().startswith("]"):
        text = text.rstrip(",")
    elif not tail.startswith(","):
        text += ","
    return source[:start] + text + tail


def main():
    global SCENE, ICON
    assets = assets_folder(__doc__)
    SCENE = os.path.join(assets, "scenes", "game.json")
    ICON = os.path.join(assets, "templates", "ui", "life_icon.json")
    with open(SCENE) as f:
        source = f.read()
    scene = json.loads(source)
    os.makedirs(os.path.dirname(ICON), exist_ok=True)
    with open(ICON, "w") as f:
        f.write("\n".join(obj(life_icon(scene), 0)) + "\n")
    lines = []
    for o in (hud(), game_over(), connect_sound()):
        lines += obj(o, 4)
        lines[-1] += ","
    lines[-1] = lines[-1][:-1]
    out = replace_block(source, lines)
    json.loads(out)
    with open(SCENE, "w") as f:
        f.write(out)
    print("wrote", ICON, "and", SCENE)


if __name__ == "__main__":
    sys.exit(main())
