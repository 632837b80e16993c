#!/usr/bin/env python3
"""Writes the creature templates into assets/templates/creatures/, one per look.

Each creature is built the same way: a rig of bones (child objects) carrying the
sprites of tools/make_sprites.py, tinted with the look's colour; "Walk" and "Idle"
animations of those bones; a trigger area; an inedible cloud and an eating poof.
A look without ears or wings simply has no such bones.

The player is built from the same parts, mirrored (it faces right), with every ear
and wing layer present: its AnimationComponentController shows the look's parts and
tints, so the catalogue of parts is part of its settings. `--player` prints the
player's controller and state machine entries and its rig in the style of
assets/scenes/game.json, to paste over the Player's ones there.

Each colour's body and ears carry that colour's mark (see tools/make_sprites.py).

Run:  python3 tools/make_creature_templates.py [--player]
The JSON files are committed; run this again only to change them.
"""
import json
import os
import sys

from generator_args import assets_folder

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "templates", "creatures")
SPRITES = "sprites/creatures/"
PPU = 130.0  # sprite pixels per world unit

# The looks of the game's creature mix: (ears, wings, colour).
LOOKS = [
    ("Long", "None", "Blue"),
    ("Round", "Bat", "Green"),
    ("Horns", "Bird", "Red"),
    ("None", "Angel", "Yellow"),
    ("Long", "Bird", "Purple"),
    ("Round", "None", "Pink"),
    ("Horns", "Bat", "Grey"),
    ("Round", "Angel", "Purple"),
]

COLOURS = {
    "None": (0.93, 0.93, 0.93),
    "Blue": (0.29, 0.56, 1.0),
    "Green": (0.30, 0.80, 0.38),
    "Pink": (1.0, 0.55, 0.78),
    "Purple": (0.64, 0.42, 0.95),
    "Red": (0.93, 0.26, 0.28),
    "Yellow": (1.0, 0.84, 0.30),
    "Grey": (0.58, 0.58, 0.60),
}

# Sprite, size in world units, and where the bone's pivot sits inside the sprite
# (from its centre, in world units): ears pivot at their base, wings at the shoulder.
EARS = {
    "Long": {"sprite": "ear_long.png", "size": [0.36, 0.95], "pivot": [0.0, -0.40]},
    "Round": {"sprite": "ear_round.png", "size": [0.5, 0.5], "pivot": [0.0, -0.16]},
    "Horns": {"sprite": "ear_horns.png", "size": [0.55, 0.73], "pivot": [-0.14, -0.24]},
}
WINGS = {
    "Bat": {"sprite": "wing_bat.png", "size": [1.3, 1.04], "pivot": [-0.55, -0.39]},
    "Bird": {"sprite": "wing_bird.png", "size": [1.25, 1.08], "pivot": [-0.5, -0.37]},
    "Angel": {"sprite": "wing_angel.png", "size": [1.25, 1.08], "pivot": [-0.5, -0.37]},
}
BODY_SIZE = [168 / PPU, 150 / PPU]


def marked(sprite, colour):
    """The sprite with the colour's own mark (tools/make_sprites.py); "None" is plain."""
    if colour == "None":
        return sprite
    stem, ext = os.path.splitext(sprite)
    return "%s_%s%s" % (stem, colour.lower(), ext)


def hex_colour(rgb, shade=1.0):
    return "#" + "".join("%02x" % max(0, min(255, round(c * shade * 255))) for c in rgb)


def sprite_object(name, sprite, size, order, colour, at=(0.0, 0.0)):
    return {
        "name": name,
        "position": [round(at[0], 3), round(at[1], 3)],
        "components": [{"type": "SpriteRenderer", "sprite": SPRITES + sprite, "size": size, "order": order,
                        "color": colour}],
    }


def bone(name, at, part, order, colour, sprite=None):
    """A bone at `at` whose sprite hangs from the bone's pivot."""
    px, py = part["pivot"]
    return {
        "name": name,
        "position": [at[0], at[1]],
        "children": [sprite_object("Sprite", sprite or part["sprite"], part["size"], order, colour, (-px, -py))],
    }


def keys(times, rotations=None, offsets=None):
    out = []
    for i, t in enumerate(times):
        k = {"time": t}
        if rotations is not None and rotations[i]:
            k["rotation"] = rotations[i]
        if offsets is not None and offsets[i] != (0, 0):
            k["offset"] = list(offsets[i])
        out.append(k)
    return out


