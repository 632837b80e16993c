#!/usr/bin/python3
"""Draws the creature sprites into assets/sprites/creatures/ and the world's into
assets/sprites/world/; with `icons` alone, the installed browser game's icons into
tools/cross/web/icons/ instead.

Bodies, ears and feet are drawn in greys so that a sprite renderer's colour tints them
(the creature's colour); the face and the three wing types carry their own colours, so
ears, wings and colour each read at a glance. Also the soft puff that the inedible
cloud and the eating poof are made of.

The world is drawn in the same manner (dark outline, a light side and a shaded side):
the ground's tile atlas, the decorations that grow on it with their sway frames, and
the trees, hills and clouds of the drifting background. One world unit is 48 pixels
(the game's 720-pixel frame shows 15 units), so tiles and scenery land pixel for pixel.

Run with Debian's Python (python3-pil):  /usr/bin/python3 tools/make_sprites.py
The PNGs are committed; run this again only to change them.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from generator_args import assets_folder

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sprites", "creatures")
WORLD = os.path.join(ROOT, "assets", "sprites", "world")
UI = os.path.join(ROOT, "assets", "sprites", "ui")
SS = 4  # drawn this many times larger, then scaled down: smooth edges


def canvas(w, h):
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def finish(img, name, folder=None):
    w, h = img.size[0] // SS, img.size[1] // SS
    small = img.resize((w, h), Image.LANCZOS)
    small.save(os.path.join(folder or OUT, name), optimize=True)


def s(*values):
    """Scales coordinates from sprite pixels to the supersampled canvas."""
    return [v * SS for v in values]


def grey(v, a=255):
    return (v, v, v, a)


OUTLINE = grey(60)


# Each colour also has its own mark, drawn in a darker grey over the body and the ears,
# so that looks can be told apart without telling the colours apart. "None" is no
# colour of the creature mix and stays plain.
MARK = grey(128)


def star_points(cx, cy, r_out, r_in, n=5, turn=-90):
    points = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180 / n)
        points.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return points


def mark_stripes(d, w, h):  # Blue: bold bands across the back
    for x in range(-10, w + 40, 26):
        d.polygon([tuple(s(x, -4)), tuple(s(x + 10, -4)), tuple(s(x - 8, h + 4)), tuple(s(x - 18, h + 4))], fill=MARK)


def mark_spots(d, w, h):  # Green: big round spots
    for row, y in enumerate(range(6, h + 20, 30)):
        for x in range(8 + (row % 2) * 17, w + 20, 34):
            d.ellipse(s(x - 9, y - 9, x + 9, y + 9), fill=MARK)


def mark_hearts(d, w, h):  # Pink: small hearts
    for row, y in enumerate(range(10, h + 20, 32)):
        for x in range(10 + (row % 2) * 18, w + 20, 36):
            d.ellipse(s(x - 9, y - 6, x, y + 3), fill=MARK)
            d.ellipse(s(x, y - 6, x + 9, y + 3), fill=MARK)
            d.polygon([tuple(s(x - 9, y)), tuple(s(x + 9, y)), tuple(s(x, y + 11))], fill=MARK)


def mark_stars(d, w, h):  # Purple: five-pointed stars
    for row, y in enumerate(range(10, h + 20, 32)):
        for x in range(10 + (row % 2) * 18, w + 20, 36):
            d.polygon([tuple(s(px, py)) for px, py in star_points(x, y, 11, 4.5)], fill=MARK)


def mark_zigzag(d, w, h):  # Red: zigzag bands
    for y in range(8, h + 20, 28):
        points = [tuple(s(x, y + (0 if (x // 14) % 2 == 0 else 12))) for x in range(-14, w + 28, 14)]
        d.line(points, fill=MARK, width=6 * SS, joint="curve")


def mark_rings(d, w, h):  # Yellow: rings
    for row, y in enumerate(range(8, h + 20, 30)):
        for x in range(10 + (row % 2) * 17, w + 20, 34):
            d.ellipse(s(x - 10, y - 10, x + 10, y + 10), outline=MARK, width=4 * SS)


def mark_checks(d, w, h):  # Grey: a chequer of diamonds
    for row, y in enumerate(range(0, h + 24, 22)):
        for x in range(-11 + (row % 2) * 22, w + 24, 44):
            d.polygon([tuple(s(x, y - 11)), tuple(s(x + 11, y)), tuple(s(x, y + 11)), tuple(s(x - 11, y))], fill=MARK)


MARKS = {
    "Blue": mark_stripes,
    "Green": mark_spots,
    "Pink": mark_hearts,
    "Purple": mark_stars,
    "Red": mark_zigzag,
    "Yellow": mark_rings,
    "Grey": mark_checks,
}


def with_mark(base, colour):
    """The base sprite with the colour's mark inside its light parts (not its outline)."""
    if colour not in MARKS:
        return base.copy()
    marks = Image.new("RGBA", base.size, (0, 0, 0, 0))
    MARKS[colour](ImageDraw.Draw(marks), base.size[0] // SS, base.size[1] // SS)
    inside = base.convert("L").point(lambda v: 255 if v > 110 else 0)
    inside = Image.composite(inside, Image.new("L", base.size, 0), base.getchannel("A").point(lambda a: 255 if a > 200 else 0))
    inside = inside.filter(ImageFilter.MinFilter(2 * SS + 1))  # keep the marks off the outline
    alpha = Image.composite(marks.getchannel("A"), Image.new("L", base.size, 0), inside)
    marks.putalpha(alpha)
    return Image.alpha_composite(base, marks)


def marked(base, stem):
    """Writes `stem`.png and one `stem`_<colour>.png per colour with its mark."""
    finish(base, stem + ".png")
    for colour in MARKS:
        finish(with_mark(base, colour), "%s_%s.png" % (stem, colour.lower()))


def body():
    # A round blob seen from the side, facing left; light belly, darker underside.
    w, h = 168, 150
    img, d = canvas(w, h)
    d.ellipse(s(4, 6, w - 4, h - 4), fill=OUTLINE)
    d.ellipse(s(10, 12, w - 10, h - 10), fill=grey(200))
    d.ellipse(s(12, 12, w - 14, h - 22), fill=grey(232))
    d.ellipse(s(30, 18, w - 50, 60), fill=grey(250))  # highlight
    d.ellipse(s(22, 70, 100, h - 18), fill=grey(245))  # belly
    marked(img, "body")


def face():
    # Untinted: one big eye looking left, a small smile and a blush.
    w, h = 168, 150
    img, d = canvas(w, h)
    ex, ey, er = 50, 58, 19
    d.ellipse(s(ex - er - 3, ey - er - 3, ex + er + 3, ey + er + 3), fill=(40, 30, 40, 255))
    d.ellipse(s(ex - er, ey - er, ex + er, ey + er), fill=(255, 255, 255, 255))
    d.ellipse(s(ex - 16, ey - 10, ex + 4, ey + 12), fill=(30, 24, 36, 255))
    d.ellipse(s(ex - 12, ey - 8, ex - 4, ey), fill=(255, 255, 255, 255))
    d.arc(s(24, 78, 58, 102), start=20, end=150, fill=(50, 30, 40, 255), width=4 * SS)
    d.ellipse(s(66, 82, 90, 96), fill=(255, 120, 140, 150))
    finish(img, "face.png")


def face_chewing():
    # Two frames of the face while swallowing: eye squeezed shut in delight, the mouth
    # wide open and then closed on a round, full cheek.
    w, h = 168, 150
    for frame in (0, 1):
        img, d = canvas(w, h)
        ex, ey = 50, 58
        d.arc(s(ex - 18, ey - 10, ex + 18, ey + 18), start=200, end=340, fill=(40, 30, 40, 255), width=5 * SS)
        if frame == 0:
            d.ellipse(s(22, 74, 56, 104), fill=(60, 24, 36, 255))
            d.ellipse(s(30, 90, 50, 104), fill=(230, 90, 110, 255))  # tongue
        else:
            d.arc(s(24, 80, 54, 98), start=10, end=170, fill=(50, 30, 40, 255), width=4 * SS)
            d.ellipse(s(58, 66, 104, 104), fill=(255, 255, 255, 70))  # the full cheek
        d.ellipse(s(66, 82, 90, 96), fill=(255, 120, 140, 190))
        finish(img, "face_chew_%d.png" % frame)


def ear_long():
    # A tall bunny ear, base at the bottom centre.
    w, h = 56, 150
    img, d = canvas(w, h)
    d.ellipse(s(4, 2, w - 4, h - 2), fill=OUTLINE)
    d.ellipse(s(9, 7, w - 9, h - 7), fill=grey(230))
    d.ellipse(s(19, 22, w - 19, h - 24), fill=grey(150))  # inner ear
    marked(img, "ear_long")


def ear_round():
    # A round mouse ear.
    w, h = 84, 84
    img, d = canvas(w, h)
    d.ellipse(s(3, 3, w - 3, h - 3), fill=OUTLINE)
    d.ellipse(s(8, 8, w - 8, h - 8), fill=grey(230))
    d.ellipse(s(20, 20, w - 20, h - 20), fill=grey(150))
    marked(img, "ear_round")


def ear_horns():
    # A curved, ridged horn sweeping back (to the right), base at the bottom.
    w, h = 90, 120
    img, d = canvas(w, h)

    def spine(t):
        # From the base (bottom left) up and back to the tip (top right).
        x = 22 + 52 * t ** 1.6
        y = h - 24 - 88 * math.sin(t * math.pi / 2)
        return x, y

    steps = 40
    for outline, extra in ((True, 6), (False, 0)):
        for i in range(steps + 1):
            t = i / steps
            x, y = spine(t)
            r = 17 * (1 - t) + 3 + extra / 2
            colour = OUTLINE if outline else grey(int(238 - 60 * t))
            d.ellipse(s(x - r, y - r, x + r, y + r), fill=colour)
    for i in range(1, 6):  # ridges
        t = i / 6.5
        x, y = spine(t)
        r = 17 * (1 - t) + 3
        d.line(s(x - r * 0.9, y + r * 0.3, x + r * 0.9, y - r * 0.3), fill=grey(120), width=3 * SS)
    marked(img, "ear_horns")


def wing_bat():
    # Dark leathery membrane between finger bones, scalloped lower edge; shoulder at bottom left.
    w, h = 150, 120
    img, d = canvas(w, h)
    shoulder = (14, 96)
    tips = [(70, 8), (118, 20), (144, 58)]
    membrane = [shoulder, (40, 34), tips[0], tips[1], tips[2]]
    # scallops between the tips back to the shoulder
    membrane += [(122, 74), (104, 66), (92, 92), (70, 82), (52, 104), (30, 100)]
    d.polygon([tuple(s(*p)) for p in membrane], fill=(40, 20, 52, 255))
    inner = [(x + (shoulder[0] - x) * 0.08, y + (shoulder[1] - y) * 0.08) for x, y in membrane]
    d.polygon([tuple(s(*p)) for p in inner], fill=(92, 56, 112, 255))
    for tip in tips:
        d.line(s(*shoulder, *tip), fill=(30, 14, 40, 255), width=5 * SS)
    d.line(s(*shoulder, 40, 34), fill=(30, 14, 40, 255), width=6 * SS)
    d.line(s(40, 34, *tips[0]), fill=(30, 14, 40, 255), width=5 * SS)
    d.ellipse(s(6, 88, 22, 104), fill=(30, 14, 40, 255))
    finish(img, "wing_bat.png")


def feathers(d, colour_outer, colour_inner, colour_line, w, h):
    # A rounded wing of overlapping feathers fanning up and back from the shoulder.
    shoulder = (16, h - 18)
    for k in range(6, -1, -1):
        angle = math.radians(18 + k * 11)
        length = 120 - k * 6
        tx = shoulder[0] + math.cos(angle) * length
        ty = shoulder[1] - math.sin(angle) * length
        # one feather: a thick rounded stroke
        for width, colour in ((26, colour_line), (20, colour_outer if k % 2 else colour_inner)):
            d.line(s(*shoulder, tx, ty), fill=colour, width=width * SS)
            d.ellipse(s(tx - width / 2, ty - width / 2, tx + width / 2, ty + width / 2), fill=colour)
        d.line(s(shoulder[0] + (tx - shoulder[0]) * 0.3, shoulder[1] + (ty - shoulder[1]) * 0.3, tx, ty),
               fill=colour_line, width=2 * SS)
    d.ellipse(s(shoulder[0] - 22, shoulder[1] - 30, shoulder[0] + 40, shoulder[1] + 14), fill=colour_line)
    d.ellipse(s(shoulder[0] - 18, shoulder[1] - 26, shoulder[0] + 36, shoulder[1] + 10), fill=colour_inner)


def wing_bird():
    # Brown and orange feathers.
    w, h = 150, 130
    img, d = canvas(w, h)
    feathers(d, (196, 112, 44, 255), (232, 160, 72, 255), (92, 50, 20, 255), w, h)
    finish(img, "wing_bird.png")


def wing_angel():
    # White feathers with a golden rim, and a soft glow.
    w, h = 150, 130
    img, d = canvas(w, h)
    glow, gd = canvas(w, h)
    feathers(gd, (255, 236, 140, 140), (255, 236, 140, 140), (255, 220, 90, 140), w, h)
    glow = glow.filter(ImageFilter.GaussianBlur(6 * SS))
    img.alpha_composite(glow)
    d = ImageDraw.Draw(img)
    feathers(d, (255, 255, 255, 255), (238, 242, 255, 255), (214, 168, 40, 255), w, h)
    finish(img, "wing_angel.png")


def foot():
    # A small oval foot, a little darker than the body once tinted.
    w, h = 48, 30
    img, d = canvas(w, h)
    d.ellipse(s(2, 2, w - 2, h - 2), fill=OUTLINE)
    d.ellipse(s(6, 6, w - 6, h - 6), fill=grey(185))
    finish(img, "foot.png")


def puff():
    # A soft round blob for particles: white, tinted by the effect.
    w = h = 64
    img = Image.new("RGBA", (w, h), (255, 255, 255, 0))
    px = img.load()
    for y in range(h):
        for x in range(w):
            r = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) / (w / 2)
            a = max(0.0, 1 - r) ** 0.7
            px[x, y] = (255, 255, 255, int(255 * a))
    img.save(os.path.join(OUT, "puff.png"), optimize=True)


