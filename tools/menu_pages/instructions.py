"""How to play: the three creatures of a first meeting, and what each control does."""
import json
import os

from menu_pages.ui import MUTED, button, page, rect, text, wording

NAME = "Instructions"
MENU_FIELD = "instructionsMenu"


def creature_picture(assets, name, template, offset, pixels_per_unit=70, storm=False):
    """The creature's sprites as images, placed as the template places them; with `storm`
    its storm cloud too, as the game draws it (a little lower, to stay inside the page)."""
    with open(os.path.join(assets, template)) as f:
        root = json.load(f)
    parts = []

    def walk(o, x, y):
        px, py = (o.get("position") or [0, 0])[:2]
        x, y = x + px, y + py
        if o.get("name") == "Cloud" and storm:
            effect = next(c for c in o["components"] if c["type"] == "ParticleEffect")
            size = effect["startSize"] * pixels_per_unit
            parts.append((100, {"name": "StormCloud", "components": [
                rect((round(x * pixels_per_unit, 1), round(min(y, 1.6) * pixels_per_unit, 1)), (size, size)),
                {"type": "Image", "sprite": effect["sprite"], "order": 10 + effect.get("order", 0)}]}))
            return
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


JUMP = "{} to jump;\nagain in the air for\na double jump or a\nhover, as your ears\nand wings allow."


def build(assets):
    column = [-380, 0, 380]
    size = (370, 230)
    return page(NAME, (1180, 700), [
        text("Title", "How to play", (0, 292), (700, 64), 52),
        creature_picture(assets, "You", "templates/creatures/round_none_pink.json", (column[0], 150)),
        creature_picture(assets, "Match", "templates/creatures/round_bat_green.json", (column[1], 150)),
        creature_picture(assets, "Other", "templates/creatures/long_bird_purple.json", (column[2], 150),
                         storm=True),
        text("YouCaption", "You: round ears, pink", (column[0], 70), (370, 40), 30, color=MUTED),
        text("MatchCaption", "Round ears too: eaten", (column[1], 70), (370, 40), 30, color="#90be6d"),
        text("OtherCaption", "No match: a life lost", (column[2], 70), (370, 40), 30, color="#ff6b6b"),
        wording(text("Squeeze", JUMP.format("Press Space"), (column[0], -70), size, 30),
                keys=JUMP.format("Press Space"), touch=JUMP.format("Tap the screen"), device=JUMP.format("Squeeze")),
        text("Eat", "A creature sharing\nyour ears, wings or\ncolour is eaten: you\ntake on its look and\n"
             "its way of jumping.", (column[1], -70), size, 30),
        text("Lives", "Any other costs a\nlife; one under a\nstorm cloud never\nmatches. You start\nwith five lives.",
             (column[2], -70), size, 30),
        button("PlayButton", "Play", (-150, -283), (260, 90), ["Menu/InstructionsMenu.Play"], color="#2a9d8f", font=36),
        button("BackButton", "Back", (150, -283), (260, 90), ["Menu/InstructionsMenu.GoBack"], cancel=True, font=32),
    ])


def components():
    return [{"type": "InstructionsMenu", "playButton": "Menu/Instructions/Box/PlayButton"}]