def animations(has_ears, has_wings):
    walk_t = [0, 0.125, 0.25, 0.375, 0.5]
    idle_t = [0, 0.8, 1.6]
    walk = [
        {"bone": "Rig", "keys": keys(walk_t, [0, -3, 0, 3, 0], [(0, 0), (0, 0.07), (0, 0), (0, 0.07), (0, 0)])},
        {"bone": "FootFront",
         "keys": keys(walk_t, None, [(0.12, 0), (0, 0.08), (-0.12, 0), (0, 0), (0.12, 0)])},
        {"bone": "FootBack",
         "keys": keys(walk_t, None, [(-0.12, 0), (0, 0), (0.12, 0), (0, 0.08), (-0.12, 0)])},
    ]
    idle = [{"bone": "Rig", "keys": keys(idle_t, None, [(0, 0), (0, 0.035), (0, 0)])}]
    if has_ears:
        walk.append({"bone": "Rig/EarFront", "keys": keys(walk_t, [0, 9, 0, -6, 0])})
        walk.append({"bone": "Rig/EarBack", "keys": keys(walk_t, [0, 6, 0, -8, 0])})
        idle.append({"bone": "Rig/EarFront", "keys": keys(idle_t, [0, 4, 0])})
        idle.append({"bone": "Rig/EarBack", "keys": keys(idle_t, [0, 3, 0])})
    if has_wings:
        walk.append({"bone": "Rig/WingFront", "keys": keys(walk_t, [0, 30, 0, -10, 0])})
        walk.append({"bone": "Rig/WingBack", "keys": keys(walk_t, [0, 24, 0, -6, 0])})
        idle.append({"bone": "Rig/WingFront", "keys": keys(idle_t, [0, 8, 0])})
        idle.append({"bone": "Rig/WingBack", "keys": keys(idle_t, [0, 6, 0])})
    return [{"name": "Walk", "duration": 0.5, "timelines": walk},
            {"name": "Idle", "duration": 1.6, "timelines": idle}]


def creature(ear, wing, colour):
    rgb = COLOURS[colour]
    tint, back = hex_colour(rgb), hex_colour(rgb, 0.78)
    rig = []
    if wing != "None":
        rig.append(bone("WingBack", [0.2, 0.22], WINGS[wing], 6, "#b8b8c0"))
    if ear != "None":
        rig.append(bone("EarBack", [0.12, 0.42], EARS[ear], 7, back, marked(EARS[ear]["sprite"], colour)))
    rig.append(sprite_object("Body", marked("body.png", colour), [round(v, 3) for v in BODY_SIZE], 10, tint))
    rig.append(sprite_object("Face", "face.png", [round(v, 3) for v in BODY_SIZE], 12, "#ffffff"))
    if ear != "None":
        rig.append(bone("EarFront", [-0.12, 0.46], EARS[ear], 11, tint, marked(EARS[ear]["sprite"], colour)))
    if wing != "None":
        rig.append(bone("WingFront", [0.26, 0.1], WINGS[wing], 13, "#ffffff"))

    name = ear + wing + colour
    return {
        "name": name,
        "components": [
            {"type": "Npc",
             "combinationType": {"earType": ear, "wingType": wing, "colorType": colour},
             "eatingPoof": "Poof", "inedibleCloud": "Cloud"},
            {"type": "WalkBehavior"},
            {"type": "TriggerArea", "shape": "Box", "size": [1.0, 1.0]},
            {"type": "SkeletonAnimation", "animationName": "Walk", "animations": animations(ear != "None",
                                                                                           wing != "None")},
        ],
        "children": [
            {"name": "FootBack", "position": [0.25, -0.52], "children": [
                sprite_object("Sprite", "foot.png", [0.37, 0.23], 9, back)]},
            {"name": "Rig", "position": [0, 0.04], "children": rig},
            {"name": "FootFront", "position": [-0.22, -0.54], "children": [
                sprite_object("Sprite", "foot.png", [0.37, 0.23], 11, tint)]},
            # A storm cloud over the head while the player may not eat this one: one opaque
            # cloud, renewed each cycle before the last one ends, so it never flickers; drawn
            # above every part of a creature (their orders end at 13).
            {"name": "Cloud", "position": [0, 2.0], "components": [
                {"type": "ParticleEffect", "looping": True, "duration": 1.0, "burst": 1, "rate": 0,
                 "maxParticles": 2, "lifetime": [1.1, 1.1], "speed": [0, 0], "direction": 90, "spread": 0,
                 "emitRadius": 0, "startSize": 1.45, "endSize": 1.45,
                 "startColor": [1, 1, 1, 1], "endColor": [1, 1, 1, 1],
                 "sprite": SPRITES + "storm_cloud.png", "order": 30, "seed": sum(map(ord, name))}]},
            # Stars bursting out when the creature is eaten.
            {"name": "Poof", "components": [
                {"type": "ParticleEffect", "duration": 0.3, "burst": 26, "rate": 0, "lifetime": [0.35, 0.6],
                 "speed": [2.5, 5.0], "spread": 360, "emitRadius": 0.25, "startSize": 0.75, "endSize": 0.2,
                 "startColor": [1.0, 1.0, 0.85, 1.0], "endColor": [1.0, 0.85, 0.3, 0.0],
                 "gravity": [0, -3], "worldSpace": True, "sprite": SPRITES + "spark.png", "order": 45,
                 "seed": 7 + sum(map(ord, name))}]},
        ],
    }