def storm_cloud():
    # The mark of a creature that costs a life: an opaque dark cloud with a lightning bolt,
    # ringed in white and then in ink, so it reads on the sky, on dark tree tops and on grey
    # creatures alike. Square, as a particle is drawn.
    w = h = 128
    layer, d = canvas(w, h)
    puffs = ((34, 60, 22), (58, 46, 28), (86, 52, 24), (100, 68, 18), (24, 74, 16), (62, 74, 24))
    for x, y, r in puffs:
        d.ellipse(s(x - r, y - r, x + r, y + r), fill=(66, 68, 92, 255))
    for x, y, r in puffs[:4]:
        d.ellipse(s(x - r * 0.75, y - r * 0.85, x + r * 0.55, y + r * 0.2), fill=(104, 108, 138, 255))
    bolt = [(66, 78), (50, 104), (62, 104), (52, 124), (80, 94), (67, 94), (78, 78)]
    d.polygon([tuple(s(x, y)) for x, y in bolt], fill=(255, 214, 58, 255))
    ringed = outlined(layer, 3, (246, 246, 252, 255))
    ringed = outlined(ringed, 2, INK)
    # The bolt again, over the rings where it crosses them, with its own ink edge.
    top, td = canvas(w, h)
    td.polygon([tuple(s(x, y)) for x, y in bolt], fill=(255, 214, 58, 255))
    ringed.alpha_composite(outlined(top, 2, INK))
    finish(ringed, "storm_cloud.png")


