#!/usr/bin/python3
"""Every generator of tools/ (tools/make_*.py) is the one source of what it writes: run into
a copy of the assets folder, each leaves the copy byte for byte as shipped, and writes no
file that is not shipped. Each runs in its own copy, all at once, so the test takes as long
as the slowest generator."""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-pil


def files(folder):
    return {os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names}


def differences(copy):
    """The files of the copy that differ from the shipped ones, or that only one side has."""
    ours, shipped = files(copy), files(ASSETS)
    changed = [f for f in sorted(ours & shipped)
               if not filecmp.cmp(os.path.join(copy, f), os.path.join(ASSETS, f), shallow=False)]
    return (["changed: " + f for f in changed] + ["new: " + f for f in sorted(ours - shipped)] +
            ["deleted: " + f for f in sorted(shipped - ours)])


class Generators(unittest.TestCase):
    def test_each_generator_writes_the_shipped_files(self):
        generators = sorted(glob.glob(os.path.join(ROOT, "tools", "make_*.py")))
        self.assertGreaterEqual(len(generators), 5)
        with tempfile.TemporaryDirectory() as tmp:
            runs = {}
            for g in generators:
                copy = os.path.join(tmp, os.path.basename(g)[:-3])
                shutil.copytree(ASSETS, copy)
                runs[g] = (copy, subprocess.Popen([PYTHON, g, "--assets", copy], stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.PIPE, text=True))
            for g, (copy, run) in runs.items():
                _, err = run.communicate(timeout=300)
                name = os.path.basename(g)
                with self.subTest(generator=name):
                    self.assertEqual(run.returncode, 0, err)
                    self.assertEqual(differences(copy), [],
                                     f"run /usr/bin/python3 tools/{name} and commit what it writes, "
                                     "or make the change in the generator")

    def test_the_scenes_player_is_the_creature_generators(self):
        # The player's parts are printed to paste into the scene; every line must be there, in order.
        printed = subprocess.run([PYTHON, os.path.join(ROOT, "tools", "make_creature_templates.py"), "--player"],
                                 check=True, capture_output=True, text=True).stdout.splitlines()
        with open(os.path.join(ASSETS, "scenes", "game.json")) as f:
            scene = f.read().splitlines()
        at = 0
        for line in printed:
            try:
                at = scene.index(line, at) + 1
            except ValueError:
                self.fail("the scene's Player lacks this line of make_creature_templates.py --player: " + line)


if __name__ == "__main__":
    sys.exit(unittest.main())