def mirrored(part):
    """The offset of a part's sprite from its bone on the player, which faces right."""
    px, py = part["pivot"]
    return [round(px, 3), round(-py, 3)]


def player_controller():
    # Facing right, the player's right side is towards the viewer: its right ear and
    # wing are the front ones. Both sides draw the same sprites, mirrored by the layers.
    ears = [{"color": c, "ear": e, "sprite": SPRITES + marked(p["sprite"], c), "size": p["size"],
             "offset": mirrored(p)} for c in COLOURS for e, p in EARS.items()]
    wings = [{"wing": w, "sprite": SPRITES + p["sprite"], "size": p["size"], "offset": mirrored(p)}
             for w, p in WINGS.items()]
    return {
        "type": "AnimationComponentController", "eatSound": "sounds/eat.wav", "animator": ".",
        "hoverSparkle": "Sparkle", "eatLabel": "EatLabel",
        "rig": "Rig", "bodySprite": "Rig/Body",
        "rightEarSprite": "Rig/EarFront/Sprite", "leftEarSprite": "Rig/EarBack/Sprite",
        "rightWingSprite": "Rig/WingFront/Sprite", "leftWingSprite": "Rig/WingBack/Sprite",
        "rightFootSprite": "FootFront/Sprite", "leftFootSprite": "FootBack/Sprite",
        "bodies": [{"color": c, "sprite": SPRITES + marked("body.png", c), "tint": hex_colour(rgb)}
                   for c, rgb in COLOURS.items()],
        "leftEars": ears, "rightEars": ears, "leftWings": wings, "rightWings": wings,
    }


def player_animator():
    """The player's state machine. The eat runs through three timed states: the gulp, the
    swallow (its sound, the face chewing) and the end (the face back, jumping back on, the
    new look); they move on by time only, so the eat always ends."""
    def on(trigger):
        return [{"parameter": trigger}]
    moving = ["Idle", "Rise", "Hover", "Fall"]
    return {
        "type": "Animator", "spriteRenderer": "Rig/Face",
        "parameters": [{"name": t} for t in ("Jump", "Land", "Eat", "Fly", "Fall")] +
                      [{"name": "Grounded", "type": "Bool", "value": 1}],
        "states": [{"name": "Idle"}, {"name": "Rise"}, {"name": "Hover"}, {"name": "Fall"},
                   {"name": "EatGulp", "length": 0.1},
                   {"name": "EatSwallow", "frames": [SPRITES + "face_chew_%d.png" % (i % 2) for i in range(4)],
                    "frameTime": 0.1, "loop": False, "behaviours": ["EatSound"]},
                   {"name": "EatEnd", "frames": [SPRITES + "face.png"], "behaviours": ["EatAnimation"]}],
        "transitions": [
            {"from": moving, "to": "EatGulp", "conditions": on("Eat")},
            {"from": moving, "to": "Rise", "conditions": on("Jump")},
            {"from": ["Rise", "Fall"], "to": "Hover", "conditions": on("Fly")},
            {"from": ["Rise", "Hover"], "to": "Fall", "conditions": on("Fall")},
            {"from": ["Rise", "Hover", "Fall"], "to": "Idle", "conditions": on("Land")},
            {"from": ["EatGulp"], "to": "EatSwallow", "hasExitTime": True},
            {"from": ["EatSwallow"], "to": "EatEnd", "hasExitTime": True},
            {"from": ["EatEnd"], "to": "Idle", "conditions": [{"parameter": "Grounded"}]},
            {"from": ["EatEnd"], "to": "Fall", "conditions": [{"parameter": "Grounded", "mode": "IfNot"}]},
        ],
    }


