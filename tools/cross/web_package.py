#!/usr/bin/env python3
"""The browser build's download: its assets made small, and the installable, offline page.

    web_package.py assets ASSETS OUT SOURCES...   ASSETS copied to OUT for the page's data file:
                                                  the font cut to the glyphs the game uses (those
                                                  of ASSETS and of the SOURCES' texts), sounds as OGG
    web_package.py page GAME WEB                  beside the linked game in GAME: the page, its
                                                  manifest and icons from WEB, a service worker
                                                  whose version is a hash of every file it caches,
                                                  and a .gz and a .br of each file that compresses

The desktop keeps its assets as they are; only the page's copy changes.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

FONT_EXTENSIONS = (".ttf", ".otf")
TEXT_EXTENSIONS = (".json", ".cpp", ".h", ".py", ".txt")
# Always in the font, whatever the texts hold today: what a name, a number or a date may use.
ALWAYS = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                                             0x2022, 0x2026, 0x2190, 0x2191, 0x2192, 0x2193, 0xFFFD}
# Files the page loads; the service worker caches them all.
PAGE_FILES = ("index.html", "chimera-chomp.js", "chimera-chomp.wasm", "chimera-chomp.data", "manifest.webmanifest")
GZIPPED = (".html", ".js", ".wasm", ".data", ".webmanifest")


def fail(message):
    print(f"web_package: {message}", file=sys.stderr)
    sys.exit(1)


def used_characters(roots):
    chars = set(ALWAYS)
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in files:
                if not name.endswith(TEXT_EXTENSIONS):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as f:
                    chars.update(ord(c) for c in f.read() if ord(c) >= 0x20)
    return chars


def subset_font(path, chars):
    try:
        from fontTools import subset
    except ImportError:
        fail("python3-fonttools is missing (apt-get install python3-fonttools)")
    options = subset.Options()
    options.hinting = False  # FreeType's own hinter does as well at the game's sizes
    options.desubroutinize = True
    options.name_IDs = ["*"]  # the licence's names stay in the font
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(chars))
    subsetter.subset(font)
    subset.save_font(font, path + ".part", options)
    font.close()
    os.replace(path + ".part", path)


def to_palette(png):
    """The sprite with a palette of 256 colours and alpha: a third of its size, and at the game's
    scale no different to the eye."""
    try:
        from PIL import Image
    except ImportError:
        fail("python3-pil is missing (apt-get install python3-pil)")
    with Image.open(png) as image:
        image.load()
        rgba = image.convert("RGBA")
    small = rgba.quantize(colors=256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    small.save(png + ".part", format="PNG", optimize=True)
    if os.path.getsize(png + ".part") < os.path.getsize(png):
        os.replace(png + ".part", png)
    else:
        os.remove(png + ".part")


def to_ogg(wav):
    ogg = wav[:-4] + ".ogg"
    if not shutil.which("oggenc"):
        fail("oggenc is missing (apt-get install vorbis-tools)")
    # Vorbis quality 0 of the game's mono 22 kHz sounds: a twelfth of the WAV, clean on a phone speaker.
    subprocess.run(["oggenc", "-Q", "-q", "0", "-o", ogg, wav], check=True)
    os.remove(wav)
    return ogg


def assets(src, out, sources):
    if not os.path.isdir(src):
        fail(f"no assets folder {src}")
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(src, out)
    chars = used_characters([src] + sources)
    renamed = {}
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(FONT_EXTENSIONS):
                subset_font(path, chars)
            elif name.endswith(".png"):
                to_palette(path)
            elif name.endswith(".wav"):
                rel = os.path.relpath(path, out).replace(os.sep, "/")
                renamed[rel] = os.path.relpath(to_ogg(path), out).replace(os.sep, "/")
    # The scenes and templates name their sounds: they name the OGG files now.
    pattern = re.compile("|".join(re.escape(f'"{old}"') for old in renamed)) if renamed else None
    for folder, _, files in os.walk(out):
        for name in files:
            if not name.endswith(".json") or pattern is None:
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            changed = pattern.sub(lambda m: f'"{renamed[m.group(0)[1:-1]]}"', text)
            if changed != text:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(changed)
    before = sum(os.path.getsize(os.path.join(d, n)) for d, _, fs in os.walk(src) for n in fs)
    after = sum(os.path.getsize(os.path.join(d, n)) for d, _, fs in os.walk(out) for n in fs)
    print(f"web: the page's assets are {after // 1024} KB (the desktop's {before // 1024} KB): "
          f"font cut to {len(chars)} characters, sprites with a palette, {len(renamed)} sounds as OGG")


def compress_file(path):
    """FILE.gz for every browser, FILE.br (Brotli, a fifth smaller) for those that take it over
    https; the sizes: raw, gzip, Brotli."""
    try:
        import brotli
    except ImportError:
        fail("python3-brotli is missing (apt-get install python3-brotli)")
    with open(path, "rb") as f:
        data = f.read()
    # mtime 0: the same build gives the same bytes.
    packed = gzip.compress(data, compresslevel=9, mtime=0)
    with open(path + ".gz", "wb") as f:
        f.write(packed)
    smaller = brotli.compress(data, quality=11, lgwin=24)
    with open(path + ".br", "wb") as f:
        f.write(smaller)
    return len(data), len(packed), len(smaller)


def page(game, web):
    for name in ("index.html", "manifest.webmanifest"):
        shutil.copyfile(os.path.join(web, name), os.path.join(game, name))
    icons = os.path.join(game, "icons")
    shutil.rmtree(icons, ignore_errors=True)
    shutil.copytree(os.path.join(web, "icons"), icons)
    files = list(PAGE_FILES) + sorted("icons/" + n for n in os.listdir(icons))
    digest = hashlib.sha256()
    for name in files:
        path = os.path.join(game, name)
        if not os.path.isfile(path):
            fail(f"{path} is missing: the page would not work offline")
        with open(path, "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    version = digest.hexdigest()[:16]
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    # The page itself is cached as "./" too: that is the start URL an installed game opens.
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(["./"] + files))
    with open(os.path.join(game, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    raw = packed = brotli_packed = 0
    for name in files + ["sw.js"]:
        path = os.path.join(game, name)
        if name.endswith(GZIPPED):
            r, p, b = compress_file(path)
        else:
            r = p = b = os.path.getsize(path)
        raw += r
        packed += p
        brotli_packed += b
    sizes = {"version": version, "raw": raw, "compressed": packed, "brotli": brotli_packed}
    with open(os.path.join(game, "page-sizes.json"), "w", encoding="utf-8") as f:
        json.dump(sizes, f)
    print(f"web: page version {version}, {raw / 1e6:.2f} MB, {packed / 1e6:.2f} MB as gzip, "
          f"{brotli_packed / 1e6:.2f} MB as Brotli")


def main(argv):
    if len(argv) >= 4 and argv[1] == "assets":
        assets(argv[2], argv[3], argv[4:])
    elif len(argv) == 4 and argv[1] == "page":
        page(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
