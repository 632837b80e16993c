"""How to play: the three creatures of a first meeting, and what each control does."""
import json
import os

from menu_pages.ui import MUTED, button, page, rect, text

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


def build(assets):
    column = [-320, 0, 320]
    return page(NAME, (1040, 620), [
        text("Title", "How to play", (0, 260), (700, 60), 46),
        creature_picture(assets, "You", "templates/creatures/round_none_pink.json", (column[0], 120)),
        creature_picture(assets, "Match", "templates/creatures/round_bat_green.json", (column[1], 120)),
        creature_picture(assets, "Other", "templates/creatures/long_bird_purple.json", (column[2], 120),
                         storm=True),
        text("YouCaption", "You: round ears, pink", (column[0], 40), (300, 30), 18, color=MUTED),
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


def components():
    return [{"type": "InstructionsMenu"}]