# The player's parts are drawn this much later than a creature's, so that the player is in
# front of any creature it meets (the one that hits it, the one frozen on it at game over),
# and of that creature's storm cloud (30); the eating poof (45) is in front of both.
PLAYER_FRONT = 30


def player_rig(ear="Round", wing="Bird"):
    """The player's rig: the creature's, mirrored, with every sprite flipped, drawn in front
    of the creatures. The ear and wing layers start with some sprite; the controller shows
    the real look at start."""
    def flipped(obj):
        if "position" in obj:
            obj["position"][0] = round(-obj["position"][0], 3) + 0.0
        for c in obj.get("components", []):
            c["flipX"] = True
        for child in obj.get("children", []):
            flipped(child)
        return obj

    white = hex_colour(COLOURS["None"])
    size = [round(v, 3) for v in BODY_SIZE]
    f = PLAYER_FRONT
    rig = [
        bone("WingBack", [0.2, 0.22], WINGS[wing], f + 6, "#b8b8c0"),
        bone("EarBack", [0.12, 0.42], EARS[ear], f + 7, white),
        sprite_object("Body", "body.png", size, f + 10, white),
        sprite_object("Face", "face.png", size, f + 12, "#ffffff"),
        bone("EarFront", [-0.12, 0.46], EARS[ear], f + 11, white),
        bone("WingFront", [0.26, 0.1], WINGS[wing], f + 13, "#ffffff"),
    ]
    return [flipped(o) for o in [
        {"name": "FootBack", "position": [0.25, -0.52], "children": [
            sprite_object("Sprite", "foot.png", [0.37, 0.23], f + 9, white)]},
        {"name": "Rig", "position": [0, 0.04], "children": rig},
        {"name": "FootFront", "position": [-0.22, -0.54], "children": [
            sprite_object("Sprite", "foot.png", [0.37, 0.23], f + 11, white)]},
    ]]


def compact(value):
    return json.dumps(value, separators=(", ", ": "))


def scene_object(obj, indent):
    """One object as the scene file writes it: components one a line, children below."""
    pad = " " * indent
    head = {k: v for k, v in obj.items() if k not in ("components", "children")}
    text = pad + compact(head)[:-1]
    if obj.get("components"):
        text += ', "components": [\n' + ",\n".join(pad + "  " + compact(c) for c in obj["components"]) + "\n" + pad + "]"
    if obj.get("children"):
        text += ', "children": [\n' + ",\n".join(scene_object(c, indent + 2) for c in obj["children"]) + "\n" + pad + "]"
    return text + "}"


def print_player():
    c = player_controller()
    lists = {k: c.pop(k) for k in ("bodies", "leftEars", "rightEars", "leftWings", "rightWings")}
    layers = {k: c.pop(k) for k in list(c) if k == "rig" or k.endswith("Sprite")}
    text = "      " + compact(c)[:-1] + ","
    names = list(layers)
    for i in range(0, len(names), 4):
        text += "\n       " + ", ".join(compact(n) + ": " + compact(layers[n]) for n in names[i:i + 4])
        text += "," if i + 4 < len(names) else ""
    for k, entries in lists.items():
        text += ',\n       "%s": [\n' % k + ",\n".join("        " + compact(e) for e in entries) + "\n       ]"
    print(text + "},")
    a = player_animator()
    head = {k: a[k] for k in ("type", "spriteRenderer", "parameters")}
    text = "      " + compact(head)[:-1] + ","
    text += '\n       "states": [\n' + ",\n".join("        " + compact(x) for x in a["states"]) + "\n       ],"
    text += '\n       "transitions": [\n' + ",\n".join("        " + compact(x) for x in a["transitions"]) + "\n       ]}"
    print(text + ",")
    print('    ], "children": [')
    print(",\n".join(scene_object(o, 6) for o in player_rig()))
    print("    ]},")


def main():
    if sys.argv[1:] == ["--player"]:
        print_player()
        return 0
    global OUT
    OUT = os.path.join(assets_folder(__doc__), "templates", "creatures")
    os.makedirs(OUT, exist_ok=True)
    for ear, wing, colour in LOOKS:
        data = creature(ear, wing, colour)
        path = os.path.join(OUT, "%s_%s_%s.json" % (ear.lower(), wing.lower(), colour.lower()))
        with open(path, "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
    print("wrote", len(LOOKS), "templates to", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