def spark():
    # A four-pointed star for the eating poof.
    w = h = 48
    img, d = canvas(w, h)
    c = w / 2
    points = []
    for i in range(8):
        r = 22 if i % 2 == 0 else 6
        a = math.radians(i * 45)
        points.append(tuple(s(c + math.cos(a) * r, c + math.sin(a) * r)))
    d.polygon(points, fill=(255, 255, 255, 255))
    finish(img, "spark.png")


def plus_one():
    # The "+1" that rises from the player on each eat: warm yellow, dark outline.
    w, h = 120, 80
    img, d = canvas(w, h)
    font = ImageFont.truetype(os.path.join(ROOT, "assets", "fonts", "DejaVuSans.ttf"), 64 * SS)
    box = d.textbbox((0, 0), "+1", font=font, stroke_width=6 * SS)
    at = ((w * SS - (box[2] - box[0])) / 2 - box[0], (h * SS - (box[3] - box[1])) / 2 - box[1])
    d.text(at, "+1", font=font, fill=(255, 214, 76, 255), stroke_width=6 * SS, stroke_fill=(60, 40, 30, 255))
    finish(img, "plus_one.png")


def message_box():
    # The tutorial's box: stretched to each message's width, so it is wide and its
    # corners small; opaque, so no cloud or tree top shows through the words.
    w, h = 1024, 128
    img, d = canvas(w, h)
    d.rounded_rectangle(s(2, 2, w - 2, h - 2), radius=26 * SS, fill=(236, 238, 232, 255))
    d.rounded_rectangle(s(7, 7, w - 7, h - 7), radius=22 * SS, fill=(20, 36, 58, 255))
    finish(img, "message_box.png", UI)


