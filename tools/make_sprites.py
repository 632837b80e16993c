#!/usr/bin/python3
"""Draws the creature sprites into assets/sprites/creatures/.

Bodies, ears and feet are drawn in greys so that a sprite renderer's colour tints them
(the creature's colour); the face and the three wing types carry their own colours, so
ears, wings and colour each read at a glance. Also the soft puff that the inedible
cloud and the eating poof are made of.

Run with Debian's Python (python3-pil):  /usr/bin/python3 tools/make_sprites.py
The PNGs are committed; run this again only to change them.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sprites", "creatures")
SS = 4  # drawn this many times larger, then scaled down: smooth edges


def canvas(w, h):
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def finish(img, name):
    w, h = img.size[0] // SS, img.size[1] // SS
    small = img.resize((w, h), Image.LANCZOS)
    small.save(os.path.join(OUT, name), optimize=True)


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


def main():
    os.makedirs(OUT, exist_ok=True)
    for draw in (body, face, face_chewing, ear_long, ear_round, ear_horns, wing_bat, wing_bird, wing_angel, foot, puff, spark,
                 plus_one):
        draw()
    print("wrote", len(os.listdir(OUT)), "sprites to", os.path.relpath(OUT, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
