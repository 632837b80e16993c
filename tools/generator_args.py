"""The command line every art and scene generator of tools/ shares."""
import argparse
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def assets_folder(description, argv=None):
    """The assets folder a generator reads and writes: the game's own unless --assets names
    another (the generator test writes into a copy and compares it with the shipped files)."""
    parser = argparse.ArgumentParser(description=description.strip().splitlines()[0])
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"),
                        help="the assets folder to read and write (default: the game's)")
    return os.path.abspath(parser.parse_args(argv).assets)