# --- the world -------------------------------------------------------------------------

UNIT = 48  # pixels of one world unit
TILE = 48
PAD = 2    # pixels around each tile in the atlas, its edges repeated

INK = (52, 40, 44, 255)  # the outline of everything in the world, as warm as the creatures'


def outlined(layer, width, colour=INK):
    """The layer with an outline `width` sprite pixels thick around everything it covers."""
    alpha = layer.getchannel("A")
    grown = alpha.filter(ImageFilter.MaxFilter(2 * width * SS + 1))
    out = Image.new("RGBA", layer.size, colour[:3] + (0,))
    out.putalpha(grown.point(lambda a: colour[3] if a > 40 else 0))
    out.alpha_composite(layer)
    return out


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


SOIL = (150, 98, 58, 255)
SOIL_DARK = (118, 74, 44, 255)
SOIL_DEEP = (100, 62, 40, 255)
GRASS = (104, 190, 72, 255)
GRASS_LIGHT = (156, 222, 100, 255)
GRASS_DARK = (62, 138, 52, 255)


def soil_tile(rng, base, dark, stones=0, root=False, bone=False):
    # Drawn straight at tile size: edges must repeat exactly from tile to tile.
    img = Image.new("RGBA", (TILE, TILE), base)
    d = ImageDraw.Draw(img)
    for _ in range(26):  # specks, kept off the edges so neighbours meet cleanly
        x, y = rng.randint(3, TILE - 4), rng.randint(3, TILE - 4)
        d.point((x, y), fill=dark)
        d.point((x + 1, y), fill=dark)
    for _ in range(stones):
        x, y = rng.randint(9, TILE - 15), rng.randint(9, TILE - 13)
        w, h = rng.randint(7, 10), rng.randint(5, 7)
        d.ellipse((x - 1, y - 1, x + w + 1, y + h + 1), fill=INK)
        d.ellipse((x, y, x + w, y + h), fill=(170, 160, 150, 255))
        d.ellipse((x + 1, y + 1, x + w - 3, y + h - 3), fill=(206, 198, 188, 255))
    if root:
        pts = [(6, 8), (14, 14), (20, 13), (28, 22), (34, 24), (40, 34)]
        d.line(pts, fill=INK, width=4)
        d.line(pts, fill=(196, 150, 96, 255), width=2)
    if bone:
        d.line((14, 30, 32, 22), fill=INK, width=6)
        for cx, cy in ((13, 31), (33, 21)):
            d.ellipse((cx - 4, cy - 4, cx + 3, cy + 3), fill=INK)
        d.line((14, 30, 32, 22), fill=(238, 230, 210, 255), width=3)
        for cx, cy in ((13, 31), (33, 21)):
            d.ellipse((cx - 3, cy - 3, cx + 2, cy + 2), fill=(238, 230, 210, 255))
    return img


def grass_tile(rng, left=False, right=False, flowers=False):
    """Grass over soil: the grass band's lower edge waves with the tile's period."""
    img = soil_tile(rng, SOIL, SOIL_DARK)
    d = ImageDraw.Draw(img)
    px = img.load()
    for x in range(TILE):
        wave = 15 + 3 * math.sin(2 * math.pi * x / TILE * 2) + 1.5 * math.sin(2 * math.pi * x / TILE * 3 + 1)
        edge = int(round(wave))
        for y in range(TILE):
            if y < 2:
                px[x, y] = INK
            elif y < 5:
                px[x, y] = GRASS_LIGHT
            elif y < edge - 2:
                px[x, y] = GRASS
            elif y < edge:
                px[x, y] = GRASS_DARK
            elif y < edge + 2:
                px[x, y] = INK
            elif y < edge + 5:
                px[x, y] = SOIL_DARK
    for _ in range(9):  # blades, light on the dark side
        x = rng.randint(3, TILE - 5)
        y = rng.randint(7, 10)
        d.line((x, y, x + 1, y - 3), fill=GRASS_DARK, width=1)
    if flowers:
        for x in (12, 31):
            d.ellipse((x - 2, 7, x + 2, 11), fill=(255, 250, 240, 255))
            d.point((x, 9), fill=(250, 200, 60, 255))
    # Rounded ends: the grass and the soil curve away and the outline follows them.
    for side, on in ((0, left), (1, right)):
        if not on:
            continue
        mask = Image.new("L", (TILE, TILE), 0)
        md = ImageDraw.Draw(mask)
        r = 14
        if side == 0:
            md.rectangle((0, 0, TILE, TILE), fill=255)
            md.rectangle((0, 0, r, r), fill=0)
            md.pieslice((0, 0, 2 * r, 2 * r), 180, 270, fill=255)
            md.rectangle((0, 0, 3, TILE), fill=0)
            md.rectangle((0, r, 5, TILE), fill=0)
        else:
            md.rectangle((0, 0, TILE, TILE), fill=255)
            md.rectangle((TILE - r, 0, TILE, r), fill=0)
            md.pieslice((TILE - 2 * r - 1, 0, TILE - 1, 2 * r), 270, 360, fill=255)
            md.rectangle((TILE - 4, 0, TILE, TILE), fill=0)
            md.rectangle((TILE - 6, r, TILE, TILE), fill=0)
        inner = mask.filter(ImageFilter.MinFilter(5))
        ring = Image.new("RGBA", (TILE, TILE), INK)
        out = Image.new("RGBA", (TILE, TILE), (0, 0, 0, 0))
        out.paste(ring, (0, 0), mask)
        out.paste(img, (0, 0), inner)
        img = out
    return img


def tiles():
    """The ground's atlas: a row of grass tops, a row of soils, a row of deep soils."""
    import random
    rng = random.Random(7)
    layout = [
        [grass_tile(rng, left=True), grass_tile(rng), grass_tile(rng), grass_tile(rng, flowers=True),
         grass_tile(rng, right=True)],
        [soil_tile(rng, SOIL, SOIL_DARK), soil_tile(rng, SOIL, SOIL_DARK, stones=1),
         soil_tile(rng, SOIL, SOIL_DARK, root=True), soil_tile(rng, SOIL, SOIL_DARK, stones=2),
         soil_tile(rng, SOIL, SOIL_DARK, bone=True)],
        [soil_tile(rng, SOIL_DEEP, SOIL_DARK), soil_tile(rng, SOIL_DEEP, SOIL_DARK, stones=1),
         soil_tile(rng, SOIL_DEEP, SOIL_DARK, stones=2)],
    ]
    pitch = TILE + 2 * PAD
    atlas = Image.new("RGBA", (pitch * 5, pitch * len(layout)), (0, 0, 0, 0))
    for row, line in enumerate(layout):
        for col, tile in enumerate(line):
            x0, y0 = col * pitch, row * pitch
            # The gutter repeats the tile's outer pixels, so filtering never reaches a neighbour.
            big = tile.resize((TILE + 2 * PAD, TILE + 2 * PAD), Image.NEAREST)
            atlas.paste(big, (x0, y0))
            edge = Image.new("RGBA", (pitch, pitch))
            edge.paste(tile.crop((0, 0, TILE, 1)).resize((TILE, PAD)), (PAD, 0))
            edge.paste(tile.crop((0, TILE - 1, TILE, TILE)).resize((TILE, PAD)), (PAD, TILE + PAD))
            edge.paste(tile.crop((0, 0, 1, TILE)).resize((PAD, TILE)), (0, PAD))
            edge.paste(tile.crop((TILE - 1, 0, TILE, TILE)).resize((PAD, TILE)), (TILE + PAD, PAD))
            for cx, cy, sx, sy in ((0, 0, 0, 0), (TILE - 1, 0, TILE + PAD, 0), (0, TILE - 1, 0, TILE + PAD),
                                   (TILE - 1, TILE - 1, TILE + PAD, TILE + PAD)):
                edge.paste(tile.crop((cx, cy, cx + 1, cy + 1)).resize((PAD, PAD)), (sx, sy))
            edge.paste(tile, (PAD, PAD))
            atlas.paste(edge, (x0, y0))
    atlas.save(os.path.join(WORLD, "tiles.png"), optimize=True)


SWAY = (-7, -3, 0, 3, 7, 3, 0, -3)  # degrees of the sway frames, one loop


def swayed(draw, w, h, name):
    """Sway frames of a plant drawn by draw(d, w, h) with its base at the bottom centre."""
    for i, angle in enumerate(SWAY):
        if SWAY.index(angle) != i:
            continue  # a frame already drawn: the loop shows it again
        layer, d = canvas(w, h)
        draw(d, w, h)
        layer = outlined(layer, 1)
        # Turned about the base, so the stem stays planted.
        layer = layer.rotate(angle, resample=Image.BICUBIC, center=(w * SS / 2, h * SS - 2 * SS))
        finish(layer, f"{name}_{i}.png", WORLD)


def flower(petal, centre, petals=5, tall=30):
    def draw(d, w, h):
        cx, top = w / 2, h - tall
        d.line(s(cx, h - 2, cx, top + 6), fill=(70, 150, 60, 255), width=2 * SS)
        d.ellipse(s(cx - 1, h - 14, cx + 7, h - 9), fill=(90, 170, 70, 255))  # a leaf
        for k in range(petals):
            a = 2 * math.pi * k / petals
            px, py = cx + 5 * math.cos(a), top + 5 * math.sin(a)
            d.ellipse(s(px - 4, py - 4, px + 4, py + 4), fill=petal)
        d.ellipse(s(cx - 3, top - 3, cx + 3, top + 3), fill=centre)
        d.ellipse(s(cx - 2, top - 2, cx, top), fill=(255, 255, 255, 200))
    return draw


def tulip(colour, tall=30):
    def draw(d, w, h):
        cx, top = w / 2, h - tall
        d.line(s(cx, h - 2, cx, top + 6), fill=(70, 150, 60, 255), width=2 * SS)
        d.polygon([tuple(s(*p)) for p in ((cx - 3, h - 4), (cx - 9, h - 16), (cx - 1, h - 10))],
                  fill=(90, 170, 70, 255))
        d.pieslice(s(cx - 7, top - 6, cx + 7, top + 8), 0, 180, fill=colour)
        d.polygon([tuple(s(*p)) for p in ((cx - 7, top + 1), (cx - 5, top - 7), (cx - 2, top - 1), (cx, top - 8),
                                          (cx + 2, top - 1), (cx + 5, top - 7), (cx + 7, top + 1))], fill=colour)
        d.line(s(cx - 3, top - 2, cx - 3, top + 4), fill=mix(colour, (255, 255, 255, 255), 0.5), width=SS)
    return draw


def tuft(shade):
    def draw(d, w, h):
        base = h - 2
        for k, (dx, tall, lean) in enumerate(((-8, 14, -5), (-3, 20, -2), (2, 17, 3), (7, 12, 6), (0, 10, 0))):
            colour = mix(shade, (200, 240, 140, 255), 0.15 * (k % 3))
            x = w / 2 + dx
            d.polygon([tuple(s(*p)) for p in ((x - 3, base), (x + lean, base - tall), (x + 3, base))], fill=colour)
    return draw


def mushroom(cap, spots):
    def draw(d, w, h):
        cx, base = w / 2, h - 2
        d.rounded_rectangle(s(cx - 4, base - 12, cx + 4, base), radius=3 * SS, fill=(240, 230, 210, 255))
        d.pieslice(s(cx - 12, base - 24, cx + 12, base - 4), 180, 360, fill=cap)
        d.rectangle(s(cx - 12, base - 14.5, cx + 12, base - 13), fill=mix(cap, (0, 0, 0, 255), 0.3))
        d.pieslice(s(cx - 9, base - 22, cx + 3, base - 12), 200, 290, fill=mix(cap, (255, 255, 255, 255), 0.35))
        if spots:
            for sx, sy, r in ((cx - 5, base - 18, 2.2), (cx + 4, base - 20, 1.8), (cx + 8, base - 15.5, 1.4)):
                d.ellipse(s(sx - r, sy - r, sx + r, sy + r), fill=(255, 250, 240, 255))
    return draw


def decorations():
    """Flowers, grass tufts and mushrooms, each with its sway frames."""
    swayed(flower((255, 255, 255, 255), (250, 196, 40, 255)), 28, 40, "daisy")
    swayed(flower((176, 140, 255, 255), (255, 236, 140, 255), petals=6, tall=26), 28, 40, "violet")
    swayed(tulip((236, 70, 80, 255)), 28, 40, "tulip")
    swayed(tuft((86, 170, 64, 255)), 28, 28, "tuft")
    swayed(tuft((120, 190, 70, 255)), 28, 28, "tuft_light")
    # Mushrooms barely move: a smaller sway.
    for name, cap, spots in (("toadstool", (220, 50, 50, 255), True), ("brown_cap", (170, 110, 60, 255), False)):
        for i, angle in enumerate((-2, 0, 2, 0)):
            if i == 3:
                continue
            layer, d = canvas(32, 30)
            mushroom(cap, spots)(d, 32, 30)
            layer = outlined(layer, 1)
            layer = layer.rotate(angle, resample=Image.BICUBIC, center=(16 * SS, 28 * SS))
            finish(layer, f"{name}_{i}.png", WORLD)


def tree():
    """A round broadleaf tree, base at the bottom centre, light from the top left."""
    w, h = 176, 240
    layer, d = canvas(w, h)
    cx = w / 2
    d.polygon([tuple(s(*p)) for p in ((cx - 11, h - 4), (cx - 7, 120), (cx + 7, 120), (cx + 13, h - 4))],
              fill=(126, 84, 52, 255))
    d.line(s(cx - 2, 150, cx - 26, 118), fill=(126, 84, 52, 255), width=7 * SS)
    d.line(s(cx + 3, 140, cx + 28, 112), fill=(126, 84, 52, 255), width=7 * SS)
    d.line(s(cx + 4, h - 8, cx + 3, 130), fill=(96, 62, 40, 255), width=3 * SS)  # shaded side of the trunk
    blobs = ((cx, 66, 58), (cx - 46, 96, 40), (cx + 46, 94, 42), (cx - 20, 112, 40), (cx + 22, 116, 38),
             (cx - 34, 52, 34), (cx + 34, 50, 36))
    for x, y, r in blobs:  # shade first, then the lit crowns
        d.ellipse(s(x - r, y - r, x + r, y + r), fill=(52, 128, 62, 255))
    for x, y, r in blobs:
        d.ellipse(s(x - r * 0.86, y - r * 0.92, x + r * 0.8, y + r * 0.7), fill=(76, 162, 74, 255))
    for x, y, r in blobs:
        d.ellipse(s(x - r * 0.6, y - r * 0.75, x + r * 0.2, y - r * 0.05), fill=(118, 196, 96, 255))
    layer = outlined(layer, 2)
    finish(layer, "tree.png", WORLD)


def hill(name, w, h, body, light, bumps):
    """A far hill: paler than the ground (air in between), its top lit."""
    layer, d = canvas(w, h)
    d.ellipse(s(0, 8, w, h * 2 - 8), fill=body)
    d.ellipse(s(w * 0.12, 20, w * 0.66, h * 1.2), fill=light)
    for bx, by, r in bumps:  # bushes along the crest
        d.ellipse(s(bx - r, by - r, bx + r, by + r), fill=mix(body, (0, 0, 0, 255), 0.08))
    # Outlined softly: far away, and where hills overlap their edges must not stack into
    # rows of dark lines.
    layer = outlined(layer, 2, mix(body, (40, 70, 60, 255), 0.35))
    finish(layer, name, WORLD)


def hills():
    hill("hill_round.png", 432, 168, (150, 204, 150, 255), (176, 222, 168, 255), ((150, 30, 10), (170, 26, 8)))
    hill("hill_long.png", 528, 132, (136, 192, 150, 255), (164, 212, 164, 255), ((330, 26, 9), (350, 28, 7)))


def cloud(name, w, h, puffs):
    layer, d = canvas(w, h)
    for x, y, r in puffs:
        d.ellipse(s(x - r, y - r, x + r, y + r), fill=(214, 230, 242, 255))
    for x, y, r in puffs:
        d.ellipse(s(x - r * 0.9, y - r, x + r * 0.8, y + r * 0.6), fill=(255, 255, 255, 255))
    layer = outlined(layer, 2, (120, 150, 180, 255))
    finish(layer, name, WORLD)


def clouds():
    cloud("cloud_big.png", 208, 100, ((56, 60, 32), (100, 46, 40), (146, 58, 34), (78, 70, 26), (124, 72, 26)))
    cloud("cloud_small.png", 136, 72, ((44, 44, 24), (80, 36, 28), (104, 48, 20)))


ICONS = os.path.join(ROOT, "tools", "cross", "web", "icons")
ICON_BACKGROUND = (29, 43, 58, 255)  # the page's colour (its manifest's theme)


def icon_creature(size, scale):
    """A round, hungry creature with long ears, centred on a square of `size`; `scale` is its
    width against the square's (a maskable icon keeps it inside the middle circle)."""
    n = size * SS
    img = Image.new("RGBA", (n, n), ICON_BACKGROUND)
    d = ImageDraw.Draw(img)
    u = n * scale / 100.0  # the creature is drawn on a grid of 100 units
    ox, oy = (n - 100 * u) / 2, (n - 100 * u) / 2

    def box(x0, y0, x1, y1):
        return [ox + x0 * u, oy + y0 * u, ox + x1 * u, oy + y1 * u]

    body, light, dark, line = (120, 200, 90, 255), (170, 230, 140, 255), (80, 150, 60, 255), (30, 40, 30, 255)
    for x in (30, 56):  # the ears, behind the body
        d.ellipse(box(x - 2, -2, x + 16, 48), fill=line)
        d.ellipse(box(x + 1, 1, x + 13, 45), fill=body)
        d.ellipse(box(x + 5, 8, x + 10, 38), fill=(240, 170, 180, 255))
    d.ellipse(box(4, 26, 96, 100), fill=line)
    d.ellipse(box(8, 30, 92, 96), fill=dark)
    d.ellipse(box(9, 30, 90, 88), fill=body)
    d.ellipse(box(22, 34, 60, 52), fill=light)
    ex, ey, er = 38, 56, 12  # the eye, looking left at its next meal
    d.ellipse(box(ex - er - 2, ey - er - 2, ex + er + 2, ey + er + 2), fill=line)
    d.ellipse(box(ex - er, ey - er, ex + er, ey + er), fill=(255, 255, 255, 255))
    d.ellipse(box(ex - 10, ey - 6, ex + 3, ey + 8), fill=(30, 24, 36, 255))
    d.ellipse(box(ex - 7, ey - 4, ex - 2, ey + 1), fill=(255, 255, 255, 255))
    d.chord(box(14, 66, 54, 90), start=0, end=180, fill=(60, 24, 36, 255))  # the open mouth
    d.ellipse(box(26, 78, 42, 90), fill=(230, 90, 110, 255))
    d.ellipse(box(60, 66, 76, 76), fill=(255, 120, 140, 150))
    return img.resize((size, size), Image.LANCZOS)


def app_icons():
    """The browser game's icons for its manifest: 192 and 512 pixels, and a maskable 512 whose
    creature stays inside the circle of 80 % that every launcher's mask keeps."""
    os.makedirs(ICONS, exist_ok=True)
    icon_creature(192, 0.86).save(os.path.join(ICONS, "icon-192.png"), optimize=True)
    icon_creature(512, 0.86).save(os.path.join(ICONS, "icon-512.png"), optimize=True)
    icon_creature(512, 0.60).save(os.path.join(ICONS, "icon-maskable-512.png"), optimize=True)
    print("wrote 3 icons to", os.path.relpath(ICONS, ROOT))


def main():
    global OUT, WORLD, UI
    assets = assets_folder(__doc__)
    OUT = os.path.join(assets, "sprites", "creatures")
    WORLD = os.path.join(assets, "sprites", "world")
    UI = os.path.join(assets, "sprites", "ui")
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(WORLD, exist_ok=True)
    os.makedirs(UI, exist_ok=True)
    for draw in (body, face, face_chewing, ear_long, ear_round, ear_horns, wing_bat, wing_bird, wing_angel, foot, puff, spark,
                 plus_one, storm_cloud):
        draw()
    print("wrote", len(os.listdir(OUT)), "sprites to", OUT)
    for draw in (tiles, decorations, tree, hills, clouds):
        draw()
    print("wrote", len(os.listdir(WORLD)), "sprites to", WORLD)
    message_box()
    print("wrote", len(os.listdir(UI)), "sprites to", UI)
    return 0


if __name__ == "__main__":
    # `icons`: the browser game's icons (beside its page, not in the assets).
    sys.exit(app_icons() or 0 if sys.argv[1:] == ["icons"] else main())
